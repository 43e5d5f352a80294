/*
 * Lays a mine ahead of a tank and checks the distance to it in Update. Set arms it, Update calls
 * Explode within TriggerOffset, and explosion, death and the AI timer end in Destroy, which runs
 * the callback and hides the object.
 */
#include "powerups/ProxyMine.h"

#include "effects/EffectManager.h"
#include "tanks/Tank.h"

namespace ironrace {

namespace {
constexpr float kAIMinSeconds = 1, kAIMaxSeconds = 10;
}  // namespace

void ProxyMine::Awake() {
  Enemy::Awake();
  RegisterCall("Destroy", [this] { Destroy(); });
}

void ProxyMine::Set(Tank* tank) {
  target = tank;
  if (target) object().SetPosition(target->GetPositionInfront(static_cast<float>(InitOffset)));
  // Takes the current Health as the full value, so callers set Health before calling Set.
  maxHealth = Health;
  object().SetActive(true);
  currentState = State::Active;
  active = true;
  if (IsAI) Schedule("Destroy", engine::Rng().Range(kAIMinSeconds, kAIMaxSeconds));
}

void ProxyMine::Set(Tank* tank, std::function<void()> destroyed) {
  Set(tank);
  onDestroyed = std::move(destroyed);
}

void ProxyMine::Update() {
  if (!IsAI && HealthUI) {
    UpdateHealth();
    EnemyFrameStep();
  }
  if (active && target &&
      engine::math::Distance(target->object().position(), object().position()) < static_cast<float>(TriggerOffset))
    Explode();
}

void ProxyMine::Explode() {
  const engine::Vec3 here = object().position();
  if (auto* fx = EffectManager::Instance()) fx->GunExploded(here);
  // Kept before Destroy, whose callback could change target.
  Tank* hit = target;
  Destroy();
  if (hit) hit->AddForce(here);
}

void ProxyMine::Destroy() {
  // A mine already gone (shot, or exploded before its AI timer ran out) goes only once.
  if (!active) return;
  // Cleared before the callback runs, so a callback that calls Destroy again returns at once.
  active = false;
  auto done = onDestroyed;
  if (done) done();
  object().SetActive(false);
  if (HealthUI) {
    engine().Destroy(&HealthUI->object());
    HealthUI = nullptr;
  }
}

void ProxyMine::Die() {
  if (active) Destroy();
}

}  // namespace ironrace
