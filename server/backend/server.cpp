#include "ironrace_backend/server.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <random>
#include <string_view>
#include <thread>

#include <sys/socket.h>

#include <nlohmann/json.hpp>

#include "account.h"
#include "crypto.h"
#include "db.h"
#include "economy.h"
#include "platform/core/log.h"
#include "platform/services/content_files.h"
#include "platform/services/purchases.h"
#include "schema.h"

namespace ironrace::backend {

namespace {

using nlohmann::json;

// A refusal thrown from a handler: answered with its status and {"error", "message"}.
struct HttpError {
  int status;
  std::string code;
  std::string message;
};

[[noreturn]] void Bad(const std::string& message) { throw HttpError{400, "bad_request", message}; }

std::chrono::steady_clock::time_point& RequestStart() {
  thread_local std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  return start;
}

std::mt19937_64& Rng() {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  return rng;
}

const char* CodeFor(int status) {
  switch (status) {
    case 400: return "bad_request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not_found";
    case 405: return "method_not_allowed";
    case 409: return "conflict";
    case 413: return "payload_too_large";
    case 429: return "limit_reached";
    default: return status >= 500 ? "internal" : "error";
  }
}
const char* MessageFor(int status) {
  switch (status) {
    case 401: return "Please sign in again";
    case 404: return "No such operation";
    case 413: return "The request is too large";
    default: return status >= 500 ? "The service had a problem; please try again" : "The request was refused";
  }
}

json Body(const httplib::Request& req) {
  auto j = json::parse(req.body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) Bad("The request body must be a JSON object");
  return j;
}

std::string Text(const json& j, const char* key, std::size_t maxBytes) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) Bad(std::string("\"") + key + "\" must be a text");
  const auto& s = it->get_ref<const std::string&>();
  if (s.empty() || s.size() > maxBytes) Bad(std::string("\"") + key + "\" must have 1 to " + std::to_string(maxBytes) + " bytes");
  return s;
}

// Letters in a UTF-8 text; nullopt when the text is no valid UTF-8.
std::optional<std::size_t> Utf8Letters(const std::string& text) {
  std::size_t letters = 0;
  for (std::size_t i = 0; i < text.size(); ++letters) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return std::nullopt;
    i += length;
  }
  return letters;
}

std::string Lower(std::string s) {
  for (auto& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}

bool IsToken(const std::string& s, std::size_t maxLen) {
  if (s.empty() || s.size() > maxLen) return false;
  for (unsigned char ch : s)
    if (!std::isalnum(ch) && ch != '-' && ch != '_') return false;
  return true;
}

int QueryInt(const httplib::Request& req, const char* key, int fallback, int lo, int hi) {
  if (!req.has_param(key)) return fallback;
  const std::string v = req.get_param_value(key);
  int n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || end != v.data() + v.size() || n < lo || n > hi)
    Bad(std::string("\"") + key + "\" must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
  return n;
}

// User data the client may write; the others ("Experience", "MatchesWon") are the server's own.
bool ClientWritable(const std::string& key) { return key == "Loadout" || key == "Tutorial" || key == "Quests"; }

void CheckUserData(const std::string& key, const std::string& value) {
  if (key == "Tutorial") {
    if (value.size() != 1 || value[0] < '0' || value[0] > '3') Bad("\"Tutorial\" must be 0 to 3");
    return;
  }
  auto j = json::parse(value, nullptr, false);
  if (key == "Loadout") {
    const bool ok = j.is_object() && j.contains("Abilities") && j["Abilities"].is_array() && j["Abilities"].size() <= 6 &&
                    std::all_of(j["Abilities"].begin(), j["Abilities"].end(), [](const json& a) { return a.is_string(); });
    if (!ok) Bad("\"Loadout\" must be {\"Abilities\": up to 6 texts}");
  } else if (!j.is_object()) {
    Bad("\"" + key + "\" must be a JSON object");
  }
}

}  // namespace

std::string SignGameServicesCode(const std::string& key, const std::string& account, int64_t expiresAt) {
  const std::string payload = account + "." + std::to_string(expiresAt);
  return payload + "." + HmacSha256Hex(key, payload);
}

struct BackendServer::Impl {
  ServerOptions options;
  engine::BackendContent content;
  std::unique_ptr<Economy> economy;
  std::unique_ptr<Database> db;
  std::string versionBody;  // the static /v1/version answer, with the schema the start migrated to
  httplib::Server http;
  std::thread thread;
  int port = 0;
  int listener = -1;  // the listening socket, once bound
  json titleData, catalog;  // as seeded, read back from the database at start

  int64_t Now() const {
    if (options.clock) return options.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  }

  void Answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
  }
  void Refuse(httplib::Response& res, int status, const std::string& code, const std::string& message) {
    Answer(res, status, {{"error", code}, {"message", message}});
  }

  // Runs a handler: refusals and failures become {"error", "message"}; one log line per request.
  template <class F>
  auto Route(F handler) {
    return [this, handler](const httplib::Request& req, httplib::Response& res) {
      try {
        handler(req, res);
      } catch (const HttpError& e) {
        Refuse(res, e.status, e.code, e.message);
      } catch (const std::exception& e) {
        engine::log::Error(std::string("backend: ") + req.method + " " + req.path + " failed: " + e.what());
        Refuse(res, 500, "internal", MessageFor(500));
      }
    };
  }

  // The stored hash of the request's ticket; 401 without one of the right form.
  static std::string TicketHash(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (header.rfind(prefix, 0) != 0) throw HttpError{401, "unauthorized", "Please sign in"};
    const std::string ticket = header.substr(prefix.size());
    if (ticket.size() != 64) throw HttpError{401, "unauthorized", "Please sign in again"};
    return Sha256Hex(ticket);
  }
  // The player of a ticket's row (player id, expiry), if there is one and it has not expired.
  static std::string PlayerOfTicket(const std::vector<Row>& rows, int64_t now) {
    if (rows.empty() || rows[0].Int(1) <= now) throw HttpError{401, "unauthorized", "Please sign in again"};
    return rows[0].Text(0);
  }

  static constexpr const char* kTicketRow = "SELECT player_id, expires_at FROM tickets WHERE hash = ?";

  // The player of the request's ticket; 401 without a valid, unexpired one.
  std::string Authenticate(const httplib::Request& req) {
    const std::string hash = TicketHash(req);
    const auto now = Now();
    return PlayerOfTicket(db->Read([&](Connection& c) { return c.Query(kTicketRow, {hash}); }), now);
  }

  // The player of a ticket's hash and the rows of `statements` ("{me}" naming that player), 401 without a
  // valid, unexpired ticket. On PostgreSQL all in one round trip (with the player's lock when `lock`,
  // which BEGIN joins): the statements find the player by the ticket themselves. SQLite has no round
  // trips, and there a lookup by the ticket inside a statement costs more than it saves: the statements
  // run with the player's id once the ticket is read.
  static std::pair<std::string, std::vector<std::vector<Row>>> WithTicket(Connection& c, const std::string& hash, int64_t now,
                                                                          std::vector<Statement> statements, bool lock) {
    if (c.dialect() == Dialect::Sqlite) {
      const std::string player = PlayerOfTicket(c.Query(kTicketRow, {hash}), now);
      for (auto& st : statements) st = ForPlayer(player, std::move(st));
      return {player, c.QueryEach(statements)};
    }
    for (auto& st : statements) st = ForTicket(hash, std::move(st));
    statements.insert(statements.begin(),
                      lock ? Statement{"SELECT t.player_id, t.expires_at FROM tickets t JOIN players p ON p.id = t.player_id"
                                       " WHERE t.hash = ? FOR UPDATE OF p",
                                       {hash}}
                           : Statement{kTicketRow, {hash}});
    auto found = c.QueryEach(statements);
    // An expired ticket's player was locked and read for nothing: the transaction ends here.
    const std::string player = PlayerOfTicket(found[0], now);
    found.erase(found.begin());
    return {player, std::move(found)};
  }

  // The player of the request's ticket and the rows `st` reads for it ("{me}" naming the player), in one
  // round trip; 401 without a valid, unexpired ticket.
  std::pair<std::string, std::vector<Row>> ReadOwn(const httplib::Request& req, Statement st, int64_t now) {
    const std::string hash = TicketHash(req);
    auto [player, found] = db->Read([&](Connection& c) { return WithTicket(c, hash, now, {std::move(st)}, false); });
    return {player, std::move(found[0])};
  }

  json SignIn(const std::string& loginKey) {
    const auto now = Now();
    const std::string ticket = RandomHex(32);  // 256 bits
    return db->Transact([&](Connection& c) {
      bool created = false;
      std::string player;
      auto rows = c.Query("SELECT player_id FROM logins WHERE login_key = ?", {loginKey});
      if (rows.empty()) {
        player = RandomHex(8);
        for (auto& ch : player) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        InsertPlayer(c, player, now);
        c.Defer("INSERT INTO logins (login_key, player_id) VALUES (?, ?)", {loginKey, player});
        Account before;
        before.id = player;
        before.day = now / 86400;
        Account after = before;
        economy->SetUpNewAccount(after, Rng());
        SaveAccount(c, before, after, "newAccount", "", now);
        created = true;
      } else {
        player = rows[0].Text(0);
      }
      c.Defer("DELETE FROM tickets WHERE player_id = ? AND expires_at <= ?", {player, now});
      c.Defer("INSERT INTO tickets (hash, player_id, expires_at) VALUES (?, ?, ?)",
             {Sha256Hex(ticket), player, now + options.ticketSeconds});
      return json{{"playerId", player}, {"ticket", ticket}, {"created", created}};
    });
  }

  // The account of a signed code from the desktop game-services sign-in service.
  std::string VerifyCode(const std::string& code) {
    if (options.gameServicesKey.empty())
      throw HttpError{403, "not_configured", "Game-services sign-in is not set up on this server"};
    const auto last = code.rfind('.');
    const auto mid = last == std::string::npos || last == 0 ? std::string::npos : code.rfind('.', last - 1);
    if (mid == std::string::npos) throw HttpError{401, "unauthorized", "The sign-in code is not valid"};
    const std::string account = code.substr(0, mid);
    const std::string expiry = code.substr(mid + 1, last - mid - 1);
    const std::string signature = code.substr(last + 1);
    int64_t expires = 0;
    auto [end, ec] = std::from_chars(expiry.data(), expiry.data() + expiry.size(), expires);
    if (!IsToken(account, 64) || ec != std::errc() || end != expiry.data() + expiry.size() ||
        !SameSecret(signature, HmacSha256Hex(options.gameServicesKey, account + "." + expiry)))
      throw HttpError{401, "unauthorized", "The sign-in code is not valid"};
    if (expires <= Now()) throw HttpError{401, "unauthorized", "The sign-in code has expired"};
    return account;
  }

  json Rows(const std::vector<Row>& rows, int64_t firstPosition) {
    json out = json::array();
    int64_t pos = firstPosition;
    for (const auto& r : rows)
      out.push_back({{"playerId", r.Text(0)}, {"displayName", r.Text(1)}, {"value", r.Int(2)}, {"position", pos++}});
    return json{{"rows", out}};
  }

  // The statistic of the leaderboards: the only one the ranking index holds (its name is written into
  // the statements, each built once, so that the engines see they can use it). 404 for any other.
  static constexpr std::string_view kRanked = "Points";
  static constexpr const char* kRankedRow = "s.kind = 2 AND s.name = 'Points'";
  static void CheckRanked(const std::string& stat) {
    if (stat != kRanked) throw HttpError{404, "no_leaderboard", "There is no leaderboard of " + stat};
  }

  std::vector<Row> Ranked(Connection& c, int64_t offset, int64_t limit) {
    // Ties go to whoever reached the value first, then by player id, so positions never repeat.
    static const std::string sql = std::string("SELECT s.player_id, COALESCE(p.display_name, ''), s.int_value FROM player_state s"
                                               " JOIN players p ON p.id = s.player_id WHERE ") +
                                   kRankedRow + " ORDER BY s.int_value DESC, s.at ASC, s.player_id ASC LIMIT ? OFFSET ?";
    return c.Query(sql, {limit, offset});
  }

  // The answer's JSON text, as stored for a retry.
  std::string RunFunction(const std::string& ticketHash, const std::string& name, const json& args, const std::string& requestId,
                          int& status) {
    const auto now = Now();
    const ItemsRead items = economy->ItemsFor(name);
    auto [st, body] = db->Transact([&](Connection& c) -> std::pair<int, std::string> {
      // The ticket with the player's lock, the request's earlier answer and the account: on PostgreSQL
      // with BEGIN, in one round trip. On SQLite the writer's warm cache answers the ticket, where a
      // reader connection had to read its pages again after every commit.
      auto [player, found] =
          WithTicket(c, ticketHash, now,
                     {{"SELECT function, status, body FROM requests WHERE player_id = {me} AND request_id = ?", {requestId}},
                      AccountQueryOfMe(now, items)},
                     true);
      const auto& done = found[0];
      if (!done.empty()) {
        // A retry: answered as the first time, applied once.
        if (done[0].Text(0) != name)
          return {409, json{{"error", "request_id_reused"}, {"message", "This request id belongs to another request"}}.dump()};
        return {static_cast<int>(done[0].Int(1)), done[0].Text(2)};
      }
      auto before = ReadAccount(player, now, items, std::move(found[1]));
      if (!before) return {401, json{{"error", "unauthorized"}, {"message", "Please sign in again"}}.dump()};
      Account after = *before;
      Outcome out = economy->Run(after, name, args, now, Rng());
      int code = 200;
      std::string text;
      if (out.refusal) {
        code = out.refusal->status;
        text = json{{"error", out.refusal->code}, {"message", out.refusal->message}}.dump();
      } else {
        SaveAccount(c, *before, after, name, requestId, now);
        text = "{\"value\":" + out.value.dump() + "}";  // without copying the value into a new object first
      }
      // A malformed request is not kept: it never was a request the client could mean to retry.
      if (code != 400)
        c.Defer("INSERT INTO requests (player_id, request_id, function, status, body, at) VALUES (?, ?, ?, ?, ?, ?)",
               {player, requestId, name, int64_t{code}, text, now});
      return {code, text};
    });
    status = st;
    return body;
  }

  void Routes() {
    // The cloud functions first: the routes of a method are tried in the order they were added, each by
    // a regular expression, and these carry most of a game's requests.
    http.Post(R"(/v1/functions/([A-Za-z]{1,64}))", Route([this](const httplib::Request& req, httplib::Response& res) {
      const std::string ticket = TicketHash(req);
      const std::string name = req.matches[1];
      json body, *args = nullptr;
      std::string requestId;
      try {
        if (!economy->Knows(name)) throw HttpError{404, "unknown_function", "Unknown cloud function " + name};
        body = Body(req);
        auto a = body.find("args");
        if (a == body.end() || !a->is_object()) Bad("\"args\" must be an object");
        auto rid = body.find("requestId");
        if (rid == body.end() || !rid->is_string() || !IsToken(rid->get<std::string>(), 64))
          Bad("\"requestId\" must be 1 to 64 letters, digits, '-' or '_'");
        args = &*a;
        requestId = rid->get<std::string>();
      } catch (const HttpError&) {
        // A caller without a valid ticket learns nothing of the names and forms the service knows.
        Authenticate(req);
        throw;
      }
      int status = 200;
      const std::string out = RunFunction(ticket, name, *args, requestId, status);
      res.status = status;
      res.set_content(out, "application/json");
    }));

    http.Get("/healthz", Route([this](const httplib::Request&, httplib::Response& res) {
      db->Read([](Connection& c) { c.Query("SELECT 1"); });
      Answer(res, 200, {{"status", "ok"}});
    }));

    http.Get("/v1/version", [this](const httplib::Request&, httplib::Response& res) {
      // A static answer: the HTTP ceiling the benchmark compares the other operations with.
      res.set_content(versionBody, "application/json");
    });

    http.Post("/v1/auth/device", Route([this](const httplib::Request& req, httplib::Response& res) {
      const json body = Body(req);
      Answer(res, 200, SignIn("device:" + Text(body, "deviceId", 128)));
    }));
    http.Post("/v1/auth/game-services", Route([this](const httplib::Request& req, httplib::Response& res) {
      const json body = Body(req);
      Text(body, "titleId", 64);
      Answer(res, 200, SignIn("services:" + VerifyCode(Text(body, "code", 512))));
    }));
    http.Post("/v1/auth/ios-game-services", Route([this](const httplib::Request& req, httplib::Response& res) {
      // The iOS form names the local player by the id the desktop sign-in service signed for it.
      const json body = Body(req);
      Text(body, "titleId", 64);
      Answer(res, 200, SignIn("ios:" + VerifyCode(Text(body, "playerId", 512))));
    }));

    http.Get("/v1/account", Route([this](const httplib::Request& req, httplib::Response& res) {
      auto [player, rows] = ReadOwn(req, {"SELECT display_name FROM players WHERE id = {me}", {}}, Now());
      json out{{"playerId", player}, {"displayName", nullptr}};
      if (!rows.empty() && !rows[0].IsNull(0)) out["displayName"] = rows[0].Text(0);
      Answer(res, 200, out);
    }));
    http.Put("/v1/account/display-name", Route([this](const httplib::Request& req, httplib::Response& res) {
      const std::string player = Authenticate(req);
      const json body = Body(req);
      auto it = body.find("displayName");
      if (it == body.end() || !it->is_string()) Bad("\"displayName\" must be a text");
      const std::string name = it->get<std::string>();
      const int maxLen = economy->maxDisplayNameLength();
      const auto letters = Utf8Letters(name);
      if (!letters) Bad("The name is not valid text");
      if (*letters < 3 || static_cast<int>(*letters) > maxLen)
        Bad("The name must have 3 to " + std::to_string(maxLen) + " characters");
      if (std::any_of(name.begin(), name.end(), [](unsigned char ch) { return ch < 0x20 || ch == 0x7f; }))
        Bad("The name holds characters that are not allowed");
      db->Transact([&](Connection& c) {
        auto taken = c.Query("SELECT id FROM players WHERE display_key = ? AND id <> ?", {Lower(name), player});
        if (!taken.empty()) throw HttpError{409, "name_taken", "Name not available"};
        c.Exec("UPDATE players SET display_name = ?, display_key = ? WHERE id = ?", {name, Lower(name), player});
      });
      Answer(res, 200, {{"displayName", name}});
    }));

    http.Get("/v1/title-data", Route([this](const httplib::Request& req, httplib::Response& res) {
      Authenticate(req);
      Answer(res, 200, {{"data", titleData}});
    }));
    http.Get("/v1/catalog", Route([this](const httplib::Request& req, httplib::Response& res) {
      Authenticate(req);
      Answer(res, 200, {{"items", catalog}});
    }));
    http.Get("/v1/inventory", Route([this](const httplib::Request& req, httplib::Response& res) {
      const auto now = Now();
      auto [player, rows] = ReadOwn(req, AccountQueryOfMe(now, ItemsRead::All), now);
      auto a = ReadAccount(player, now, ItemsRead::All, std::move(rows));
      if (!a) throw HttpError{401, "unauthorized", "Please sign in again"};
      json items = json::array();
      for (const auto& i : a->items) items.push_back(i);
      json currencies{{"SC", a->currency["SC"]}, {"HC", a->currency["HC"]}};
      Answer(res, 200, {{"items", items}, {"currencies", currencies}});
    }));
    http.Get("/v1/user-data", Route([this](const httplib::Request& req, httplib::Response& res) {
      const auto rows = ReadOwn(req, {"SELECT name, text_value FROM player_state WHERE player_id = {me} AND kind = 1", {}}, Now()).second;
      json data = json::object();
      for (const auto& r : rows) data[r.Text(0)] = {{"value", r.Text(1)}};
      Answer(res, 200, {{"data", data}});
    }));
    http.Post("/v1/user-data", Route([this](const httplib::Request& req, httplib::Response& res) {
      const std::string player = Authenticate(req);
      const json body = Body(req);
      auto it = body.find("data");
      if (it == body.end() || !it->is_object() || it->empty() || it->size() > 8) Bad("\"data\" must be an object of 1 to 8 entries");
      for (auto e = it->begin(); e != it->end(); ++e) {
        if (!ClientWritable(e.key())) throw HttpError{403, "forbidden", "\"" + e.key() + "\" is kept by the server"};
        if (!e->is_string() || e->get_ref<const std::string&>().size() > 16 * 1024) Bad("\"" + e.key() + "\" must be a text of at most 16 KiB");
        CheckUserData(e.key(), e->get<std::string>());
      }
      db->Transact([&](Connection& c) {
        for (auto e = it->begin(); e != it->end(); ++e)
          c.Exec("INSERT INTO player_state (player_id, kind, name, text_value) VALUES (?, 1, ?, ?)"
                 " ON CONFLICT (player_id, kind, name) DO UPDATE SET text_value = excluded.text_value",
                 {player, e.key(), e->get<std::string>()});
      });
      Answer(res, 200, json::object());
    }));
    http.Get("/v1/statistics", Route([this](const httplib::Request& req, httplib::Response& res) {
      const auto rows = ReadOwn(req, {"SELECT name, int_value FROM player_state WHERE player_id = {me} AND kind = 2 ORDER BY name", {}}, Now()).second;
      json stats = json::array();
      for (const auto& r : rows) stats.push_back({{"name", r.Text(0)}, {"value", r.Int(1)}});
      Answer(res, 200, {{"statistics", stats}});
    }));

    http.Get(R"(/v1/leaderboards/([A-Za-z]{1,32}))", Route([this](const httplib::Request& req, httplib::Response& res) {
      Authenticate(req);
      CheckRanked(req.matches[1]);
      const int start = QueryInt(req, "start", 0, 0, 1000000), max = QueryInt(req, "max", 10, 1, 100);
      auto rows = db->Read([&](Connection& c) { return Ranked(c, start, max); });
      Answer(res, 200, Rows(rows, start));
    }));
    http.Get(R"(/v1/leaderboards/([A-Za-z]{1,32})/around-me)", Route([this](const httplib::Request& req, httplib::Response& res) {
      const std::string player = Authenticate(req);
      const int max = QueryInt(req, "max", 10, 1, 100);
      CheckRanked(req.matches[1]);
      static const std::string mine = std::string("SELECT int_value, at FROM player_state s WHERE player_id = ? AND ") + kRankedRow;
      static const std::string ahead = std::string("SELECT COUNT(*) FROM player_state s WHERE ") + kRankedRow +
                                       " AND (int_value > ? OR (int_value = ? AND (at < ? OR (at = ? AND player_id < ?))))";
      auto [rows, start] = db->Read([&](Connection& c) {
        int64_t position = 0;
        auto me = c.Query(mine, {player});
        if (!me.empty()) {
          const int64_t v = me[0].Int(0), at = me[0].Int(1);
          position = c.Query(ahead, {v, v, at, at, player})[0].Int(0);
        }
        const int64_t first = std::max<int64_t>(0, position - max / 2);
        return std::pair{Ranked(c, first, max), first};
      });
      Answer(res, 200, Rows(rows, start));
    }));
    http.Get(R"(/v1/leaderboards/([A-Za-z]{1,32})/friends)", Route([this](const httplib::Request& req, httplib::Response& res) {
      // Friends are not kept by this service: the list holds the player alone.
      const std::string player = Authenticate(req);
      CheckRanked(req.matches[1]);
      const int start = QueryInt(req, "start", 0, 0, 1000000);
      QueryInt(req, "max", 10, 1, 100);
      static const std::string sql = std::string("SELECT s.player_id, COALESCE(p.display_name, ''), s.int_value FROM player_state s"
                                                 " JOIN players p ON p.id = s.player_id WHERE s.player_id = ? AND ") + kRankedRow;
      auto rows = db->Read([&](Connection& c) { return c.Query(sql, {player}); });
      if (start > 0) rows.clear();
      Answer(res, 200, Rows(rows, 0));
    }));

    http.Post("/v1/purchase", Route([this](const httplib::Request& req, httplib::Response& res) {
      const std::string player = Authenticate(req);
      const json body = Body(req);
      const std::string itemId = Text(body, "itemId", 128), currency = Text(body, "currency", 8);
      auto price = body.find("price");
      if (price == body.end() || !price->is_number_integer()) Bad("\"price\" must be a whole number");
      const auto server = economy->StorePrice(itemId);
      if (!server) throw HttpError{404, "not_found", "This item is not for sale"};
      // The server's price in the server's currency; a client naming another has an old price list.
      if (server->first != currency || server->second != price->get<int64_t>())
        throw HttpError{409, "price_changed", "The price of this item has changed"};
      const auto now = Now();
      db->Transact([&](Connection& c) {
        c.LockPlayer(player);
        auto before = LoadAccount(c, player, now);
        if (!before) throw HttpError{401, "unauthorized", "Please sign in again"};
        Account after = *before;
        if (after.currency[currency] < server->second) throw HttpError{409, "insufficient_funds", "Not enough gems"};
        after.currency[currency] -= server->second;
        economy->GrantItem(after, itemId, 1, Rng());
        SaveAccount(c, *before, after, "purchase", "", now);
      });
      Answer(res, 200, json::object());
    }));

    http.Post("/v1/purchases/redeem", Route([this](const httplib::Request& req, httplib::Response& res) {
      const std::string player = Authenticate(req);
      const json body = Body(req);
      const std::string product = Text(body, "productId", 128), transaction = Text(body, "transactionId", 128),
                        receipt = Text(body, "receipt", 256);
      if (options.storeKey.empty()) throw HttpError{403, "not_configured", "Store purchases are not set up on this server"};
      if (!SameSecret(receipt, engine::SignDesktopReceipt(options.storeKey, product, transaction)))
        throw HttpError{403, "bad_receipt", "The store receipt is not valid"};
      const int64_t amount = economy->PackHardCurrency(product);
      if (amount <= 0) throw HttpError{404, "not_found", "Unknown product " + product};
      const auto now = Now();
      const json out = db->Transact([&](Connection& c) {
        c.LockPlayer(player);
        auto seen = c.Query("SELECT player_id FROM receipts WHERE transaction_id = ?", {transaction});
        if (!seen.empty()) {
          if (seen[0].Text(0) != player) throw HttpError{409, "receipt_used", "This purchase belongs to another player"};
          return json{{"credited", 0}};  // credited before: once per receipt
        }
        auto before = LoadAccount(c, player, now);
        if (!before) throw HttpError{401, "unauthorized", "Please sign in again"};
        Account after = *before;
        after.currency["HC"] += amount;
        c.Exec("INSERT INTO receipts (transaction_id, player_id, product_id, credited, at) VALUES (?, ?, ?, ?, ?)",
               {transaction, player, product, amount, now});
        SaveAccount(c, *before, after, "storePurchase", transaction, now);
        return json{{"credited", amount}, {"balance", after.currency["HC"]}};
      });
      Answer(res, 200, out);
    }));

    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (res.body.empty()) res.set_content(json{{"error", CodeFor(res.status)}, {"message", MessageFor(res.status)}}.dump(), "application/json");
    });
    if (options.logRequests) {
      // The worker thread that routes a request also logs it, so a thread-local start time is its own.
      http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        RequestStart() = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
      });
      http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - RequestStart()).count();
        char took[32];
        std::snprintf(took, sizeof took, "%.1f ms", ms);
        // The path only: tickets travel in a header and never reach the log.
        engine::log::Info("backend: " + req.method + " " + req.path + " " + std::to_string(res.status) + " " + took);
      });
    }
  }
};

BackendServer::BackendServer(ServerOptions options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

BackendServer::~BackendServer() { Stop(); }

bool BackendServer::Start(std::string& error) {
  Impl& s = *impl_;
  auto loaded = engine::LoadBackendContent(s.options.content);
  if (!loaded) {
    error = loaded.error;
    return false;
  }
  s.content = std::move(*loaded.content);
  s.economy = std::make_unique<Economy>(s.content);
  try {
    s.db = Database::Open(s.options.database);
    s.db->SetMaxConnections(s.options.dbConnections);
    s.versionBody = nlohmann::json{{"service", "ironrace-backend"}, {"schema", Migrate(*s.db)}}.dump();
    SeedContent(*s.db, s.content);
    s.db->Read([&](Connection& c) {
      s.titleData = nlohmann::json::object();
      for (const auto& r : c.Query("SELECT key, value FROM title_data ORDER BY key")) s.titleData[r.Text(0)] = r.Text(1);
      s.catalog = nlohmann::json::array();
      for (const auto& r : c.Query("SELECT item_id, item_class, display_name, description, custom_data FROM catalog ORDER BY ord"))
        s.catalog.push_back({{"ItemId", r.Text(0)}, {"ItemClass", r.Text(1)}, {"DisplayName", r.Text(2)},
                             {"Description", r.Text(3)}, {"CustomData", r.Text(4)}});
    });
  } catch (const std::exception& e) {
    error = std::string("database: ") + e.what();
    return false;
  }
  s.Routes();
  // Without TCP_NODELAY every small answer waits for the peer's delayed ACK (about 40 ms).
  s.http.set_tcp_nodelay(true);
  // The listening socket, so its queue of connections waiting to be accepted can be made longer than
  // the HTTP library's five: with five, a dozen phones connecting at the same moment lose their
  // connections' first packets and wait a second or more for TCP to send them again.
  s.http.set_socket_options([&s](socket_t sock) {
    httplib::default_socket_options(sock);
    s.listener = sock;
  });
  // An idle connection gives its thread back after two seconds (the library's five held a thread for
  // each phone between its requests, so a ninth player on eight threads waited seconds for an answer).
  s.http.set_keep_alive_timeout(2);
  // The library's own limit closes a connection after its fifth request: a phone keeping one for its
  // session paid a new handshake (a TLS one behind a front proxy) every five calls.
  s.http.set_keep_alive_max_count(s.options.keepAliveRequests);
  s.http.set_payload_max_length(s.options.maxBodyBytes);
  s.http.set_read_timeout(10, 0);
  s.http.set_write_timeout(10, 0);
  const int threads = std::max(1, s.options.threads);
  s.http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  if (s.options.port == 0) {
    s.port = s.http.bind_to_any_port(s.options.host);
  } else {
    s.port = s.http.bind_to_port(s.options.host, s.options.port) ? s.options.port : -1;
  }
  if (s.port <= 0) {
    error = "cannot listen on " + s.options.host + ":" + std::to_string(s.options.port);
    return false;
  }
  if (s.listener >= 0) ::listen(s.listener, SOMAXCONN);  // a second listen() only sets the queue's length
  s.thread = std::thread([&s] { s.http.listen_after_bind(); });
  // A stop before the thread runs its accept loop would be lost (and the join would wait forever), so
  // Start returns once the server is serving.
  for (int i = 0; i < 5000 && !s.http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  engine::log::Info("backend: listening on " + url() + " (" +
                    (s.db->dialect() == Dialect::Sqlite ? std::string("SQLite") : std::string("PostgreSQL")) + ")");
  return true;
}

void BackendServer::Wait() {
  if (impl_->thread.joinable()) impl_->thread.join();
}

void BackendServer::Stop() {
  if (!impl_) return;
  impl_->http.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int BackendServer::port() const { return impl_->port; }

std::string BackendServer::url() const { return "http://" + impl_->options.host + ":" + std::to_string(impl_->port); }

}  // namespace ironrace::backend
