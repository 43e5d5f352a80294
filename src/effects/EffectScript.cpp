/*
 * A routine raises a flag at random intervals; Update then moves the widget each frame until it is
 * farther than Offset from zero, clears the flag and puts it back.
 */
#include "effects/EffectScript.h"

#include "platform/ui/rect_transform.h"

namespace ironrace {

void EffectScript::OnEnable() {
  if (!rect) rect = &engine::RectTransform::Of(object());
  StartRoutine(Sweeps());
}

engine::Routine EffectScript::Sweeps() {
  for (;;) {
    co_await engine::WaitSeconds(engine::Rng().Range(MinSeconds, MaxSeconds));
    // The waiting goes on during a sweep, which takes about 1.5 s by default (300 at 200 per
    // second); raising the flag again then changes nothing.
    active = true;
  }
}

void EffectScript::Update() {
  if (!active || !rect) return;
  const engine::Vec2 step = engine::Vec2{Direction.x, Direction.y} * (Speed * engine::DeltaTime());
  const engine::Vec2 at = rect->anchoredPosition() + step;
  if (glm::length(at) > Offset) {
    active = false;
    rect->SetAnchoredPosition({0, 0});
  } else {
    rect->SetAnchoredPosition(at);
  }
}

}  // namespace ironrace
