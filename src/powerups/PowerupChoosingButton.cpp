/*
 * Moves a menu control beside a loadout slot and back. Start has to run first, since it caches the
 * rect and the position that GetBack restores.
 */
#include "powerups/PowerupChoosingButton.h"

#include "platform/ui/rect_transform.h"

namespace ironrace {

void PowerupChoosingButton::Start() {
  rect = object().GetComponent<engine::RectTransform>();
  if (rect) startingPos = rect->anchoredPosition();
}

void PowerupChoosingButton::GetChose(Slot* s, engine::Vec2 slotPosition) {
  slot = s;
  if (rect) rect->SetAnchoredPosition(slotPosition + engine::Vec2{kBesideX, kBesideY});
  choosen = true;
}

Slot* PowerupChoosingButton::GetBack() {
  choosen = false;
  if (rect) rect->SetAnchoredPosition(startingPos);
  return slot;
}

}  // namespace ironrace
