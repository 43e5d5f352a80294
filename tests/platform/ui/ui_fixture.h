// A headless engine with one screen canvas (1920 x 1080, scaler at its reference) and helpers to build
// widgets and to drive the pointer.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace uitest {

using namespace engine;

class UiTest : public testsupport::EngineTest {
 protected:
  UiTest() { canvas_ = MakeCanvas("Canvas", 0); }

  SceneObject* MakeCanvas(const std::string& name, int sortOrder) {
    SceneObject* o = engine().CreateObject(name);
    o->AddComponent<Canvas>()->sortOrder = sortOrder;
    o->AddComponent<CanvasScaler>();
    return o;
  }
  // A widget whose centre sits `fromCentre` pixels from its parent's centre.
  SceneObject* Widget(const std::string& name, Vec2 fromCentre, Vec2 size, SceneObject* parent = nullptr) {
    SceneObject* o = engine().CreateObject(name, parent ? parent : canvas_);
    RectTransform& rt = RectTransform::Of(*o);
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(fromCentre);
    return o;
  }
  Image* ImageWidget(const std::string& name, Vec2 fromCentre, Vec2 size, SceneObject* parent = nullptr) {
    return Widget(name, fromCentre, size, parent)->AddComponent<Image>();
  }
  // The screen point `fromCentre` pixels from the screen's centre.
  static Vec2 At(Vec2 fromCentre) { return Vec2(960, 540) + fromCentre; }

  void Pointer(bool pressed, Vec2 fromCentre) {
    input().SetPointer(pressed, At(fromCentre));
    Step();
  }
  void Tap(Vec2 pressAt, Vec2 releaseAt) {
    Pointer(true, pressAt);
    Pointer(false, releaseAt);
  }
  UiSystem& ui() { return engine().Service<UiSystem>(); }

  SceneObject* canvas_ = nullptr;
};

// Writes every pointer event it receives (except drags) to a shared log as "<name>:<event>".
class Recorder : public Component,
                 public PointerEnterHandler,
                 public PointerExitHandler,
                 public PointerDownHandler,
                 public PointerUpHandler,
                 public PointerClickHandler,
                 public DropHandler {
 public:
  Recorder(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  void OnPointerEnter(PointerEventData&) override { Add("enter"); }
  void OnPointerExit(PointerEventData&) override { Add("exit"); }
  void OnPointerDown(PointerEventData&) override { Add("down"); }
  void OnPointerUp(PointerEventData&) override { Add("up"); }
  void OnPointerClick(PointerEventData&) override { Add("click"); }
  void OnDrop(PointerEventData& e) override { Add("drop " + (e.dragged ? e.dragged->name : std::string("?"))); }

 protected:
  void Add(const std::string& what) { log_->push_back(name_ + ":" + what); }
  std::vector<std::string>* log_;
  std::string name_;
};

// A draggable card: stops catching the pointer while dragged (so what lies under it can be dropped on)
// and follows the pointer.
class DragRecorder : public Recorder, public BeginDragHandler, public DragHandler, public EndDragHandler {
 public:
  using Recorder::Recorder;
  void OnBeginDrag(PointerEventData&) override {
    Add("begin");
    for (auto* g : object().GetComponentsInChildren<Graphic>()) g->raycastTarget = false;
  }
  void OnDrag(PointerEventData& e) override {
    Add("drag");
    object().SetPosition(Vec3(e.position, 0));
  }
  void OnEndDrag(PointerEventData&) override {
    Add("end");
    for (auto* g : object().GetComponentsInChildren<Graphic>()) g->raycastTarget = true;
  }
};

}  // namespace uitest
