// HoldButton: a control that acts while a finger holds it (attack, charged shot, faster): one call when
// the press begins and one when it ends, wherever the finger is let go.
#pragma once

#include <functional>

#include "platform/ui/pointer_events.h"
#include "platform/ui/selectable.h"

namespace ironrace {

class HoldButton : public engine::Button {
 public:
  std::function<void()> onDown, onUp;

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void OnDisable() override;

 private:
  bool holding_ = false;
};

}  // namespace ironrace
