// The game's content tables read into typed records: the title data ("GameData", "ArenaRanks" and the
// four upgrade tables) and the catalog. Errors name the file (or title-data key) at fault.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/backend.h"
#include "profile/Cards.h"
#include "profile/GameData.h"
#include "profile/Player.h"

namespace ironrace {

struct GameContent {
  ironrace::GameData GameData;
  std::vector<ArenaRank> ArenaRanks;
  UpgradeTables Upgrades;
  std::vector<engine::CatalogItem> Catalog;
};

struct GameContentResult {
  std::optional<GameContent> content;
  std::string error;
  explicit operator bool() const { return content.has_value(); }
};

// The title-data keys this game reads.
inline constexpr const char* kTitleDataKeys[] = {"GameData",    "ArenaRanks",   "CommonUpgrades",
                                                 "RareUpgrades", "EpicUpgrades", "LegendaryUpgrades"};

// A title-data list: {"array": [...]}. Throws nlohmann::json::exception when malformed.
template <class T>
std::vector<T> ReadArrayWrapper(const std::string& json);

// Reads the title data (key -> JSON text). Every key of kTitleDataKeys must be present and well formed;
// `sources` maps a key to its file for the error text (the key itself is named otherwise).
GameContentResult ParseTitleData(const std::map<std::string, std::string>& titleData,
                                 const std::map<std::string, std::string>& sources = {});

// Checks the catalog conventions: card ids are power-up kinds with readable card data (values within the
// ranges of AbilityCardInfo's table), every power-up kind has its card, fragments and chests carry their
// flat keys. Returns the first problem, or an empty string.
std::string CheckCatalog(const std::vector<engine::CatalogItem>& catalog, const std::string& source = "catalog");

// Reads a whole content directory (see platform/services/content_files.h for its layout).
GameContentResult LoadGameContent(const std::filesystem::path& directory);

}  // namespace ironrace
