// Stored quest progress (user data "Quests", wrapped in {"Items": [...]}).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace ironrace {

struct QuestData {
  std::string ID;
  float Progress = 0;
  float Value = 0;
};
void to_json(nlohmann::json& j, const QuestData& q);
void from_json(const nlohmann::json& j, QuestData& q);

// The "Items" wrapper of stored lists.
namespace JsonHelper {
// Throws nlohmann::json::exception on malformed text or a missing "Items" list.
std::vector<QuestData> FromJson(const std::string& json);
std::string ToJson(const std::vector<QuestData>& items, bool prettyPrint = false);
}  // namespace JsonHelper

}  // namespace ironrace
