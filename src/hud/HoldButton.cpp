#include "hud/HoldButton.h"

namespace ironrace {

void HoldButton::OnPointerDown(engine::PointerEventData& e) {
  engine::Button::OnPointerDown(e);
  if (!IsInteractable() || holding_) return;
  holding_ = true;
  if (onDown) onDown();
}

void HoldButton::OnPointerUp(engine::PointerEventData& e) {
  engine::Button::OnPointerUp(e);
  if (!holding_) return;
  holding_ = false;
  if (onUp) onUp();
}

void HoldButton::OnDisable() {
  engine::Button::OnDisable();
  // A control hidden under a finger lets go, so the tank does not keep firing.
  if (!holding_) return;
  holding_ = false;
  if (onUp) onUp();
}

}  // namespace ironrace
