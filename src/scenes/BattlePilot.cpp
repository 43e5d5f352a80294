#include "scenes/BattlePilot.h"

#include <limits>

#include "battle/LevelManager.h"
#include "enemies/EnemiesManager.h"
#include "enemies/Enemy.h"
#include "hud/UIManager.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

Enemy* BattlePilot::NearestEnemy(const engine::Vec3& from, float reach) {
  auto* manager = EnemiesManager::Instance();
  if (!manager) return nullptr;
  Enemy* best = nullptr;
  float bestSq = reach * reach;
  for (Enemy* e : manager->enemies) {
    if (!e || e->IsDestroyed() || e->IsDead() || !e->object().activeInHierarchy()) continue;
    const float d = engine::math::SqrMagnitude(e->object().position() - from);
    if (d <= bestSq) {
      bestSq = d;
      best = e;
    }
  }
  return best;
}

void BattlePilot::Start() {
  auto* lm = LevelManager::Instance();
  if (!tank && lm) tank = lm->PlayerTank;
  if (!ui) ui = UIManager::Instance();
}

void BattlePilot::Release() {
  if (!tank) return;
  tank->Attack(false);
  if (charging_) tank->ChargedAttack();
  charging_ = false;
  if (ui) ui->Joystick.direction = engine::Vec2{0};
}

void BattlePilot::Update() {
  auto* lm = LevelManager::Instance();
  if (!tank || !lm || !lm->IsStarted()) {
    Release();
    return;
  }
  const float dt = engine::DeltaTime();
  Enemy* target = NearestEnemy(tank->object().position(), tuning.engageDistance);
  const engine::Vec2 stick = target ? tank->StickToward(target->object().position()) : engine::Vec2{0};
  if (ui)
    ui->Joystick.direction = stick;
  else
    tank->ApplyMachineGun(stick);
  tank->Attack(target != nullptr);

  sinceCharge_ += dt;
  if (charging_) {
    held_ += dt;
    if (held_ >= tuning.chargeHold) {
      tank->ChargedAttack();
      charging_ = false;
      sinceCharge_ = 0;
      ++chargedShots;
    }
  } else if (target && sinceCharge_ >= tuning.chargeEvery && tank->IsMoving()) {
    tank->StartChargedAttack();
    charging_ = true;
    held_ = 0;
  }
}

}  // namespace ironrace
