// The collection records: catalog cards, owned cards, the loadout, equipped power-ups, upgrade rows and
// chest slots, with the rules that belong to them.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "profile/BackendRecords.h"
#include "profile/Clock.h"
#include "profile/Types.h"

namespace ironrace {

// A card's catalog custom data (JSON; keys are the field names, enumerations as numbers).
struct AbilityCardInfo {
  CardType Rarity = CardType::Common;
  ironrace::AbilityType AbilityType = ironrace::AbilityType::Defense;
  int ReloadTime = 0;        // carried, unused
  int Energy = 0;            // energy a button needs to fire the card
  std::vector<float> Buff;   // entry Level - 1 applies at that level; unit depends on the kind

  // The buff at a card level (1-based), nullopt when the list has no entry for it.
  std::optional<float> BuffAtLevel(int level) const;
};
void to_json(nlohmann::json& j, const AbilityCardInfo& a);
// Throws nlohmann::json::exception on a wrong type or an enumeration number out of range.
void from_json(const nlohmann::json& j, AbilityCardInfo& a);

struct CardInfo {
  std::string CardId;        // catalog id: a PowerUpTypes name, or "SC" / "HC"
  std::string DisplayName;
  std::string Description;   // may hold "[Buff]"
  std::string Sprite;        // resource path: "Sprites/" + CardId
  bool IsSecondaryWeapon = false;
  AbilityCardInfo Data;
};

// Six loadout slots; entry i is the inventory instance id in slot i + 1, empty when the slot is free.
struct Loadout {
  static constexpr int kSlots = 6;
  std::array<std::string, kSlots> Abilities{};
  Loadout() = default;
  explicit Loadout(std::array<std::string, kSlots> abilities) : Abilities(std::move(abilities)) {}
};
// {"Abilities": [...]}; null entries read as empty; fewer than six entries leave the rest empty.
void to_json(nlohmann::json& j, const Loadout& l);
void from_json(const nlohmann::json& j, Loadout& l);

// One owned card.
class Inventory {
 public:
  Inventory() = default;
  // Finds its card, level and slot in GameManager::Instance (its AllCards and Me's loadout).
  explicit Inventory(BackendInventoryItem itemData);
  // The same against explicit data (no loadout: slot 0).
  Inventory(BackendInventoryItem itemData, const std::vector<CardInfo>& allCards, const Loadout* loadout);

  void IncrementCards(int count) { CardsNo += count; }
  int Index() const { return index; }
  void SetIndex(int value) { index = value; }
  // The item id of the owned instance (a PowerUpTypes name for ability cards).
  const std::string& ItemId() const;
  const std::string& InstanceId() const;

  std::string Name;          // display name of the owned instance
  int CardsNo = 0;           // copies owned
  int Level = 1;
  CardType Rarity = CardType::Common;
  int index = 0;             // loadout slot 1..6, 0 when not equipped
  BackendInventoryItem ItemData;
};

struct EquipedPowerUp {
  PowerUpTypes Type = PowerUpTypes::AirStrike;
  int Level = 1;
  CardInfo Info;
  EquipedPowerUp() = default;
  EquipedPowerUp(PowerUpTypes type, int level, CardInfo info) : Type(type), Level(level), Info(std::move(info)) {}
};

// One row of an upgrade table: the cost of going from a level to the next.
struct CardLevel {
  int Level = 0;         // carried; the lookup goes by position
  int FragmentCost = 0;  // fragments of the card's rarity
  int DuplicateCost = 0; // card copies
  int GoldCost = 0;      // soft currency
};
void to_json(nlohmann::json& j, const CardLevel& c);
void from_json(const nlohmann::json& j, CardLevel& c);

// The four upgrade tables, one per rarity (title data "CommonUpgrades" ... "LegendaryUpgrades").
struct UpgradeTables {
  std::vector<CardLevel> CommonCardUpgrades;
  std::vector<CardLevel> RareCardUpgrades;
  std::vector<CardLevel> EpicCardUpgrades;
  std::vector<CardLevel> LegendaryCardUpgrades;

  const std::vector<CardLevel>& For(CardType rarity) const;
  std::vector<CardLevel>& For(CardType rarity);
  // Row level - 1 of the rarity's table; nullptr when the table has no such row.
  const CardLevel* Row(CardType rarity, int level) const;
  // The highest level a card of this rarity reaches: the row of the top level is the table's last, and
  // no upgrade is offered from it.
  int MaxLevel(CardType rarity) const { return static_cast<int>(For(rarity).size()); }
};

// Whether the card screen offers the upgrade: below the top level, enough soft currency, enough
// fragments of the card's rarity, and spare copies beyond the one that always stays.
bool CanUpgrade(const Inventory& card, const UpgradeTables& tables, int softCurrency, int fragmentsOwned);

// The fragments owned of a rarity (0 without a fragment item of that rarity).
int FragmentsOwned(const std::vector<BackendInventoryItem>& fragments, CardType rarity);


// One chest slot.
class BoxData {
 public:
  BoxData() = default;  // an empty slot
  // Derives type, arena, start time and state from the chest item at the current UTC time.
  explicit BoxData(BackendInventoryItem itemData);
  BoxData(BackendInventoryItem itemData, UtcTime now);

  // (3 x type + 3) hours: Silver 3, Gold 6, Epic 9, Legendary 12.
  static std::chrono::hours UnlockDuration(BoxType type);
  UtcTime UnlockTime() const { return startTime + UnlockDuration(boxType); }

  BoxState currentState = BoxState::Empty;
  BoxType boxType = BoxType::Silver;
  int boxRank = 0;           // arena of the chest
  UtcTime startTime{};       // when the unlock countdown started
  BackendInventoryItem ItemData;
};

// Declared for the chest tables; chest contents come from the backend.
struct CardsProbability {
  float Value = 0;
  ironrace::CardType CardType = ironrace::CardType::Common;
  int MaxNumber = 0;
};
struct BoxCardProbability {
  ironrace::BoxType BoxType = ironrace::BoxType::Silver;
  std::vector<CardsProbability> cardsProbabilities;
};

}  // namespace ironrace
