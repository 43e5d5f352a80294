// One player's stored state, read whole at the start of a transaction and written back as the
// difference at its end, with a ledger row for every currency change. The rules of the economy work on
// this record alone, so they never touch the database and a refusal simply drops the copy.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db.h"
#include "platform/services/backend.h"

namespace ironrace::backend {

// Which of the player's items a record holds: all, or the chests alone, for a function that never looks
// at a card (a record without the cards is read and compared in a fraction of the time).
enum class ItemsRead { All, Chests };
inline constexpr const char* kChestClass = "Box";

struct Account {
  std::string id;
  std::optional<std::string> displayName;
  std::map<std::string, std::string> userData;
  std::map<std::string, int64_t> statistics;
  std::vector<engine::ItemInstance> items;  // in the order they were granted
  ItemsRead itemsRead = ItemsRead::All;
  std::map<std::string, int64_t> currency;  // "SC", "HC"
  // Hard currency the client just deducted itself before opening a chest early, and when.
  int64_t prepaidHC = 0;
  int64_t prepaidAt = 0;
  // The order number the next granted item gets.
  int64_t nextSeq = 1;
  // Today's use of the daily limits (UTC day), by limit name.
  int64_t day = 0;
  std::map<std::string, int64_t> today;

  engine::ItemInstance* FindItem(const std::string& instanceId);
};

// Null when there is no such player.
std::optional<Account> LoadAccount(Connection& c, const std::string& playerId, int64_t now);
// The same in two halves, for a caller that sends the statement along with others: the statement, with
// "{me}" for the player (see ForTicket and ForPlayer), and the account its rows make.
Statement AccountQueryOfMe(int64_t now, ItemsRead items);
std::optional<Account> ReadAccount(const std::string& playerId, int64_t now, ItemsRead items, std::vector<Row> rows);
// `st` for the player of a sign-in ticket's hash: each "{me}" in its text names that player, whom the
// statement finds itself (its "?" values stay in order, after the hash).
Statement ForTicket(const std::string& ticketHash, Statement st);
// `st` for a player known by id: each "{me}" becomes a "?" bound to it.
Statement ForPlayer(const std::string& playerId, Statement st);
// Writes what changed from `before` to `after` (deferred: the writes reach the database by the commit
// at the latest). Currency changes write ledger rows naming the function and request.
void SaveAccount(Connection& c, const Account& before, const Account& after, const std::string& function,
                 const std::string& requestId, int64_t now);
// Creates the player row of a new account (state is then written with SaveAccount).
void InsertPlayer(Connection& c, const std::string& playerId, int64_t now);

}  // namespace ironrace::backend
