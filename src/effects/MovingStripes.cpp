/*
 * Start draws the random values and stores the rest position; Update computes the position from
 * that rest and the clock, so errors do not add up.
 */
#include "effects/MovingStripes.h"

#include <cmath>

#include "platform/core/engine.h"

namespace ironrace {

void MovingStripes::Start() {
  auto& rng = engine::Rng();
  object().SetLocalScale({1, rng.Range(0.5f, 3.0f), 1});
  speed = rng.Range(1.0f, 2.0f);
  Distance = static_cast<float>(rng.Range(50, 200));
  StartPos = rng.Range(0.0f, 2 * engine::math::kPi);
  originalPos = object().localPosition();
}

void MovingStripes::Update() {
  const auto t = static_cast<float>(engine().time().time);
  // StartPos is added before the multiplication: at speed 2 an offset of pi/2 shifts the wave by
  // pi.
  object().SetLocalPosition(originalPos + engine::math::kUp * (std::cos((t + StartPos) * speed) * Distance));
}

}  // namespace ironrace
