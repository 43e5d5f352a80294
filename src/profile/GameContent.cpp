/*
 * Reads the game's content tables and refuses the whole set at the first problem. LoadGameContent
 * fetches the raw files, ParseTitleData turns the title data into typed tables, and CheckCatalog
 * then tests the catalog before it is moved in beside them. A result holds either content or an
 * error text that starts with the source at fault, so callers can test it as a bool.
 */
#include "profile/GameContent.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/services/content_files.h"
#include "profile/JsonRead.h"

namespace ironrace {

namespace {
template <class T>
struct ListWrapper {
  std::vector<T> array;
};
// Marked as required so that an object without "array" is an error instead of passing as an empty
// list.
template <class T>
constexpr auto kListWrapperFields = std::tuple{json_read::Field{"array", &ListWrapper<T>::array}.Required()};
}  // namespace

template <class T>
std::vector<T> ReadArrayWrapper(const std::string& json) {
  ListWrapper<T> list;
  json_read::Read(nlohmann::json::parse(json), list, kListWrapperFields<T>);
  // A member of a local is not moved implicitly on return; without std::move the vector would be
  // copied.
  return std::move(list.array);
}
// The template body lives in this source file, so each element type used elsewhere must be
// instantiated here or it will not link.
template std::vector<ArenaRank> ReadArrayWrapper<ArenaRank>(const std::string&);
template std::vector<CardLevel> ReadArrayWrapper<CardLevel>(const std::string&);

namespace {
std::string SourceOf(const std::map<std::string, std::string>& sources, const std::string& key) {
  auto it = sources.find(key);
  return it != sources.end() ? it->second : "title data \"" + key + "\"";
}

// Returns the first problem, or an empty string. Scores must rise strictly within a rank: 0, 100,
// 200, 300, 400 passes, while 0, 100, 100, 300, 400 fails at k = 2. Scores of different ranks are
// not compared with each other.
std::string CheckRanks(const std::vector<ArenaRank>& ranks) {
  if (ranks.empty()) return "the arena rank list is empty";
  for (std::size_t i = 0; i < ranks.size(); ++i) {
    const auto& r = ranks[i];
    const std::string at = "rank " + std::to_string(i) + " (" + r.RankName + ")";
    if (r.DivisionStartingScores.size() != 5) return at + ": needs five DivisionStartingScores";
    for (std::size_t k = 1; k < r.DivisionStartingScores.size(); ++k)
      if (r.DivisionStartingScores[k] <= r.DivisionStartingScores[k - 1])
        return at + ": DivisionStartingScores must rise";
  }
  return {};
}
}  // namespace

GameContentResult ParseTitleData(const std::map<std::string, std::string>& titleData,
                                 const std::map<std::string, std::string>& sources) {
  GameContentResult result;
  // Filled separately and moved into the result after the last key, so an early return never
  // carries half-read tables.
  GameContent content;
  for (const char* key : kTitleDataKeys) {
    auto it = titleData.find(key);
    if (it == titleData.end()) {
      result.error = SourceOf(sources, key) + ": missing";
      return result;
    }
    const std::string k = key;
    try {
      if (k == "GameData") {
        content.GameData = nlohmann::json::parse(it->second).get<ironrace::GameData>();
      } else if (k == "ArenaRanks") {
        content.ArenaRanks = ReadArrayWrapper<ArenaRank>(it->second);
        if (auto problem = CheckRanks(content.ArenaRanks); !problem.empty()) {
          result.error = SourceOf(sources, key) + ": " + problem;
          return result;
        }
      } else {
        // Legendary is the fall-through case. A new entry in kTitleDataKeys needs its own branch,
        // or it would be read as the legendary upgrade table.
        const CardType rarity = k == "CommonUpgrades" ? CardType::Common
                                : k == "RareUpgrades" ? CardType::Rare
                                : k == "EpicUpgrades" ? CardType::Epic
                                                      : CardType::Legendary;
        content.Upgrades.For(rarity) = ReadArrayWrapper<CardLevel>(it->second);
        if (content.Upgrades.For(rarity).empty()) {
          result.error = SourceOf(sources, key) + ": the upgrade table is empty";
          return result;
        }
      }
    } catch (const nlohmann::json::exception& ex) {
      result.error = SourceOf(sources, key) + ": " + ex.what();
      return result;
    }
  }
  result.content = std::move(content);
  return result;
}

std::string CheckCatalog(const std::vector<engine::CatalogItem>& catalog, const std::string& source) {
  for (const auto& item : catalog) {
    const std::string at = source + ": item " + item.ItemId + ": ";
    if (item.ItemClass == "Card") {
      // Cards pass three tests: the id names a power-up kind, the custom data parses within its
      // ranges, and Buff has at least one value.
      if (!ParsePowerUpType(item.ItemId)) return at + "a card id must be a power-up kind";
      try {
        auto data = nlohmann::json::parse(item.CustomData).get<AbilityCardInfo>();
        if (data.Buff.empty()) return at + "the card has no Buff values";
      } catch (const json_read::FieldError& ex) {
        // FieldError is a kind of nlohmann exception, so this handler must stay ahead of the
        // general one to keep the field's name in the message.
        return at + ex.Within("CustomData").what();
      } catch (const nlohmann::json::exception& ex) {
        return at + "unreadable card data (" + ex.what() + ")";
      }
    } else if (item.ItemClass == "Fragment" || item.ItemClass == "Box") {
      const auto flat = ParseFlatObject(item.CustomData);
      for (const char* key : {"Rarity", "Arena"}) {
        // Fragments need just "Rarity". With "Rarity" alone a Fragment passes and a Box is
        // rejected for its missing "Arena".
        if (item.ItemClass == "Fragment" && std::string(key) == "Arena") continue;
        auto it = flat.find(key);
        if (it == flat.end() || !ParseInt(it->second)) return at + "needs a whole-number \"" + key + "\"";
      }
    }
  }
  // The battle finds a power-up's card by its kind's name.
  for (PowerUpTypes kind : AllPowerUpTypes()) {
    const bool found = std::any_of(catalog.begin(), catalog.end(), [&](const engine::CatalogItem& item) {
      return item.ItemClass == "Card" && item.ItemId == ToString(kind);
    });
    if (!found) {
      std::string kinds;
      for (PowerUpTypes k : AllPowerUpTypes()) kinds += (kinds.empty() ? "" : ", ") + std::string(ToString(k));
      return source + ": Catalog has no card \"" + std::string(ToString(kind)) +
             "\"; it needs one card for every power-up kind (" + kinds + ")";
    }
  }
  return {};
}

GameContentResult LoadGameContent(const std::filesystem::path& directory) {
  GameContentResult result;
  auto files = engine::LoadBackendContent(directory);
  if (!files) {
    result.error = files.error;
    return result;
  }
  result = ParseTitleData(files.content->titleData, files.content->titleDataFiles);
  if (!result) return result;
  if (auto problem = CheckCatalog(files.content->catalog, (directory / "catalog.json").string()); !problem.empty()) {
    // Parsing had already succeeded, so the content must be dropped for the result to test as
    // false.
    result.content.reset();
    result.error = problem;
    return result;
  }
  result.content->Catalog = std::move(files.content->catalog);
  return result;
}

}  // namespace ironrace
