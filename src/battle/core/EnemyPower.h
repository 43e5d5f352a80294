// How strong the roadside enemies are for the local player: the EnemyPowerMultiplier of the arena rank
// the player stands in.
#pragma once

#include <optional>

namespace ironrace {

// The multiplier of the local player's arena rank, or none when the battle runs without a backend (a
// battle scene started on its own) or the rank table has no such rank. Callers then keep their scene's
// values.
std::optional<int> ArenaEnemyPowerMultiplier();

}  // namespace ironrace
