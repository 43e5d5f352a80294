/*
 * Play arms the kick, and Update moves the object along a half sine away from originalPos, then
 * puts it back and disarms.
 */
#include "effects/RepoundEffect.h"

#include <cmath>

#include "platform/render/particles.h"

namespace ironrace {

namespace {
constexpr float kKick = 0.25f;      // units
constexpr float kPhaseRate = 10.0f;  // the kick is sin over [0, pi] at this rate: pi/10 s
}  // namespace

void RepoundEffect::Start() {
  // When Play came first, a later Start must not read the pose again, since the kick may already
  // have displaced the object.
  if (!rest_known_) {
    originalPos = object().localPosition();
    rest_known_ = true;
  }
}

void RepoundEffect::Play() {
  if (!rest_known_) Start();
  start = true;
  for (auto* p : particles)
    if (p) p->Play();
  timer = 0;
  object().SetLocalPosition(originalPos);
}

void RepoundEffect::Update() {
  if (!start) return;
  timer += kPhaseRate * engine::DeltaTime();
  if (timer >= engine::math::kPi) {
    // Sets the rest pose exactly, since the last frame seldom lands on a sine of zero.
    object().SetLocalPosition(originalPos);
    start = false;
    return;
  }
  object().SetLocalPosition(originalPos - engine::Vec3(0, 0, 1) * (std::sin(timer) * kKick));
}

}  // namespace ironrace
