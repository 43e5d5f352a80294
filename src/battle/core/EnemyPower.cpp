/*
 * Looks up the player's rank in the arena table by index, returning none without a session or
 * backend, or for an index outside the table.
 */
#include "battle/core/EnemyPower.h"

#include "profile/GameManager.h"
#include "profile/Player.h"

namespace ironrace {

std::optional<int> ArenaEnemyPowerMultiplier() {
  auto* game = GameManager::Instance;
  if (!game || !game->Backend()) return std::nullopt;
  const auto& ranks = ArenaRankTable::Get();
  const int index = game->Me.RankIndex;
  if (index < 0 || index >= static_cast<int>(ranks.size())) return std::nullopt;
  return ranks[static_cast<std::size_t>(index)].EnemyPowerMultiplier;
}

}  // namespace ironrace
