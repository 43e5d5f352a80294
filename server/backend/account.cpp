#include "account.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

namespace ironrace::backend {

namespace {
std::string CustomDataText(const engine::ItemInstance& item) {
  return item.CustomData ? nlohmann::json(*item.CustomData).dump() : "{}";
}
// Custom data as stored: none and an empty map are both "{}".
const std::map<std::string, std::string>* StoredCustomData(const engine::ItemInstance& item) {
  return item.CustomData && !item.CustomData->empty() ? &*item.CustomData : nullptr;
}
bool SameItem(const engine::ItemInstance& a, const engine::ItemInstance& b) {
  const auto *ca = StoredCustomData(a), *cb = StoredCustomData(b);
  return a.ItemId == b.ItemId && a.ItemClass == b.ItemClass && a.DisplayName == b.DisplayName &&
         a.RemainingUses == b.RemainingUses && (ca == cb || (ca && cb && *ca == *cb));
}
Value Nullable(const std::optional<int>& v) { return v ? Value(int64_t{*v}) : Value(nullptr); }
// One INSERT of many rows: `head` VALUES (?, ...), (?, ...) `tail`, a row for each `width` of `values`.
void DeferRows(Connection& c, std::string_view head, std::size_t width, std::vector<Value> values, std::string_view tail) {
  if (values.empty()) return;
  std::string row = "(?";
  for (std::size_t i = 1; i < width; ++i) row += ", ?";
  row += ")";
  std::string sql(head);
  sql += " VALUES ";
  for (std::size_t r = 0; r < values.size() / width; ++r) sql.append(r ? ", " : "").append(row);
  sql += tail;
  c.Defer(sql, values);
}
}  // namespace

engine::ItemInstance* Account::FindItem(const std::string& instanceId) {
  for (auto& i : items)
    if (i.ItemInstanceId == instanceId) return &i;
  return nullptr;
}

namespace {
// `st` with each "{me}" in its text replaced by `with`; `value`, when given, is bound at each of them
// (among the statement's other "?" values, in their order).
Statement NamePlayer(Statement st, std::string_view with, const Value* value) {
  constexpr std::string_view me = "{me}";
  const std::string_view text = st.sql;
  std::string sql;
  sql.reserve(text.size() + 4 * with.size());
  std::vector<Value> params;
  params.reserve(st.params.size() + (value ? 4 : 0));
  auto given = std::make_move_iterator(st.params.begin()), end = std::make_move_iterator(st.params.end());
  std::size_t from = 0;
  // The text is copied in runs between the "?" and "{me}" it holds, found by a fast scan for each of the
  // two characters rather than a test at every character: this runs for every statement of a request,
  // on the single writer's time.
  std::size_t mark = text.find('?'), open = text.find('{');
  for (std::size_t at; (at = std::min(mark, open)) != std::string_view::npos;) {
    if (text[at] == '?') {
      sql.append(text.substr(from, at + 1 - from));
      if (given != end) params.push_back(*given++);  // the statements of this service hold no "?" in literals
      from = at + 1;
      mark = text.find('?', from);
      continue;
    }
    if (text.compare(at, me.size(), me) == 0) {
      sql.append(text.substr(from, at - from)).append(with);
      if (value) params.push_back(*value);
      from = at + me.size();
    } else {
      sql.append(text.substr(from, at + 1 - from));
      from = at + 1;
    }
    open = text.find('{', from);
  }
  sql.append(text.substr(from));
  params.insert(params.end(), given, end);
  return Statement{std::move(sql), std::move(params)};
}
}  // namespace

Statement AccountQueryOfMe(int64_t now, ItemsRead items) {
  // One statement for the whole record: on PostgreSQL each statement is a round trip. Every column is
  // text so the parts line up; the first says which part of the record a row is (the kinds of player_state,
  // 0 the player's own row, 5 an item), the last orders the items.
  // The rows come unsorted (a sort in the statement costs more than the rest of it): the items are put
  // in order here.
  std::string sql =
      "SELECT 0, display_name, CAST(prepaid_hc AS TEXT), CAST(prepaid_at AS TEXT), CAST(next_seq AS TEXT), NULL, NULL, 0"
      " FROM players WHERE id = {me}"
      " UNION ALL SELECT kind, name, CASE WHEN kind = 1 THEN text_value ELSE CAST(int_value AS TEXT) END, NULL, NULL,"
      " NULL, NULL, 0 FROM player_state WHERE player_id = {me} AND (kind <> 4 OR at = ?)"
      " UNION ALL SELECT 5, instance_id, item_id, item_class, display_name, CAST(remaining_uses AS TEXT), custom_data, seq"
      " FROM items WHERE player_id = {me}";
  if (items == ItemsRead::Chests) sql.append(" AND item_class = '").append(kChestClass).append("'");
  return Statement{std::move(sql), {now / 86400}};
}

Statement ForTicket(const std::string& ticketHash, Statement st) {
  // The ticket is looked up once however often the statement names its player.
  st = NamePlayer(std::move(st), "(SELECT player_id FROM me)", nullptr);
  st.sql.insert(0, "WITH me AS (SELECT player_id FROM tickets WHERE hash = ?) ");
  st.params.insert(st.params.begin(), ticketHash);
  return st;
}

Statement ForPlayer(const std::string& playerId, Statement st) {
  const Value id = playerId;
  return NamePlayer(std::move(st), "?", &id);
}

std::optional<Account> ReadAccount(const std::string& playerId, int64_t now, ItemsRead itemsRead, std::vector<Row> rows) {
  const int64_t day = now / 86400;
  Account a;
  a.id = playerId;
  a.day = day;
  a.itemsRead = itemsRead;
  bool found = false;
  std::vector<std::pair<int64_t, engine::ItemInstance>> items;
  for (auto& r : rows) {
    switch (r.Int(0)) {
      case 0:
        found = true;
        if (!r.IsNull(1)) a.displayName = r.Take(1);
        a.prepaidHC = r.Int(2);
        a.prepaidAt = r.Int(3);
        a.nextSeq = r.Int(4);
        break;
      case 1: a.userData.insert_or_assign(r.Take(1), r.Take(2)); break;
      case 2: a.statistics.insert_or_assign(r.Take(1), r.Int(2)); break;
      case 3: a.currency.insert_or_assign(r.Take(1), r.Int(2)); break;
      case 4: a.today.insert_or_assign(r.Take(1), r.Int(2)); break;
      default: {
        engine::ItemInstance i;
        i.ItemInstanceId = r.Take(1);
        i.ItemId = r.Take(2);
        i.ItemClass = r.Take(3);
        i.DisplayName = r.Take(4);
        if (!r.IsNull(5)) i.RemainingUses = static_cast<int>(r.Int(5));
        const std::string text = r.Take(6);
        auto cd = text == "{}" ? nlohmann::json::object() : nlohmann::json::parse(text, nullptr, false);
        if (cd.is_object() && !cd.empty()) {
          std::map<std::string, std::string> m;
          for (auto it = cd.begin(); it != cd.end(); ++it)
            if (it->is_string()) m[it.key()] = it->get<std::string>();
          i.CustomData = std::move(m);
        }
        items.emplace_back(r.Int(7), std::move(i));
      }
    }
  }
  if (!found) return std::nullopt;
  // The engine mostly hands them over in order already (by the index it reads them with).
  const auto bySeq = [](const auto& x, const auto& y) { return x.first < y.first; };
  if (!std::is_sorted(items.begin(), items.end(), bySeq)) std::stable_sort(items.begin(), items.end(), bySeq);
  a.items.reserve(items.size());
  for (auto& [seq, item] : items) a.items.push_back(std::move(item));
  return a;
}

std::optional<Account> LoadAccount(Connection& c, const std::string& playerId, int64_t now) {
  const Statement q = ForPlayer(playerId, AccountQueryOfMe(now, ItemsRead::All));
  return ReadAccount(playerId, now, ItemsRead::All, c.Query(q.sql, q.params));
}

void InsertPlayer(Connection& c, const std::string& playerId, int64_t now) {
  c.Defer("INSERT INTO players (id, created_at) VALUES (?, ?)", {playerId, now});
}

void SaveAccount(Connection& c, const Account& before, const Account& after, const std::string& function,
                 const std::string& requestId, int64_t now) {
  const std::string& id = after.id;
  if (before.prepaidHC != after.prepaidHC || before.prepaidAt != after.prepaidAt)
    c.Defer("UPDATE players SET prepaid_hc = ?, prepaid_at = ? WHERE id = ?", {after.prepaidHC, after.prepaidAt, id});

  // Every changed row of the player's state goes in one statement, and every ledger row in another (on
  // PostgreSQL each statement is executed on its own). A state row is written whole (its kind says which
  // of its values count), so the same upsert creates it or changes it.
  std::vector<Value> state, ledger;
  auto changed = [&](int64_t kind, const std::string& name, int64_t number, Value text, int64_t at) {
    state.insert(state.end(), {id, kind, name, number, std::move(text), at});
  };
  auto currency = [&](const std::string& code, int64_t was, int64_t is) {
    // The CHECK constraint refuses a negative balance even if a rule forgot to.
    changed(3, code, is, nullptr, 0);
    ledger.insert(ledger.end(), {id, code, is - std::max<int64_t>(was, 0), is, function, requestId, now});
  };
  for (const auto& [code, n] : after.currency) {
    auto it = before.currency.find(code);
    if (it == before.currency.end() || it->second != n) currency(code, it == before.currency.end() ? -1 : it->second, n);
  }
  for (const auto& [code, b] : before.currency)
    if (!after.currency.count(code) && b != 0) currency(code, b, 0);

  for (const auto& [name, v] : after.statistics) {
    auto it = before.statistics.find(name);
    if (it == before.statistics.end() || it->second != v) changed(2, name, v, nullptr, now);
  }
  for (const auto& [key, v] : after.userData) {
    auto it = before.userData.find(key);
    if (it == before.userData.end() || it->second != v) changed(1, key, 0, v, 0);
  }
  for (const auto& [key, v] : before.userData)
    if (!after.userData.count(key)) c.Defer("DELETE FROM player_state WHERE player_id = ? AND kind = 1 AND name = ?", {id, key});
  // A count of an earlier day, not read with the account, is replaced.
  for (const auto& [name, count] : after.today) {
    auto it = before.today.find(name);
    if (it == before.today.end() || it->second != count) changed(4, name, count, nullptr, after.day);
  }
  DeferRows(c, "INSERT INTO player_state (player_id, kind, name, int_value, text_value, at)", 6, std::move(state),
            " ON CONFLICT (player_id, kind, name) DO UPDATE SET int_value = excluded.int_value,"
            " text_value = excluded.text_value, at = excluded.at");
  DeferRows(c, "INSERT INTO ledger (player_id, code, amount, balance_after, function, request_id, at)", 7, std::move(ledger), "");

  // Most functions leave the items as they were: that is found without building the maps below.
  if (std::equal(before.items.begin(), before.items.end(), after.items.begin(), after.items.end(),
                 [](const auto& a, const auto& b) { return a.ItemInstanceId == b.ItemInstanceId && SameItem(a, b); }))
    return;
  std::map<std::string, const engine::ItemInstance*> old;
  for (const auto& i : before.items) old[i.ItemInstanceId] = &i;
  std::set<std::string> kept;
  std::vector<const engine::ItemInstance*> added;
  for (const auto& i : after.items) {
    kept.insert(i.ItemInstanceId);
    auto it = old.find(i.ItemInstanceId);
    if (it == old.end()) {
      added.push_back(&i);
    } else if (!SameItem(*it->second, i)) {
      c.Defer("UPDATE items SET remaining_uses = ?, custom_data = ? WHERE instance_id = ? AND player_id = ?",
             {Nullable(i.RemainingUses), CustomDataText(i), i.ItemInstanceId, id});
    }
  }
  for (const auto& [iid, item] : old)
    if (!kept.count(iid)) c.Defer("DELETE FROM items WHERE instance_id = ? AND player_id = ?", {iid, id});
  if (!added.empty()) {
    int64_t seq = before.nextSeq;
    for (const auto* i : added)
      c.Defer("INSERT INTO items (instance_id, player_id, seq, item_id, item_class, display_name, remaining_uses, custom_data)"
             " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
             {i->ItemInstanceId, id, seq++, i->ItemId, i->ItemClass, i->DisplayName, Nullable(i->RemainingUses),
              CustomDataText(*i)});
    c.Defer("UPDATE players SET next_seq = ? WHERE id = ?", {seq, id});
  }
}

}  // namespace ironrace::backend
