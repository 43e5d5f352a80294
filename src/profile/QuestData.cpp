#include "profile/QuestData.h"

#include "profile/JsonRead.h"

namespace ironrace {

void to_json(nlohmann::json& j, const QuestData& q) {
  j = {{"ID", q.ID}, {"Progress", q.Progress}, {"Value", q.Value}};
}

void from_json(const nlohmann::json& j, QuestData& q) {
  json_read::RequireObject(j, "QuestData");
  json_read::Field(j, "ID", q.ID);
  json_read::Field(j, "Progress", q.Progress);
  json_read::Field(j, "Value", q.Value);
}

namespace JsonHelper {

std::vector<QuestData> FromJson(const std::string& json) {
  const auto j = nlohmann::json::parse(json);
  json_read::RequireObject(j, "The stored list");
  return j.at("Items").get<std::vector<QuestData>>();
}

std::string ToJson(const std::vector<QuestData>& items, bool prettyPrint) {
  return nlohmann::json{{"Items", items}}.dump(prettyPrint ? 4 : -1);
}

}  // namespace JsonHelper
}  // namespace ironrace
