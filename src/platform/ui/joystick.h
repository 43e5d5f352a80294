// Joystick: an on-screen stick. Pressing its rectangle and dragging reports where the pointer is from
// the centre, as a fraction of the half-size on each axis: a direction with length at most 1 (so each
// axis lies in [-1, 1]). It returns to zero on release and when the joystick is deactivated.
// Its object needs a raycast-target Graphic (the stick's background) to receive the press.
#pragma once

#include "platform/core/object.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/rect_transform.h"

namespace engine {

enum class AxisOptions { Both, Horizontal, Vertical };

class Joystick : public Component, public PointerDownHandler, public DragHandler, public PointerUpHandler {
 public:
  // How far the handle travels, as a fraction of the half-size.
  float handleRange = 1;
  // Directions shorter than this read as zero.
  float deadZone = 0;
  AxisOptions axisOptions = AxisOptions::Both;
  // Moved to follow the direction (anchored position); optional.
  Ref<RectTransform> handle;

  Vec2 Direction() const { return direction_; }
  float Horizontal() const { return direction_.x; }
  float Vertical() const { return direction_.y; }
  bool isHeld() const { return held_; }

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnDisable() override;

 private:
  void Follow(Vec2 screen);
  void Reset();

  Vec2 direction_{0, 0};
  bool held_ = false;
};

}  // namespace engine
