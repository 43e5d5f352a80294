/*
 * Update lowers alpha by the frame time and writes it as pure red, so a flash from 0.35 fades out
 * in 0.35 s.
 */
#include "effects/RedEffect.h"

#include "platform/core/engine.h"
#include "platform/ui/graphic.h"

namespace ironrace {

void RedEffect::Start() {
  if (!image) image = object().GetComponent<engine::Image>();
}

void RedEffect::Update() {
  alpha -= engine::DeltaTime();
  if (image) image->color = engine::Color{1, 0, 0, alpha};
}

}  // namespace ironrace
