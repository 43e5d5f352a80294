/*
 * Turns the pointer's place into a direction and moves the handle to match. A press starts
 * holding, drags update while held, and release or disabling resets both.
 */
#include "platform/ui/joystick.h"

#include <cmath>

namespace engine {

void Joystick::OnPointerDown(PointerEventData& e) {
  held_ = true;
  e.useDragThreshold = false;  // the stick follows from the first pixel
  Follow(e.position);
}

void Joystick::OnDrag(PointerEventData& e) {
  // After a disable, drags are ignored until a new press.
  if (held_) Follow(e.position);
}

void Joystick::OnPointerUp(PointerEventData&) { Reset(); }

void Joystick::OnDisable() { Reset(); }

void Joystick::Follow(Vec2 screen) {
  RectTransform& rt = RectTransform::Of(object());
  const UiRect r = rt.rect();
  const Vec2 half = r.size() * 0.5f;
  Vec2 local;
  Vec2 d{0, 0};
  if (half.x > 0 && half.y > 0 && rt.ScreenToLocalPoint(screen, local)) {
    d = (local - r.center()) / half;
    // The unused axis is cleared before measuring, so dead zone and length limit see only the
    // remaining one. With half-size 100, a pointer 150 to the right gives 1.5, cut to 1.
    if (axisOptions == AxisOptions::Horizontal) d.y = 0;
    if (axisOptions == AxisOptions::Vertical) d.x = 0;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (!std::isfinite(len) || len < deadZone) d = {0, 0};
    else if (len > 1) d /= len;
  }
  direction_ = d;
  if (RectTransform* h = handle.get()) h->SetAnchoredPosition(d * half * handleRange);
}

void Joystick::Reset() {
  held_ = false;
  direction_ = {0, 0};
  if (RectTransform* h = handle.get()) h->SetAnchoredPosition({0, 0});
}

}  // namespace engine
