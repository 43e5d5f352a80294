/*
 * Turns the screen's pixel size into a root canvas's layout: CanvasScaler picks the pixels per
 * interface unit, size() divides the screen by it, and Drive writes the matching rectangle,
 * position and scale. ScaleFor returns a finite factor above zero on every path, which the
 * divisions in size() and Drive rely on.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace engine {

float CanvasScaler::ScaleFor(Vec2 screen) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize)
    return std::isfinite(scaleFactor) && scaleFactor > 0 ? scaleFactor : 1.0f;
  const Vec2 ref = referenceResolution;
  // Written as a negated test so that a NaN size also ends here, before the divisions and
  // logarithms.
  if (!(ref.x > 0 && ref.y > 0 && screen.x > 0 && screen.y > 0)) return 1;
  const float m = std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 0.0f;
  const float logW = std::log2(screen.x / ref.x);
  const float logH = std::log2(screen.y / ref.y);
  // With a 1920x1080 reference, a 3840x4320 screen and a match of 0.5, the logs are 1 and 2, so
  // the factor is 2^1.5, about 2.83.
  const float s = std::exp2(logW + (logH - logW) * m);
  return std::isfinite(s) && s > 0 ? s : 1.0f;
}

void Canvas::Awake() {
  RectTransform::Of(object()).Sync();
  engine().Service<UiSystem>().AddCanvas(this);
}

bool Canvas::isRootCanvas() const {
  for (const SceneObject* o = object().parent(); o; o = o->parent())
    if (o->GetComponent<Canvas>()) return false;
  return true;
}

Vec2 Canvas::screenSize() const {
  // At least one pixel each way, so a zero-sized window still gives a usable rectangle.
  return {static_cast<float>(std::max(1, engine().screenWidth())), static_cast<float>(std::max(1, engine().screenHeight()))};
}

float Canvas::scaleFactor() const {
  const auto* scaler = object().GetComponent<CanvasScaler>();
  return scaler ? scaler->ScaleFor(screenSize()) : 1.0f;
}

Vec2 Canvas::size() const { return screenSize() / scaleFactor(); }

void Canvas::Drive(RectTransform& rt) {
  const Vec2 screen = screenSize();
  const float s = scaleFactor();
  rt.anchor_min_ = rt.anchor_max_ = Vec2(0, 0);
  rt.pivot_ = Vec2(0.5f, 0.5f);
  rt.size_delta_ = screen / s;
  rt.anchored_ = Vec2(0, 0);
  // Only write on a change, so the object's pose version stays put while nothing moves.
  SceneObject& o = object();
  // The pivot is the middle, so a 3840x2160 screen puts the object at (1920, 1080).
  const Vec3 pos(screen * 0.5f, 0);
  if (o.localPosition() != pos) o.SetLocalPosition(pos);
  if (o.localScale() != Vec3(s)) o.SetLocalScale(Vec3(s));
  rt.written_ = pos;
  rt.synced_ = true;
}

}  // namespace engine
