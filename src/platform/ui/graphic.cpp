/*
 * Answers where a graphic lies, which canvas it belongs to, what colour it draws with and whether
 * a point hits it, leaving all geometry to the object's RectTransform.
 */
#include "platform/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/rect_transform.h"

namespace engine {

RectTransform& Graphic::rectTransform() { return RectTransform::Of(object()); }

Canvas* Graphic::canvas() { return rectTransform().rootCanvas(); }

Color Graphic::drawColor() const {
  return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
}

bool Graphic::Raycast(Vec2 screen) { return rectTransform().ContainsScreenPoint(screen); }

// NaN is tested first because std::clamp would pass it through.
float Image::fill() const { return std::isnan(fillAmount) ? 0.0f : std::clamp(fillAmount, 0.0f, 1.0f); }

}  // namespace engine
