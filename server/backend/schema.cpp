#include "schema.h"

#include <ctime>
#include <optional>
#include <string_view>

namespace ironrace::backend {

namespace {

// Each migration is a list of statements; {AUTO} becomes the engine's auto-numbered key.
const std::vector<std::vector<const char*>> kMigrations = {
    {
        "CREATE TABLE players (id TEXT PRIMARY KEY, display_name TEXT, display_key TEXT UNIQUE,"
        " created_at BIGINT NOT NULL, next_seq BIGINT NOT NULL DEFAULT 1,"
        " prepaid_hc BIGINT NOT NULL DEFAULT 0, prepaid_at BIGINT NOT NULL DEFAULT 0)",
        "CREATE TABLE logins (login_key TEXT PRIMARY KEY, player_id TEXT NOT NULL REFERENCES players(id))",
        "CREATE TABLE tickets (hash TEXT PRIMARY KEY, player_id TEXT NOT NULL REFERENCES players(id),"
        " expires_at BIGINT NOT NULL)",
        "CREATE INDEX tickets_player ON tickets (player_id)",
        "CREATE TABLE user_data (player_id TEXT NOT NULL REFERENCES players(id), key TEXT NOT NULL,"
        " value TEXT NOT NULL, PRIMARY KEY (player_id, key))",
        "CREATE TABLE statistics (player_id TEXT NOT NULL REFERENCES players(id), name TEXT NOT NULL,"
        " value BIGINT NOT NULL, updated_at BIGINT NOT NULL, PRIMARY KEY (player_id, name))",
        "CREATE INDEX statistics_rank ON statistics (name, value DESC, updated_at, player_id)",
        "CREATE TABLE items (instance_id TEXT PRIMARY KEY, player_id TEXT NOT NULL REFERENCES players(id),"
        " seq BIGINT NOT NULL, item_id TEXT NOT NULL, item_class TEXT NOT NULL, display_name TEXT NOT NULL,"
        " remaining_uses BIGINT, custom_data TEXT NOT NULL)",
        "CREATE INDEX items_player ON items (player_id, seq)",
        "CREATE TABLE currencies (player_id TEXT NOT NULL REFERENCES players(id), code TEXT NOT NULL,"
        " balance BIGINT NOT NULL CHECK (balance >= 0), PRIMARY KEY (player_id, code))",
        "CREATE TABLE ledger (id {AUTO}, player_id TEXT NOT NULL REFERENCES players(id), code TEXT NOT NULL,"
        " amount BIGINT NOT NULL, balance_after BIGINT NOT NULL, function TEXT NOT NULL, request_id TEXT NOT NULL,"
        " at BIGINT NOT NULL)",
        "CREATE INDEX ledger_player ON ledger (player_id, function, code, at)",
        "CREATE TABLE requests (player_id TEXT NOT NULL REFERENCES players(id), request_id TEXT NOT NULL,"
        " function TEXT NOT NULL, status INTEGER NOT NULL, body TEXT NOT NULL, at BIGINT NOT NULL,"
        " PRIMARY KEY (player_id, request_id))",
        "CREATE TABLE counters (player_id TEXT NOT NULL REFERENCES players(id), day BIGINT NOT NULL,"
        " name TEXT NOT NULL, count BIGINT NOT NULL, PRIMARY KEY (player_id, day, name))",
        "CREATE TABLE title_data (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
        "CREATE TABLE catalog (item_id TEXT PRIMARY KEY, ord INTEGER NOT NULL, item_class TEXT NOT NULL,"
        " display_name TEXT NOT NULL, description TEXT NOT NULL, custom_data TEXT NOT NULL)",
    },
    {
        // Store purchases credited, one row a transaction, so a receipt pays once.
        "CREATE TABLE receipts (transaction_id TEXT PRIMARY KEY, player_id TEXT NOT NULL REFERENCES players(id),"
        " product_id TEXT NOT NULL, credited BIGINT NOT NULL, at BIGINT NOT NULL)",
    },
    {
        // The service never reads the ledger back; its index by player cost a page write in every commit
        // that moves currency. An audit of one player scans the ledger instead.
        "DROP INDEX IF EXISTS ledger_player",
    },
    {
        // Fewer pages for every cloud function's commit to write on SQLite. The ledger's AUTOINCREMENT
        // kept a counter row, written again by every commit that moves currency; its ids still only grow
        // without it, since ledger rows are never deleted. Requests are found by player and request id
        // alone: kept in that order, a request is one row in one tree instead of a row and an index entry.
        "{SQLITE}CREATE TABLE ledger_v4 (id INTEGER PRIMARY KEY, player_id TEXT NOT NULL REFERENCES players(id),"
        " code TEXT NOT NULL, amount BIGINT NOT NULL, balance_after BIGINT NOT NULL, function TEXT NOT NULL,"
        " request_id TEXT NOT NULL, at BIGINT NOT NULL)",
        "{SQLITE}INSERT INTO ledger_v4 (id, player_id, code, amount, balance_after, function, request_id, at)"
        " SELECT id, player_id, code, amount, balance_after, function, request_id, at FROM ledger",
        "{SQLITE}DROP TABLE ledger",
        "{SQLITE}ALTER TABLE ledger_v4 RENAME TO ledger",
        "{SQLITE}CREATE TABLE requests_v4 (player_id TEXT NOT NULL REFERENCES players(id), request_id TEXT NOT NULL,"
        " function TEXT NOT NULL, status INTEGER NOT NULL, body TEXT NOT NULL, at BIGINT NOT NULL,"
        " PRIMARY KEY (player_id, request_id)) WITHOUT ROWID",
        "{SQLITE}INSERT INTO requests_v4 (player_id, request_id, function, status, body, at)"
        " SELECT player_id, request_id, function, status, body, at FROM requests",
        "{SQLITE}DROP TABLE requests",
        "{SQLITE}ALTER TABLE requests_v4 RENAME TO requests",
    },
    {
        // A player's user data, statistics, currencies and daily counters in one table, in the player's
        // order: a commit that changes several of them writes one page for them where it wrote one for
        // each table, and the account is read in one pass. `kind` tells them apart (1 user data, 2
        // statistic, 3 currency, 4 daily counter); a number lives in `int_value` (a balance never below
        // zero), a text in `text_value`; `at` is when a statistic last changed, or a counter's day. One
        // row per counter: a new day's count replaces the last day's.
        "CREATE TABLE player_state (player_id TEXT NOT NULL REFERENCES players(id), kind INTEGER NOT NULL,"
        " name TEXT NOT NULL, int_value BIGINT NOT NULL DEFAULT 0, text_value TEXT, at BIGINT NOT NULL DEFAULT 0,"
        " PRIMARY KEY (player_id, kind, name), CHECK (kind <> 3 OR int_value >= 0)){BY_KEY}",
        "INSERT INTO player_state (player_id, kind, name, text_value) SELECT player_id, 1, key, value FROM user_data",
        "INSERT INTO player_state (player_id, kind, name, int_value, at) SELECT player_id, 2, name, value, updated_at FROM statistics",
        "INSERT INTO player_state (player_id, kind, name, int_value) SELECT player_id, 3, code, balance FROM currencies",
        "INSERT INTO player_state (player_id, kind, name, int_value, at) SELECT player_id, 4, name, count, day FROM counters c"
        " WHERE day = (SELECT MAX(day) FROM counters d WHERE d.player_id = c.player_id AND d.name = c.name)",
        "DROP TABLE user_data",
        "DROP TABLE statistics",
        "DROP TABLE currencies",
        "DROP TABLE counters",
        // The leaderboards rank statistics only: other kinds change without touching this index.
        "CREATE INDEX player_state_rank ON player_state (name, int_value DESC, at, player_id) WHERE kind = 2",
    },
    {
        // Ranked: "Points" alone, the statistic of the leaderboards. Every other statistic (an AI battle
        // counts one) then changes without touching an index, one page less in its commit.
        "DROP INDEX player_state_rank",
        "CREATE INDEX player_state_points ON player_state (int_value DESC, at, player_id) WHERE kind = 2 AND name = 'Points'",
    },
};

constexpr std::string_view kSqliteOnly = "{SQLITE}";

// The statement for the engine, or nothing when it is another engine's only.
std::optional<std::string> Expand(const char* sql, Dialect d) {
  std::string s = sql;
  if (s.rfind(kSqliteOnly, 0) == 0) {
    if (d != Dialect::Sqlite) return std::nullopt;
    s.erase(0, kSqliteOnly.size());
  }
  // {AUTO}: an auto-numbered key; {BY_KEY}: rows kept in the order of their primary key, where the engine
  // can (PostgreSQL keeps rows in a heap whatever the key).
  const std::pair<std::string_view, std::string_view> tokens[] = {
      {"{AUTO}", d == Dialect::Sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY"},
      {"{BY_KEY}", d == Dialect::Sqlite ? " WITHOUT ROWID" : ""}};
  for (const auto& [token, with] : tokens)
    if (auto at = s.find(token); at != std::string::npos) s.replace(at, token.size(), with);
  return s;
}

}  // namespace

int Migrate(Database& db, int upTo) {
  int version = 0;
  for (std::size_t i = 0; i < kMigrations.size() && static_cast<int>(i) < upTo; ++i) {
    const int target = static_cast<int>(i + 1);
    db.Transact([&](Connection& c) {
      if (c.dialect() == Dialect::Postgres) c.Query("SELECT pg_advisory_xact_lock(724051)");  // one migrator at a time
      c.Exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at BIGINT NOT NULL)");
      auto rows = c.Query("SELECT version FROM schema_migrations WHERE version = ?", {int64_t{target}});
      if (!rows.empty()) return;
      for (const char* sql : kMigrations[i])
        if (auto st = Expand(sql, c.dialect())) c.Exec(*st);
      c.Exec("INSERT INTO schema_migrations (version, applied_at) VALUES (?, ?)",
             {int64_t{target}, static_cast<int64_t>(std::time(nullptr))});
    });
    version = target;
  }
  return version;
}

void SeedContent(Database& db, const engine::BackendContent& content) {
  db.Transact([&](Connection& c) {
    if (c.dialect() == Dialect::Postgres) c.Query("SELECT pg_advisory_xact_lock(724052)");
    c.Exec("DELETE FROM title_data");
    for (const auto& [key, value] : content.titleData)
      c.Exec("INSERT INTO title_data (key, value) VALUES (?, ?)", {key, value});
    c.Exec("DELETE FROM catalog");
    int64_t ord = 0;
    for (const auto& item : content.catalog)
      c.Exec("INSERT INTO catalog (item_id, ord, item_class, display_name, description, custom_data) VALUES (?, ?, ?, ?, ?, ?)",
             {item.ItemId, ord++, item.ItemClass, item.DisplayName, item.Description, item.CustomData});
  });
}

}  // namespace ironrace::backend
