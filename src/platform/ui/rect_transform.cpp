/*
 * Computes widget rectangles from anchors, pivot and size, and keeps them in step with the
 * object's local position. There is no separate layout pass: rect() resolves the parent first,
 * takes over a position set from outside, then writes the resulting one. Setters, corners and hit
 * tests all go through it, so they work on current values.
 */
#include "platform/ui/rect_transform.h"

#include <cmath>

#include "platform/ui/canvas.h"

namespace engine {

// Adds the component on first use, so callers always get a rectangle.
RectTransform& RectTransform::Of(SceneObject& obj) {
  if (auto* r = obj.GetComponent<RectTransform>()) return *r;
  return *obj.AddComponent<RectTransform>();
}

UiRect RectTransform::ParentRect() {
  SceneObject* p = object().parent();
  if (!p) return {};
  auto* pr = p->GetComponent<RectTransform>();
  if (!pr && p->GetComponent<Canvas>()) pr = &Of(*p);  // a canvas always has its rectangle
  return pr ? pr->rect() : UiRect{};
}

// The pivot picks the point between the two anchors. For a parent from -400 to 400 with anchors
// 0.25 and 0.75, pivot 0 gives -200 and pivot 0.5 gives 0.
Vec2 RectTransform::ParentAnchorPoint(UiRect parent) const {
  const Vec2 anchor = anchor_min_ + (anchor_max_ - anchor_min_) * pivot_;
  return parent.min() + parent.size() * anchor;
}

// One pass per ancestor: the parent's rectangle is asked once, and syncing uses the same answer.
UiRect RectTransform::rect() {
  Vec2 size;
  if (Canvas* c = object().GetComponent<Canvas>(); c && c->isRootCanvas()) {
    c->Drive(*this);
    size = size_delta_;
  } else {
    const UiRect parent = ParentRect();
    const Vec2 ref = ParentAnchorPoint(parent);
    // A position differing from the last one written was set by other code and becomes the new
    // offset: with the anchor point at 0, a move from 10 to 30 makes the anchored position 30.
    const Vec3 local = object().localPosition();
    // A new widget whose object was already placed keeps that place; otherwise it sits at its anchor.
    if (synced_ ? local != written_ : (local.x != 0 || local.y != 0)) anchored_ = Vec2(local) - ref;
    const Vec3 want(ref + anchored_, local.z);
    if (want != local) object().SetLocalPosition(want);
    written_ = want;
    synced_ = true;
    // Stretched anchors add the parent's share: 800 wide, anchors 0 and 1 and a delta of -20 give
    // 780.
    size = parent.size() * (anchor_max_ - anchor_min_) + size_delta_;
  }
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

void RectTransform::Sync() { (void)rect(); }

Vec2 RectTransform::anchoredPosition() {
  Sync();
  return anchored_;
}

void RectTransform::SetAnchorMin(Vec2 v) {
  // The first Sync takes in any outside move under the old anchors; the second places the object
  // under the new ones. The other setters follow the same order.
  Sync();
  anchor_min_ = v;
  Sync();
}
void RectTransform::SetAnchorMax(Vec2 v) {
  Sync();
  anchor_max_ = v;
  Sync();
}
void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
  Sync();
  anchor_min_ = min;
  anchor_max_ = max;
  Sync();
}
void RectTransform::SetPivot(Vec2 v) {
  Sync();
  pivot_ = v;
  Sync();
}
void RectTransform::SetSizeDelta(Vec2 v) {
  Sync();
  size_delta_ = v;
  Sync();
}
void RectTransform::SetAnchoredPosition(Vec2 v) {
  Sync();
  anchored_ = v;
  Sync();
}
void RectTransform::SetSize(Vec2 size) {
  Sync();
  // Inverts the size formula of rect(): 200 wide in an 800 wide parent with anchors 0 and 1 needs
  // a delta of -600.
  size_delta_ = size - ParentRect().size() * (anchor_max_ - anchor_min_);
  Sync();
}

// Order is bottom-left, top-left, top-right, bottom-right in local terms.
std::array<Vec3, 4> RectTransform::worldCorners() {
  const UiRect r = rect();
  const SceneObject& o = object();
  return {o.TransformPoint({r.xMin(), r.yMin(), 0}), o.TransformPoint({r.xMin(), r.yMax(), 0}),
          o.TransformPoint({r.xMax(), r.yMax(), 0}), o.TransformPoint({r.xMax(), r.yMin(), 0})};
}

// The upright box around the corners, so a rotated widget reports more than its own area.
UiRect RectTransform::screenRect() {
  const auto c = worldCorners();
  Vec2 lo(c[0]), hi(c[0]);
  for (const Vec3& p : c) {
    lo = glm::min(lo, Vec2(p));
    hi = glm::max(hi, Vec2(p));
  }
  return UiRect::MinMax(lo, hi);
}

bool RectTransform::ScreenToLocalPoint(Vec2 screen, Vec2& local) {
  Sync();
  // Solve the object's plane mapping (local x, y) -> screen x, y, seen straight down the view axis.
  const Mat4 m = object().localToWorld();
  const Vec2 a(m[0]), b(m[1]), t(m[3]);
  const float det = a.x * b.y - b.x * a.y;
  // Fails for a plane seen edge-on or scaled to nothing. The negated test also catches NaN, and
  // local stays untouched.
  if (!(std::abs(det) > 1e-12f)) return false;
  const Vec2 d = screen - t;
  local = {(d.x * b.y - b.x * d.y) / det, (a.x * d.y - d.x * a.y) / det};
  return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) {
  const UiRect r = rect();
  if (!(r.width > 0 && r.height > 0)) return false;
  Vec2 local;
  return ScreenToLocalPoint(screen, local) && r.Contains(local);
}

Canvas* RectTransform::rootCanvas() const {
  Canvas* found = nullptr;
  // Keeps climbing after a hit so the outermost canvas wins, starting with the object itself; null
  // when there is none.
  for (const SceneObject* o = &object(); o; o = o->parent())
    if (auto* c = o->GetComponent<Canvas>()) found = c;
  return found;
}

}  // namespace engine
