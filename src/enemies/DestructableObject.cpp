#include "enemies/DestructableObject.h"

#include "effects/CubeParticles.h"

namespace ironrace {

void DestructableObject::Die() {
  // Health at or below 0 calls Die on every further hit; it breaks once.
  if (broken_) return;
  broken_ = true;
  if (auto* effects = EffectManager::Instance(); effects && effects->cube)
    effects->cube->Emit(object().position(), engine::math::kUp, EffectParams);
  engine().Destroy(&object());
}

}  // namespace ironrace
