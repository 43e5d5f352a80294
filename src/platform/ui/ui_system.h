// UiSystem: the engine service that runs the interface. Reached as engine.Service<UiSystem>() (a Canvas
// creates it when it wakes). Each frame, before the frame ticks, it reads the engine's pointer and
// keyboard and delivers pointer events (pointer_events.h) and typing to the widgets.
//
// Hit-testing: the graphics of every active canvas, top-most first (the reverse of the draw order), that
// are raycast targets, enabled, on active objects, and contain the point as drawn.
#pragma once

#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/pointer_events.h"

namespace engine {

class Canvas;
class Graphic;

class UiSystem : public EngineSystem {
 public:
  explicit UiSystem(Engine& engine);
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  // Pixels the pointer must move from its press before a drag begins.
  float dragThreshold = 10;

  void BeforeUpdate() override;

  // Every graphic to draw this frame, back to front. The list is rebuilt in place by the next call (the
  // pointer looks it up every frame, so it keeps its buffer rather than allocate one each time).
  const std::vector<Graphic*>& DrawList();
  // Room in that list for every graphic of the engine, shown or not, and as many again for those made
  // later: a scene calls it once built, so that opening a panel mid-game never grows the list.
  void ReserveDrawList();
  // Every raycast target under a screen point (pixels, origin bottom-left), top-most first.
  std::vector<Graphic*> RaycastAll(Vec2 screen);
  // The object of the top-most raycast target under the point; null over nothing.
  SceneObject* Raycast(Vec2 screen);
  // Whether the pointer was over a raycast target when events were last delivered.
  bool IsPointerOverWidget() const { return static_cast<bool>(hovered_); }

  // The object with the keyboard focus (see SelectHandler).
  SceneObject* selected() const { return selected_.get(); }
  void SetSelected(SceneObject* obj);

  void AddCanvas(Canvas* c);

 private:
  void UpdateHover(SceneObject* top, PointerEventData& e);
  void Press(SceneObject* top, PointerEventData& e);
  void Drag(PointerEventData& e);
  void Release(SceneObject* top, PointerEventData& e);
  void Fill(PointerEventData& e) const;

  Engine& engine_;
  std::vector<Ref<Canvas>> canvases_;
  std::vector<Canvas*> groups_;      // DrawList's buffers, kept between calls
  std::vector<Graphic*> drawList_;
  Ref<SceneObject> selected_;
  // Pointer state between frames.
  Ref<SceneObject> hovered_;
  std::vector<Ref<SceneObject>> entered_;  // hovered object and its parents, deepest first
  Ref<SceneObject> pressed_;               // receiver of down/up
  Ref<SceneObject> click_;                 // receiver of a click, when released over it
  Ref<SceneObject> drag_;                  // receiver of the drag events
  bool dragging_ = false;
  bool clickable_ = false;
  bool use_drag_threshold_ = true;
  Vec2 press_position_{0, 0};
  Vec2 last_position_{0, 0};
  bool has_last_ = false;
};

}  // namespace engine
