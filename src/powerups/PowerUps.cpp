/*
 * Ages a token each frame; one of scale 1 has shrunk to about 0 when destroyed.
 */
#include "powerups/PowerUps.h"

#include "platform/core/engine.h"

namespace ironrace {

void PowerUps::GetDestroyed() { engine().Destroy(&object()); }

void PowerUps::Update() {
  const float dt = engine::DeltaTime();
  timer += dt;
  if (timer > 1) object().SetLocalScale(object().localScale() - engine::Vec3{dt});
  if (timer > 2) GetDestroyed();
}

}  // namespace ironrace
