/*
 * Multiplies a small turn onto the local rotation each frame, scaled by frame time.
 */
#include "weapons/Lazer.h"

namespace ironrace {

void Lazer::Update() {
  auto& o = object();
  o.SetLocalRotation(o.localRotation() * engine::math::AngleAxis(DegreesPerSecond * engine::DeltaTime(), engine::math::kForward));
}

}  // namespace ironrace
