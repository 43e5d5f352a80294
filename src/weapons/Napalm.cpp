/*
 * Looks for the Damagable on the struck object or its parents.
 */
#include "weapons/Napalm.h"

#include "battle/core/Damagable.h"

namespace ironrace {

void Napalm::OnParticleCollision(engine::SceneObject& other) {
  if (auto* target = other.GetComponentInParent<Damagable>()) target->TakeHit(1.0f);
}

}  // namespace ironrace
