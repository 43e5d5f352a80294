// A menu control that snaps a power-up choice next to a loadout slot and back again.
#pragma once

#include "platform/core/object.h"

namespace engine {
class RectTransform;
}

namespace ironrace {

class Slot;

class PowerupChoosingButton : public engine::Component {
 public:
  static constexpr float kBesideX = 50, kBesideY = -50;

  bool choosen = false;
  int type = 0;
  engine::Vec2 startingPos{0, 0};
  engine::RectTransform* rect = nullptr;
  Slot* slot = nullptr;

  void Start() override;
  // Moves beside `slot`'s anchored position and remembers it.
  void GetChose(Slot* slot, engine::Vec2 slotPosition);
  // Back to the starting position; the slot it was beside.
  Slot* GetBack();
};

}  // namespace ironrace
