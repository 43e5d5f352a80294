/*
 * Each frame applies a small turn about the world's up axis, however the object is tilted.
 */
#include "effects/Rotator.h"

#include "platform/core/engine.h"

namespace ironrace {

void Rotator::Update() {
  object().SetRotation(engine::math::AngleAxis(RotationSpeed * engine::DeltaTime(), engine::math::kUp) *
                       object().rotation());
}

}  // namespace ironrace
