#include "powerups/PowerUp.h"

#include "battle/LevelManager.h"
#include "profile/GameManager.h"

namespace ironrace {

void PowerUp::Start() {
  levelManager = LevelManager::Instance();
  manager = GameManager::Instance;
}

PlayerTank* PowerUp::Player() const { return levelManager ? levelManager->PlayerTank : nullptr; }

}  // namespace ironrace
