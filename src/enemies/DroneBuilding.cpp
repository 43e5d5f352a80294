/*
 * Runs a release cycle on one timer used in two directions. TankInArea, called from the sensor,
 * counts currentTimer down from RespawnTime and at zero sets GenerateDrone; Update then counts the
 * same timer up to swing the door, release one drone and reset. Start fills the pool from which
 * releases draw first. Update advances the cycle only in the Active state.
 */
#include "enemies/DroneBuilding.h"

#include <algorithm>
#include <cmath>

#include "audio/GameSFXManager.h"
#include "battle/core/TankTarget.h"
#include "effects/EffectManager.h"
#include "enemies/DroneEnemy.h"
#include "enemies/EnemiesManager.h"
#include "platform/render/particles.h"

namespace ironrace {

void DroneBuilding::Start() {
  currentTimer = RespawnTime;
  Enemy::Start();
  if (!Drone) return;
  pool.reserve(static_cast<std::size_t>(std::max(PoolSize, 0)));
  for (int i = 0; i < PoolSize; ++i) {
    engine::SceneObject* obj = engine().Instantiate(Drone, object().position(), object().rotation());
    auto* drone = obj->GetComponent<DroneEnemy>();
    if (!drone) {
      engine().Destroy(obj);
      break;
    }
    // Must be set before the drone's Start runs, because Start reads it to decide whether to park.
    drone->pooled = true;
    // Built after the scene sized its particle buffers: size this drone's (its blast's too) now.
    engine::ParticleSystem::ReserveIn(*obj);
    // A blast on the drone's own object cannot be detached from it, so it stays there and no
    // offset is kept.
    if (drone->explosion && &drone->explosion->object() != obj) {
      // The blast outlives the drone's flight: it stays in the scene, moved to each death.
      drone->explosionOffset = drone->explosion->object().position() - obj->position();
      drone->explosion->object().SetParent(nullptr, true);
    }
    pool.push_back(drone);
  }
}

void DroneBuilding::TankInArea() {
  // A standing tank neither raises the warning nor counts. The timer is not reset when the tank
  // leaves: with RespawnTime 3, one second of driving inside leaves two for the next visit.
  if (!opponentTank || !opponentTank->IsMoving()) return;
  if (HealthUI) HealthUI->ShowWarning();
  // During a cycle Update counts this timer up, so the countdown must stay out of it.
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
  // The sine takes the door from 0 to -90 degrees at pi/2 and back to 0 at pi; at the release it
  // stands at about -78.
  if (Door) Door->SetLocalEulerAngles({std::sin(currentTimer) * -90.0f, 0, 0});
  if (currentTimer > kReleaseAt && !once) {
    // Set before the template check, so a cycle without a template also runs on to its end and
    // resets.
    once = true;
    if (!Drone) return;
    DroneEnemy* drone = nullptr;
    for (DroneEnemy* d : pool)
      if (d && d->parked()) {
        drone = d;
        drone->Launch(object().position(), object().rotation(), opponentTank);
        break;
      }
    if (!drone) {
      engine::SceneObject* obj = engine().Instantiate(Drone, object().position(), object().rotation());
      drone = obj->GetComponent<DroneEnemy>();
      if (drone) drone->Attack(opponentTank);
    }
    if (drone)
      if (auto* manager = EnemiesManager::Instance()) manager->AddEnemy(drone);
    ++dronesReleased;
  } else if (currentTimer > kCycleEnd) {
    GenerateDrone = false;
    once = false;
    currentTimer = RespawnTime;
  }
}

void DroneBuilding::Die() {
  if (currentState == State::Dead) return;
  // The state changes before anything is paid, so a repeated call gives no second orb.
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
