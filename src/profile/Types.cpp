/*
 * Translates the shared enumerations to names, and checks numbers or names before turning them
 * into enumerators. Each name array is indexed by the enumerator's value, so its order must follow
 * the header. One bounds-checked lookup serves the ToString overloads, while the FromInt functions
 * test the range first, because a cast alone accepts numbers that match no enumerator.
 */
#include "profile/Types.h"

namespace ironrace {

namespace {
// Too few names still compile: the tail becomes empty views, so a kind without a name would print
// as nothing and an empty string would parse as that kind.
constexpr std::array<std::string_view, kPowerUpTypeCount> kPowerUpNames = {
    "AirStrike", "Decoy", "EMP",   "Napalm", "Heal", "SmokeScreen", "Armor",
    "SlowDownOther", "SuperAttack", "Plasma", "Block", "Fire", "Speed", "Sniper"};
constexpr std::array<std::string_view, 4> kBoxTypeNames = {"Silver", "Gold", "Epic", "Legendary"};
constexpr std::array<std::string_view, 4> kBoxStateNames = {"Empty", "OnSlot", "Indelivery", "Ready"};
constexpr std::array<std::string_view, 4> kCardTypeNames = {"Common", "Rare", "Epic", "Legendary"};
constexpr std::array<std::string_view, 3> kAbilityTypeNames = {"Defense", "Offense", "Utility"};
constexpr std::array<std::string_view, 4> kGameModeNames = {"Multi", "FakeMulti", "Training", "Friends"};
constexpr std::array<std::string_view, 4> kGameStateNames = {"Paused", "CountDown", "Started", "Ended"};

template <std::size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, int value) {
  // The views point at string literals and stay valid for the whole run. The out-of-range result
  // has a null data pointer, so it must not be used as a C string.
  return value >= 0 && value < static_cast<int>(N) ? names[value] : std::string_view{};
}
}  // namespace

std::string_view ToString(PowerUpTypes t) { return NameOf(kPowerUpNames, static_cast<int>(t)); }

std::optional<PowerUpTypes> ParsePowerUpType(std::string_view name) {
  for (int i = 0; i < kPowerUpTypeCount; ++i)
    if (kPowerUpNames[i] == name) return static_cast<PowerUpTypes>(i);
  return std::nullopt;
}

std::optional<PowerUpTypes> PowerUpTypeFromInt(int value) {
  if (value < 0 || value >= kPowerUpTypeCount) return std::nullopt;
  return static_cast<PowerUpTypes>(value);
}

const std::array<PowerUpTypes, kPowerUpTypeCount>& AllPowerUpTypes() {
  // Built once, on the first call, so the returned reference stays valid afterwards.
  static const auto all = [] {
    std::array<PowerUpTypes, kPowerUpTypeCount> a{};
    for (int i = 0; i < kPowerUpTypeCount; ++i) a[i] = static_cast<PowerUpTypes>(i);
    return a;
  }();
  return all;
}

std::string_view ToString(GameModes m) { return NameOf(kGameModeNames, static_cast<int>(m)); }
std::string_view ToString(GameState s) { return NameOf(kGameStateNames, static_cast<int>(s)); }
std::string_view ToString(BoxType t) { return NameOf(kBoxTypeNames, static_cast<int>(t)); }
std::string_view ToString(BoxState s) { return NameOf(kBoxStateNames, static_cast<int>(s)); }
std::string_view ToString(CardType t) { return NameOf(kCardTypeNames, static_cast<int>(t)); }
std::string_view ToString(AbilityType t) { return NameOf(kAbilityTypeNames, static_cast<int>(t)); }

std::optional<BoxType> BoxTypeFromInt(int v) {
  // The limit is the last enumerator, Legendary = 3, and has to grow with the enum; 4 gives
  // nullopt.
  if (v < 0 || v > 3) return std::nullopt;
  return static_cast<BoxType>(v);
}
std::optional<CardType> CardTypeFromInt(int v) {
  if (v < 0 || v > 3) return std::nullopt;
  return static_cast<CardType>(v);
}
std::optional<AbilityType> AbilityTypeFromInt(int v) {
  if (v < 0 || v > 2) return std::nullopt;
  return static_cast<AbilityType>(v);
}

}  // namespace ironrace
