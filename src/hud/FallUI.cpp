/*
 * Play starts a fall that Update integrates each frame, bouncing until a landing is slow enough to
 * stop it.
 */
#include "hud/FallUI.h"

#include "platform/ui/rect_transform.h"

namespace ironrace {

void FallUI::Start() {
  rect = &engine::RectTransform::Of(object());
  engine::UIAnimation::Start();
}

void FallUI::Play() {
  if (Started) return;
  active = true;
  Started = true;
}

void FallUI::Update() {
  if (!Started || !active || !rect) return;
  const float dt = engine::DeltaTime();
  Velocity += Acc * dt;
  engine::Vec2 p = rect->anchoredPosition();
  p.y -= Velocity * dt;
  // The sign test keeps a label already rebounding below the line from landing twice.
  if (p.y <= YPosition && Velocity > 0) {
    once = true;
    if (Velocity > kBounceSpeed) {
      Velocity = -kBounce * Velocity;
    } else {
      active = false;
      p.y = YPosition;
    }
  }
  rect->SetAnchoredPosition(p);
}

}  // namespace ironrace
