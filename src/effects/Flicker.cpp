/*
 * Overwrites the image's colour with white each frame, its alpha swinging between 0.5 and 1 once
 * every pi seconds.
 */
#include "effects/Flicker.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/graphic.h"

namespace ironrace {

void Flicker::Start() {
  if (!image) image = object().GetComponent<engine::Image>();
}

void Flicker::Update() {
  if (!image) return;
  const auto t = static_cast<float>(engine().time().time);
  image->color = engine::Color{1, 1, 1, 0.75f + 0.25f * std::cos(2 * t)};
}

}  // namespace ironrace
