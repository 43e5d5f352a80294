#include "platform/services/backend.h"

namespace engine {

void to_json(nlohmann::json& j, const ItemInstance& item) {
  j = {{"ItemInstanceId", item.ItemInstanceId},
       {"ItemId", item.ItemId},
       {"ItemClass", item.ItemClass},
       {"DisplayName", item.DisplayName}};
  if (item.RemainingUses) j["RemainingUses"] = *item.RemainingUses;
  if (item.CustomData) j["CustomData"] = *item.CustomData;
}

void from_json(const nlohmann::json& j, ItemInstance& item) {
  if (!j.is_object()) throw nlohmann::json::type_error::create(302, "an item instance must be an object", &j);
  ItemInstance out;
  out.ItemInstanceId = j.value("ItemInstanceId", std::string());
  out.ItemId = j.value("ItemId", std::string());
  out.ItemClass = j.value("ItemClass", std::string());
  out.DisplayName = j.value("DisplayName", std::string());
  if (auto it = j.find("RemainingUses"); it != j.end() && !it->is_null()) out.RemainingUses = it->get<int>();
  if (auto it = j.find("CustomData"); it != j.end() && !it->is_null())
    out.CustomData = it->get<std::map<std::string, std::string>>();
  item = std::move(out);
}

}  // namespace engine
