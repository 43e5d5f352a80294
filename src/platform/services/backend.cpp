#include "platform/services/backend.h"

#include "platform/core/json_fields.h"

namespace engine {

namespace {
using json_fields::Field;

constexpr auto kItemInstanceFields = std::tuple{
    Field{"ItemInstanceId", &ItemInstance::ItemInstanceId},
    Field{"ItemId", &ItemInstance::ItemId},
    Field{"ItemClass", &ItemInstance::ItemClass},
    Field{"DisplayName", &ItemInstance::DisplayName},
    Field{"RemainingUses", &ItemInstance::RemainingUses},
    Field{"CustomData", &ItemInstance::CustomData},
};
}  // namespace

void to_json(nlohmann::json& j, const ItemInstance& item) { json_fields::Write(j, item, kItemInstanceFields); }

void from_json(const nlohmann::json& j, ItemInstance& item) {
  // A fresh instance: a key the answer leaves out is empty, not what `item` held before.
  ItemInstance out;
  json_fields::Read(j, out, kItemInstanceFields);
  item = std::move(out);
}

}  // namespace engine
