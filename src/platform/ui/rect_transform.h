// RectTransform: the rectangle of an interface widget inside its parent's rectangle.
//
// Anchors (fractions of the parent's rectangle, min and max) say what the widget hangs on; its size is
// the span between the anchors plus `sizeDelta`; its pivot (a fraction of its own rectangle) sits at
// `anchoredPosition` from the anchor point (the point between the anchors, weighted by the pivot).
// Rotation and scale are the scene object's local ones.
//
// The object's local position is the pivot's place relative to the parent's pivot, and the two are kept
// in step: moving the object (SetLocalPosition, SetPosition, SetParent keeping the world pose) moves the
// anchored position with it, and a parent that changes size carries its anchored children along. Under a
// screen canvas, world coordinates are screen pixels (origin bottom-left, y up), so
// object().SetPosition({x, y, 0}) puts the pivot on a screen point.
#pragma once

#include <array>

#include "platform/core/object.h"
#include "platform/ui/ui_rect.h"

namespace engine {

class Canvas;

class RectTransform : public Component {
 public:
  // The object's RectTransform, added when it has none.
  static RectTransform& Of(SceneObject& obj);

  Vec2 anchorMin() const { return anchor_min_; }
  Vec2 anchorMax() const { return anchor_max_; }
  Vec2 pivot() const { return pivot_; }
  Vec2 sizeDelta() const { return size_delta_; }
  Vec2 anchoredPosition();
  void SetAnchorMin(Vec2 v);
  void SetAnchorMax(Vec2 v);
  void SetAnchors(Vec2 min, Vec2 max);
  void SetPivot(Vec2 v);
  void SetSizeDelta(Vec2 v);
  void SetAnchoredPosition(Vec2 v);
  // Sets sizeDelta so that the rectangle gets `size` with the current anchors and parent.
  void SetSize(Vec2 size);

  // The rectangle in the object's own space, relative to the pivot.
  UiRect rect();
  Vec2 size() { return rect().size(); }
  // Corners in world space (screen pixels under a screen canvas): lower-left, upper-left, upper-right,
  // lower-right.
  std::array<Vec3, 4> worldCorners();
  // Bounding box of the world corners.
  UiRect screenRect();
  // Whether a screen point lies on the widget as drawn (rotation and scale included). A widget scaled
  // to nothing contains no point.
  bool ContainsScreenPoint(Vec2 screen);
  // The screen point in the widget's own space (relative to the pivot); false when the widget is
  // scaled to nothing.
  bool ScreenToLocalPoint(Vec2 screen, Vec2& local);

  // The screen canvas this widget is drawn on: the top-most Canvas among itself and its parents.
  Canvas* rootCanvas() const;

  // Brings the local position and the anchored position in step (see the top of this file). Every
  // accessor that depends on the layout calls it; nothing else needs to.
  void Sync();

 private:
  friend class Canvas;
  Vec2 ParentAnchorPoint(UiRect parentRect) const;
  UiRect ParentRect();

  Vec2 anchor_min_{0.5f, 0.5f};
  Vec2 anchor_max_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 size_delta_{100, 100};
  Vec2 anchored_{0, 0};
  Vec3 written_{0, 0, 0};  // the local position this component last put on (or read from) the object
  bool synced_ = false;
};

}  // namespace engine
