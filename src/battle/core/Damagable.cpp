/*
 * Applies hits at once or over time and shows them as a red, shrinking flash. The timed form only
 * stores a rate and a duration; DamagableStep pays it out through the plain TakeHit frame by
 * frame, so overrides of that one also see the slices. The flash is a sine over 0..pi, from the
 * original look to red and back.
 */
#include "battle/core/Damagable.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/render/renderer.h"

namespace ironrace {

namespace {
constexpr float kFlashRate = engine::math::kPi * 5;  // phase per second: one flash of pi lasts 0.2 s
constexpr float kFlashShrink = 0.02f;
}  // namespace

void Damagable::Awake() {
  OriginalScale = object().localScale();
  CollectRenderers();
}

// Call it when no flash is running: the colours found now become the ones restored later.
void Damagable::CollectRenderers() {
  AllMaterials = object().GetComponentsInChildren<engine::MeshRenderer>(true);
  if (HitEffect && !AllMaterials.empty()) orginalColor = AllMaterials.front()->material().color;
  originalColors_.clear();
  for (auto* r : AllMaterials) originalColors_.push_back(r->material().color);
}

void Damagable::RestoreColors() {
  for (std::size_t i = 0; i < AllMaterials.size() && i < originalColors_.size(); ++i)
    if (AllMaterials[i]) AllMaterials[i]->material().color = originalColors_[i];
}

void Damagable::TakeHit(float amount) {
  Health -= amount;
  GotHitEffect();
  if (Health <= 0) Die();
}

void Damagable::TakeHit(float amount, float time) {
  // Written this way round so that NaN also takes the immediate path.
  if (!(time > 0)) {
    TakeHit(amount);
    return;
  }
  damage = amount / time;
  timer = time;
}

void Damagable::GotHitEffect() {
  if (AllMaterials.empty()) return;
  hitEffectActive = true;
  hitTimer = 0;
}

void Damagable::DamagableStep() {
  const float dt = engine::DeltaTime();
  if (timer > 0) {
    // The last tick takes only what is left, so the total is exactly what was asked for.
    const float slice = std::min(dt, timer);
    timer -= dt;
    if (timer < 0) timer = 0;
    // Asking for 10 over 0.05 s gives 200 per second; frames of 0.02 s then deal 4, 4 and 2.
    TakeHit(slice * damage);
  }
  if (!hitEffectActive || !HitEffect) return;
  hitTimer += dt * kFlashRate;
  if (hitTimer > engine::math::kPi) {
    hitEffectActive = false;
    hitTimer = 0;
    RestoreColors();
    object().SetLocalScale(OriginalScale);
    return;
  }
  const float s = std::sin(hitTimer);
  for (std::size_t i = 0; i < AllMaterials.size() && i < originalColors_.size(); ++i)
    AllMaterials[i]->material().color = engine::math::Lerp(originalColors_[i], engine::Color::Red(), s);
  object().SetLocalScale(OriginalScale * (1 - kFlashShrink * s));
}

}  // namespace ironrace
