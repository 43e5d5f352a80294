#include "enemies/DroneBuilding.h"

#include <cmath>

#include "audio/GameSFXManager.h"
#include "battle/core/TankTarget.h"
#include "effects/EffectManager.h"
#include "enemies/DroneEnemy.h"
#include "enemies/EnemiesManager.h"

namespace ironrace {

void DroneBuilding::Start() {
  currentTimer = RespawnTime;
  Enemy::Start();
}

void DroneBuilding::TankInArea() {
  if (!opponentTank || !opponentTank->IsMoving()) return;
  if (HealthUI) HealthUI->ShowWarning();
  if (GenerateDrone) return;
  currentTimer -= engine::DeltaTime();
  if (currentTimer <= 0) GenerateDrone = true;
}

void DroneBuilding::TankOut() {
  if (HealthUI) HealthUI->HideWarning();
}

void DroneBuilding::Update() {
  EnemyFrameStep();
  if (currentState != State::Active) return;
  UpdateHealth();
  if (!GenerateDrone) return;
  currentTimer += engine::DeltaTime();
  if (Door) Door->SetLocalEulerAngles({std::sin(currentTimer) * -90.0f, 0, 0});
  if (currentTimer > kReleaseAt && !once) {
    once = true;
    if (!Drone) return;
    engine::SceneObject* obj = engine().Instantiate(Drone, object().position(), object().rotation());
    if (auto* drone = obj->GetComponent<DroneEnemy>()) {
      drone->attackNow = true;
      drone->opponentTank = opponentTank;
      if (auto* manager = EnemiesManager::Instance()) manager->AddEnemy(drone);
    }
    ++dronesReleased;
  } else if (currentTimer > kCycleEnd) {
    GenerateDrone = false;
    once = false;
    currentTimer = RespawnTime;
  }
}

void DroneBuilding::Die() {
  if (currentState == State::Dead) return;
  currentState = State::Dead;
  const engine::Vec3 at = object().position();
  if (auto* manager = EnemiesManager::Instance()) manager->RemoveEnemy(this);
  if (auto* fx = EffectManager::Instance()) {
    fx->GunExploded(at);
    fx->ShowEnergy(at, Energy);
  }
  if (auto* sfx = GameSFXManager::Instance()) sfx->Play3DClip("explosion", at);
  EnemyDeath();
}

}  // namespace ironrace
