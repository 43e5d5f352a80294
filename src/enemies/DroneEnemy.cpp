/*
 * A drone turns, flies and explodes, and a pooled one can then be flown again. Start sets health
 * and damage and parks a pooled drone; Attack, directly or through Launch, gives it a tank; Update
 * turns and moves it; contact or gunfire ends in Die. Die hands an unpooled drone to EnemyDeath
 * but deactivates a pooled one, which is the state parked() looks for.
 */
#include "enemies/DroneEnemy.h"

#include <algorithm>

#include "audio/GameSFXManager.h"
#include "battle/core/Battle.h"
#include "battle/core/EnemyPower.h"
#include "battle/core/TankTarget.h"
#include "platform/physics/physics.h"
#include "platform/render/particles.h"
#include "profile/GameManager.h"

namespace ironrace {

namespace {
// Seconds the detached explosion lives after the drone is gone.
constexpr float kExplosionLife = 10.0f;
}  // namespace

void DroneEnemy::Attack(TankTarget* tank) {
  attackNow = true;
  opponentTank = tank;
}

void DroneEnemy::Start() {
  Health = BaseHealth;
  // A multiplier of 1.2 gives health 60 and, from the default 100, damage 120. Launch does not
  // scale again, so reuse does not raise the damage further.
  if (const auto m = ArenaEnemyPowerMultiplier()) {
    Health *= static_cast<float>(*m);
    StartDamage *= static_cast<float>(*m);
  }
  startingRot = object().rotation();
  Enemy::Start();
  // A pooled drone has started in its building only to be ready: it parks until launched.
  if (pooled && !attackNow) object().SetActive(false);
  // A pooled drone's launch plays the clip.
  if (pooled) return;
  if (auto* sfx = GameSFXManager::Instance()) sfx->PlayClip("drone");
}

void DroneEnemy::Launch(const engine::Vec3& position, const engine::Quat& rotation, TankTarget* tank) {
  object().SetPositionAndRotation(position, rotation);
  startingRot = rotation;
  Health = maxHealth;
  rotTimer = 0;
  startedMoving = false;
  UIVisible = true;
  currentState = State::Active;
  Attack(tank);
  // Activated after the state, timer and tank are set, so the new flight does not begin with
  // values of the last one. Hits still do nothing until Update sets startedMoving.
  object().SetActive(true);
  if (auto* sfx = GameSFXManager::Instance()) sfx->PlayClip("drone");
}

void DroneEnemy::Update() {
  UpdateHealth();
  EnemyFrameStep();
  if (currentState != State::Active) return;
  if (!opponentTank || !attackNow) return;
  startedMoving = true;
  const float dt = engine::DeltaTime();
  engine::SceneObject& self = object();
  const float yaw = lookAt(self.position(), opponentTank->object().position());
  // The blend is capped at 1, so after the turn the drone keeps facing the tank's current
  // direction. At rotationSpeed 1 the turn takes one second, and only then does the flight begin.
  self.SetRotation(engine::math::Slerp(startingRot, engine::math::Euler(0, yaw, 0), std::min(rotTimer, 1.0f)));
  rotTimer += rotationSpeed * dt;
  if (rotTimer >= 1.0f) self.Translate(self.forward() * speed * dt);
}

void DroneEnemy::OnTriggerEnter(engine::Collider& other) {
  if (!opponentTank || Health <= 0 || currentState == State::Dead) return;
  if (IsPartOf(other.object(), opponentTank->object())) {
    if (auto* battle = Battle::Instance()) {
      battle->ShowRedEffect();
      battle->ApplyScreenShake();
    }
    opponentTank->AddForce(object().position());
    opponentTank->TakeHit(StartDamage);
  } else if (other.object().tag == "Decoy") {
    if (auto* decoy = other.object().GetComponentInParent<Damagable>()) decoy->TakeHit(StartDamage);
  } else {
    // Contact with anything else does not end the flight.
    return;
  }
  // A death by contact bypasses TakeHit, so it does not count in DronesDestroyed.
  Die();
}

void DroneEnemy::TakeHit(float amount) {
  if (!startedMoving || currentState == State::Dead) return;
  Health -= amount;
  GotHitEffect();
  if (Health <= 0) {
    if (GameManager::Instance) GameManager::Instance->Result.DronesDestroyed += 1;
    Die();
  }
}

void DroneEnemy::Die() {
  if (currentState == State::Dead) return;
  currentState = State::Dead;
  Explode();
  Play3DClip("explosion");
  RemoveFromManager();
  if (!pooled) {
    EnemyDeath();
    return;
  }
  // A pooled drone skips EnemyDeath, so it asks for its shake here and parks by deactivating
  // itself.
  if (auto* battle = Battle::Instance()) battle->ApplyMildShake();
  attackNow = false;
  object().SetActive(false);
}

void DroneEnemy::Explode() {
  Play3DClip("explosion");
  if (!explosion) return;
  engine::SceneObject& fx = explosion->object();
  // The building detached this blast, so it does not follow the drone and must be moved to the
  // place of death before it plays.
  if (pooled && &fx != &object()) fx.SetPosition(object().position() + explosionOffset);
  explosion->Play();
  if (&fx == &object() || pooled) return;
  // An unpooled drone's blast is detached so that it can outlive the drone; its object is then
  // destroyed after kExplosionLife.
  fx.SetParent(nullptr, true);
  engine().Destroy(&fx, kExplosionLife);
}

}  // namespace ironrace
