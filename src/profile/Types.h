// Enumerations shared by the battle, the profile and the screens. Their numbers are what the peers
// exchange and what the backend stores, so they never change.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ironrace {

enum class GameModes : int { Multi = 0, FakeMulti = 1, Training = 2, Friends = 3 };

// Index into LevelManager::PowerUps; a card's catalog id is the kind's name.
enum class PowerUpTypes : int {
  AirStrike = 0,
  Decoy = 1,
  EMP = 2,
  Napalm = 3,
  Heal = 4,
  SmokeScreen = 5,
  Armor = 6,
  SlowDownOther = 7,
  SuperAttack = 8,
  Plasma = 9,
  Block = 10,
  Fire = 11,
  Speed = 12,
  Sniper = 13,
};
inline constexpr int kPowerUpTypeCount = 14;

enum class GameState : int { Paused = 0, CountDown = 1, Started = 2, Ended = 3 };

enum class BoxType : int { Silver = 0, Gold = 1, Epic = 2, Legendary = 3 };
enum class BoxState : int { Empty = 0, OnSlot = 1, Indelivery = 2, Ready = 3 };
enum class CardType : int { Common = 0, Rare = 1, Epic = 2, Legendary = 3 };
enum class AbilityType : int { Defense = 0, Offense = 1, Utility = 2 };

// Name <-> value. Parsing is exact and case-sensitive; an unknown name or number gives nullopt.
std::string_view ToString(PowerUpTypes t);
std::optional<PowerUpTypes> ParsePowerUpType(std::string_view name);
std::optional<PowerUpTypes> PowerUpTypeFromInt(int value);
const std::array<PowerUpTypes, kPowerUpTypeCount>& AllPowerUpTypes();

std::string_view ToString(GameModes m);
std::string_view ToString(GameState s);
std::string_view ToString(BoxType t);  // "Silver", "Gold", "Epic", "Legendary" (chest ids use these)
std::string_view ToString(BoxState s);
std::string_view ToString(CardType t);
std::string_view ToString(AbilityType t);
std::optional<BoxType> BoxTypeFromInt(int value);
std::optional<CardType> CardTypeFromInt(int value);
std::optional<AbilityType> AbilityTypeFromInt(int value);

}  // namespace ironrace
