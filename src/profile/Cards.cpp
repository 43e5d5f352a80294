/*
 * Turns backend records into cards, loadouts, upgrade rows and chests, and decides whether an
 * upgrade can be paid. JSON goes through field tables with ranges, while item custom data is
 * parsed leniently, so that a bad value leaves a default and a usable object. CanUpgrade joins the
 * level and rarity an Inventory derived in its constructor with a table row and a fragment count
 * such as FragmentsOwned gives.
 */
#include "profile/Cards.h"

#include <string>

#include "platform/core/log.h"
#include "profile/GameManager.h"
#include "profile/JsonRead.h"

namespace ironrace {

using json_read::Field;

// --- AbilityCardInfo ---

namespace {
// Card data comes from the catalog: rarity and ability type are the enumerations' numbers, and a card
// must cost some energy.
constexpr auto kAbilityCardFields = std::tuple{
    Field{"Rarity", &AbilityCardInfo::Rarity, json_read::AsNumber{}}.In(0, 3),
    Field{"AbilityType", &AbilityCardInfo::AbilityType, json_read::AsNumber{}}.In(0, 2),
    Field{"ReloadTime", &AbilityCardInfo::ReloadTime}.In(0, 3600),
    Field{"Energy", &AbilityCardInfo::Energy}.In(1, 1000),
    Field{"Buff", &AbilityCardInfo::Buff}.In(0, 1e6),
};
}  // namespace

// With three entries, level 3 reads Buff[2], while levels 0 and 4 give nullopt.
std::optional<float> AbilityCardInfo::BuffAtLevel(int level) const {
  if (level < 1 || level > static_cast<int>(Buff.size())) return std::nullopt;
  return Buff[level - 1];
}

void to_json(nlohmann::json& j, const AbilityCardInfo& a) { json_read::Write(j, a, kAbilityCardFields); }
void from_json(const nlohmann::json& j, AbilityCardInfo& a) { json_read::Read(j, a, kAbilityCardFields); }

// --- Loadout ---

namespace {
// The six slots as a list: a null entry is a free slot, entries past the sixth are ignored, and a
// shorter list leaves the rest free.
struct SlotList {
  using Slots = std::array<std::string, Loadout::kSlots>;
  // Fills a local array and moves it out at the end, so a bad entry throws without leaving the
  // target half changed. A list of "a" and null puts a in the first slot and leaves the other five
  // free.
  void Read(const nlohmann::json& j, Slots& out, const json_read::Check&) const {
    if (!j.is_array()) throw json_read::FieldError("", "must be a list" + json_read::detail::Found(j));
    Slots slots{};
    for (std::size_t i = 0; i < j.size() && i < slots.size(); ++i) {
      try {
        if (!j[i].is_null()) json_read::Value<std::string>::Read(j[i], slots[i], {});
      } catch (const json_read::FieldError& e) {
        // Adds the position to the error, so a bad third entry is reported under [2].
        throw e.Within("[" + std::to_string(i) + "]");
      }
    }
    out = std::move(slots);
  }
  // Free slots go out as empty strings, not as null.
  nlohmann::json Write(const Slots& slots) const { return slots; }
};

constexpr auto kLoadoutFields = std::tuple{Field{"Abilities", &Loadout::Abilities, SlotList{}}};
}  // namespace

void to_json(nlohmann::json& j, const Loadout& l) { json_read::Write(j, l, kLoadoutFields); }

void from_json(const nlohmann::json& j, Loadout& l) {
  // A fresh loadout: without "Abilities" every slot is free.
  Loadout out;
  json_read::Read(j, out, kLoadoutFields);
  // Reached only after a full read, so a throw leaves the caller's loadout as it was.
  l = std::move(out);
}

// --- Inventory ---

namespace {
// ItemId and InstanceId return references, so without an instance they need a string that outlives
// the call.
const std::string kEmpty;
}

// Without a GameManager the card list is empty and the rarity stays Common; without a loadout the
// card counts as not equipped.
Inventory::Inventory(BackendInventoryItem itemData)
    : Inventory(std::move(itemData),
                GameManager::Instance ? GameManager::Instance->AllCards : std::vector<CardInfo>{},
                GameManager::Instance && GameManager::Instance->Me.MyLoadout ? &*GameManager::Instance->Me.MyLoadout
                                                                              : nullptr) {}

Inventory::Inventory(BackendInventoryItem itemData, const std::vector<CardInfo>& allCards, const Loadout* loadout)
    : ItemData(std::move(itemData)) {
  // A record without an owned instance keeps the defaults: no name, no copies, level 1, slot 0.
  if (!ItemData.InventoryInstance) return;
  const engine::ItemInstance& inst = *ItemData.InventoryInstance;
  Name = inst.DisplayName;
  CardsNo = inst.RemainingUses.value_or(0);

  // An item id that matches no card leaves Rarity at Common.
  for (const CardInfo& c : allCards) {
    if (c.CardId == inst.ItemId) {
      Rarity = c.Data.Rarity;
      break;
    }
  }

  Level = 1;
  if (inst.CustomData) {
    if (auto it = inst.CustomData->find("Level"); it != inst.CustomData->end()) {
      auto parsed = ParseInt(it->second);
      if (parsed && *parsed >= 1) {
        Level = *parsed;
      } else {
        // A level the battle could not index counts as level 1 rather than breaking the card.
        engine::log::Warning("Card " + inst.ItemInstanceId + " has an invalid Level \"" + it->second +
                             "\"; using level 1");
      }
    }
  }

  index = 0;
  if (loadout) {
    for (int i = 0; i < Loadout::kSlots; ++i) {
      // Free slots are empty strings; the first test keeps a card with an empty instance id from
      // matching one of them.
      if (!loadout->Abilities[i].empty() && loadout->Abilities[i] == inst.ItemInstanceId) {
        // Slots count from 1, so a match at entry 2 gives 3, and 0 remains for a card that is not
        // equipped.
        index = i + 1;
        break;
      }
    }
  }
}

const std::string& Inventory::ItemId() const {
  return ItemData.InventoryInstance ? ItemData.InventoryInstance->ItemId : kEmpty;
}

const std::string& Inventory::InstanceId() const {
  return ItemData.InventoryInstance ? ItemData.InventoryInstance->ItemInstanceId : kEmpty;
}

// --- CardLevel and the upgrade tables ---

namespace {
constexpr auto kCardLevelFields = std::tuple{
    Field{"Level", &CardLevel::Level}.In(1, 1000),
    Field{"FragmentCost", &CardLevel::FragmentCost}.In(0, 1e9),
    Field{"DuplicateCost", &CardLevel::DuplicateCost}.In(0, 1e9),
    Field{"GoldCost", &CardLevel::GoldCost}.In(0, 1e9),
};
}  // namespace

void to_json(nlohmann::json& j, const CardLevel& c) { json_read::Write(j, c, kCardLevelFields); }
void from_json(const nlohmann::json& j, CardLevel& c) { json_read::Read(j, c, kCardLevelFields); }

// Common leaves the switch by its break, and a number outside the enumeration also ends at the
// common table.
const std::vector<CardLevel>& UpgradeTables::For(CardType rarity) const {
  switch (rarity) {
    case CardType::Rare: return RareCardUpgrades;
    case CardType::Epic: return EpicCardUpgrades;
    case CardType::Legendary: return LegendaryCardUpgrades;
    case CardType::Common: break;
  }
  return CommonCardUpgrades;
}

// Reuses the const lookup. Casting const away is allowed because this overload is called on a
// non-const object, whose tables are not const either.
std::vector<CardLevel>& UpgradeTables::For(CardType rarity) {
  return const_cast<std::vector<CardLevel>&>(static_cast<const UpgradeTables&>(*this).For(rarity));
}

// The pointer leads into the table itself, so it must not be kept across a change to that vector.
const CardLevel* UpgradeTables::Row(CardType rarity, int level) const {
  const auto& table = For(rarity);
  if (level < 1 || level > static_cast<int>(table.size())) return nullptr;
  return &table[level - 1];
}

// With a table of ten rows, a level 9 card pays the row at index 8, and a level 10 card is
// refused. A duplicate cost of 5 needs six copies, since 6 - 1 = 5; a cost of 0 skips that test,
// even for a card with no copies.
bool CanUpgrade(const Inventory& card, const UpgradeTables& tables, int softCurrency, int fragmentsOwned) {
  if (card.Level >= tables.MaxLevel(card.Rarity)) return false;
  const CardLevel* row = tables.Row(card.Rarity, card.Level);
  // Level is a public field, so a value below 1 can pass the test above; Row then returns nullptr.
  if (!row) return false;
  if (softCurrency < row->GoldCost) return false;
  if (fragmentsOwned < row->FragmentCost) return false;
  // One copy always stays with the player.
  if (row->DuplicateCost > 0 && card.CardsNo - 1 < row->DuplicateCost) return false;
  return true;
}

int FragmentsOwned(const std::vector<BackendInventoryItem>& fragments, CardType rarity) {
  int owned = 0;
  for (const auto& f : fragments) {
    if (!f.CatalogueItem || !f.InventoryInstance) continue;
    auto data = ParseFlatObject(f.CatalogueItem->CustomData);
    auto it = data.find("Rarity");
    if (it == data.end()) continue;
    // An empty optional never equals a number, so an item whose Rarity does not parse is passed
    // over.
    if (ParseInt(it->second) == static_cast<int>(rarity)) owned = f.InventoryInstance->RemainingUses.value_or(0);
  }
  return owned;
}

// --- BoxData ---

std::chrono::hours BoxData::UnlockDuration(BoxType type) { return std::chrono::hours(3 * static_cast<int>(type) + 3); }

BoxData::BoxData(BackendInventoryItem itemData) : BoxData(std::move(itemData), UtcNow()) {}

// The state is settled in steps: Empty without a catalog entry or instance, OnSlot without a
// usable UnlockDate, and otherwise Ready or Indelivery by the time left at now.
BoxData::BoxData(BackendInventoryItem itemData, UtcTime now) : ItemData(std::move(itemData)) {
  if (!ItemData.CatalogueItem || !ItemData.InventoryInstance) {
    currentState = BoxState::Empty;
    return;
  }
  const auto& inst = *ItemData.InventoryInstance;
  const auto data = ParseFlatObject(ItemData.CatalogueItem->CustomData);
  // A missing or invalid Rarity leaves the chest Silver, which also decides its unlock time.
  if (auto it = data.find("Rarity"); it != data.end()) {
    if (auto t = ParseInt(it->second); t && BoxTypeFromInt(*t)) {
      boxType = *BoxTypeFromInt(*t);
    } else {
      engine::log::Warning("Chest " + inst.ItemId + " has an invalid Rarity \"" + it->second + "\"");
    }
  }
  // A missing or unreadable Arena leaves boxRank at 0, without a warning.
  if (auto it = data.find("Arena"); it != data.end()) {
    if (auto a = ParseInt(it->second)) boxRank = *a;
  }

  currentState = BoxState::OnSlot;
  if (!inst.CustomData) return;
  auto it = inst.CustomData->find("UnlockDate");
  if (it == inst.CustomData->end()) return;
  auto seconds = ParseInt(it->second);
  if (!seconds) {
    engine::log::Warning("Chest " + inst.ItemInstanceId + " has an invalid UnlockDate \"" + it->second +
                         "\"; it waits in its slot");
    return;
  }
  // The stored seconds mark the start of the countdown, not its end.
  startTime = UtcTime(std::chrono::seconds(*seconds));
  // UnlockTime reads boxType and startTime, so both must be set by now. A Gold chest takes 3 * 1 +
  // 3 = 6 hours: started 5 hours ago it is Indelivery, and at exactly 6 hours it is Ready.
  currentState = (UnlockTime() - now) <= std::chrono::seconds(0) ? BoxState::Ready : BoxState::Indelivery;
}

}  // namespace ironrace
