/*
 * Sets the height of the child cubes from one shared timer that runs at twice real time, so the
 * rise lasts about 0.79 s.
 */
#include "effects/CubesEffect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace ironrace {

void CubesEffect::Update() {
  const float dt = engine::DeltaTime();
  timer += 2 * dt;
  const bool rising = timer < engine::math::kPi / 2;
  for (auto* child : object().children()) {
    const engine::Vec3 p = child->localPosition();
    const float m = std::sqrt(p.x * p.x + p.y * p.y);
    engine::Vec3 s = child->localScale();
    if (rising) {
      // Near the peak a child at the centre is about 1 + 8 / 1 = 9 high, one 7 units out 1 + 8 / 8
      // = 2.
      s = {1, 1 + std::sin(timer) * 8 / (m + 1), 1};
    } else if (s.y > 0) {
      speed += 10 * dt;  // per sinking child: the later ones sink faster still
      s.y = std::max(0.0f, s.y - speed * dt);
    }
    child->SetLocalScale(s);
  }
}

}  // namespace ironrace
