/*
 * Keeps its object offset units ahead of the head, pitched 90 degrees to lie flat.
 */
#include "tanks/TankTurret.h"

namespace ironrace {

void TankTurret::Update() {
  if (!head) return;
  object().SetPosition(head->position() + head->forward() * offset);
  const engine::Vec3 e = head->eulerAngles();
  object().SetEulerAngles({90, e.y, e.z});
}

}  // namespace ironrace
