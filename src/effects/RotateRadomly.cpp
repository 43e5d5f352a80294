/*
 * Start launches Spin, which steps the objects by the same angle each frame until the first one,
 * read by Angle, comes near target, then pauses and draws a new target. StopRotating only clears
 * the flag and stores the callback; Spin ends itself.
 */
#include "effects/RotateRadomly.h"

#include <algorithm>
#include <cmath>

namespace ironrace {

void RotateRadomly::Start() {
  IsRotating = true;
  StartRoutine(Spin());
}

void RotateRadomly::StopRotating(std::function<void()> onStopped) {
  IsRotating = false;
  action = std::move(onStopped);
}

void RotateRadomly::Update() {
  if (Finger) Finger->SetRotation(engine::math::Identity());
}

float RotateRadomly::Angle() const {
  return ObjectsToRotate.empty() || !ObjectsToRotate[0] ? kRest : ObjectsToRotate[0]->localEulerAngles().z;
}

engine::Routine RotateRadomly::Spin() {
  for (;;) {
    // Checked on each pass, so a stopping wheel may end while merely crossing 45 on its way to an
    // older target. With no first object Angle returns 45, and the callback still comes.
    if (!IsRotating && std::fabs(engine::math::DeltaAngle(Angle(), kRest)) <= kArrive) {
      if (!ObjectsToRotate.empty() && ObjectsToRotate[0]) ObjectsToRotate[0]->SetLocalEulerAngles({0, 0, kRest});
      // Moved out first, so the callback may store a new action while it runs.
      if (auto done = std::move(action)) done();
      co_return;
    }
    const float d = engine::math::DeltaAngle(Angle(), target);
    if (std::fabs(d) <= kArrive) {
      co_await engine::WaitRealSeconds(engine::Rng().Range(0.1f, 0.8f));
      target = IsRotating ? static_cast<float>(engine::Rng().Range(0, 360)) : kRest;
      continue;
    }
    // Limited to the remaining angle d, so a step does not overshoot; at 60 frames per second it
    // is at most 3 degrees.
    const float step = std::clamp(d, -kSpeed * engine().time().unscaledDeltaTime, kSpeed * engine().time().unscaledDeltaTime);
    for (auto* o : ObjectsToRotate)
      if (o) {
        const engine::Vec3 e = o->localEulerAngles();
        o->SetLocalEulerAngles({e.x, e.y, e.z + step});
      }
    co_await engine::NextFrame();
  }
}

}  // namespace ironrace
