#include "powerups/PowerUp.h"

#include "battle/core/Battle.h"
#include "profile/GameManager.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

void PowerUp::Start() {
  levelManager = Battle::Instance();
  manager = GameManager::Instance;
}

PlayerTank* PowerUp::Player() const {
  return levelManager ? dynamic_cast<PlayerTank*>(levelManager->PlayerTarget()) : nullptr;
}

}  // namespace ironrace
