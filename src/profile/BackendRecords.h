// Records the game builds from backend answers (economy results, owned items, leaderboard rows).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/services/backend.h"

namespace ironrace {

// An owned item with its catalog entry (absent when the catalog has none).
struct BackendInventoryItem {
  std::optional<engine::ItemInstance> InventoryInstance;
  std::optional<engine::CatalogItem> CatalogueItem;
  BackendInventoryItem() = default;
  BackendInventoryItem(std::optional<engine::ItemInstance> instance, std::optional<engine::CatalogItem> catalogue)
      : InventoryInstance(std::move(instance)), CatalogueItem(std::move(catalogue)) {}
};

// What opening or buying a chest yields.
struct ReturnedItems {
  std::vector<engine::ItemInstance> GrantedItems;
  std::map<std::string, unsigned> GrantedCurrency;
  ReturnedItems() = default;
  ReturnedItems(std::vector<engine::ItemInstance> items, std::map<std::string, unsigned> currency)
      : GrantedItems(std::move(items)), GrantedCurrency(std::move(currency)) {}
};

// The rewards of a finished battle ("gameFinished").
struct PlayerRewards {
  std::string BoxType = "EMPTY";  // catalog id of the chest won
  int Experience = 0;
  int Gold = 0;
  int Points = 0;  // trophy change, may be negative
};
void to_json(nlohmann::json& j, const PlayerRewards& r);
// Missing keys keep their defaults; a wrong type throws nlohmann::json::exception.
void from_json(const nlohmann::json& j, PlayerRewards& r);

// One leaderboard row.
struct LeaderBoardData {
  std::string PlayerID;
  std::string playerName;
  int Points = 0;
  int Rank = 0;  // zero-based position in the whole leaderboard
};

// Catalog and item-instance custom data of chests and fragments: a flat text object of string pairs,
// read by stripping the braces, dropping every double quote and splitting at "," and ":". Pairs without
// a colon are skipped; keys and values are trimmed of spaces.
std::map<std::string, std::string> ParseFlatObject(const std::string& text);

// A decimal int, the whole text and nothing else; nullopt otherwise (also out of 32-bit range).
std::optional<int> ParseInt(const std::string& text);

}  // namespace ironrace
