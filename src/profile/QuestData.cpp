/*
 * Converts quest lists to JSON text and back through two field tables, the outer one wrapping the
 * records in an object, so reading and writing share one set of keys.
 */
#include "profile/QuestData.h"

#include "profile/JsonRead.h"

namespace ironrace {

namespace {
using json_read::Field;

constexpr auto kQuestFields = std::tuple{
    Field{"ID", &QuestData::ID},
    Field{"Progress", &QuestData::Progress},
    Field{"Value", &QuestData::Value},
};

// The stored list: {"Items": [...]}.
struct StoredList {
  std::vector<QuestData> Items;
};
constexpr auto kStoredListFields = std::tuple{Field{"Items", &StoredList::Items}.Required()};
}  // namespace

void to_json(nlohmann::json& j, const QuestData& q) { json_read::Write(j, q, kQuestFields); }
void from_json(const nlohmann::json& j, QuestData& q) { json_read::Read(j, q, kQuestFields); }

namespace JsonHelper {

std::vector<QuestData> FromJson(const std::string& json) {
  StoredList list;
  json_read::Read(nlohmann::json::parse(json), list, kStoredListFields);
  // A member of a local is not moved implicitly, so without std::move the whole list would be
  // copied.
  return std::move(list.Items);
}

std::string ToJson(const std::vector<QuestData>& items, bool prettyPrint) {
  nlohmann::json j;
  json_read::Write(j, StoredList{items}, kStoredListFields);
  // An indent of -1 makes dump write everything on one line.
  return j.dump(prettyPrint ? 4 : -1);
}

}  // namespace JsonHelper
}  // namespace ironrace
