/*
 * Turns the engine's pointer and keyboard state into widget events once per frame. BeforeUpdate
 * syncs the root canvases, raycasts the pointer against the draw list, then runs hover, press,
 * drag and release in that order, sharing one PointerEventData that Fill refreshes from the
 * members. Handlers may destroy objects or change the tree, so receivers are held as Ref and
 * delivery checks each one again. Enter and exit go to the whole hovered chain, the other pointer
 * events to the nearest object up the tree that handles them; Press stores the receivers that Drag
 * and Release use later.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_field.h"

namespace engine {

namespace {

// The first object from `from` up to the root with an active, enabled component implementing H.
template <class H>
SceneObject* FindReceiver(SceneObject* from) {
  for (SceneObject* o = from; o; o = o->parent()) {
    // An inactive object is passed over without ending the search, since its parent may still be
    // active.
    if (o->IsDestroyed() || !o->activeInHierarchy()) continue;
    for (const auto& c : o->components())
      if (!c->IsDestroyed() && c->IsActiveAndEnabled() && dynamic_cast<H*>(c.get())) return o;
  }
  return nullptr;
}

// Calls `f` on every active, enabled H of `o`. The receivers are listed first: a handler may add or
// destroy components, or the object itself.
template <class H, class F>
void Deliver(SceneObject* o, F&& f) {
  if (!o || o->IsDestroyed() || !o->activeInHierarchy()) return;
  struct Target {
    // Tested before the component pointer is touched, because an earlier handler may have freed
    // the component.
    std::weak_ptr<char> alive;
    Component* component;
    H* handler;
  };
  std::vector<Target> targets;
  for (const auto& c : o->components())
    if (!c->IsDestroyed() && c->IsActiveAndEnabled())
      if (auto* h = dynamic_cast<H*>(c.get())) targets.push_back({c->Alive(), c.get(), h});
  for (const Target& t : targets)
    if (!t.alive.expired() && !t.component->IsDestroyed() && t.component->IsActiveAndEnabled()) f(*t.handler);
}

// Walks depth-first, parent before children, so children are drawn over their parent and later
// siblings over earlier ones. Hit-testing reads the same order backwards.
void Collect(SceneObject& o, const Canvas& group, std::vector<Graphic*>& out) {
  if (o.IsDestroyed() || !o.activeInHierarchy()) return;
  // DrawList has already tested the group's own canvas; testing it here would make an overriding
  // canvas return at once with nothing collected.
  if (&o != &group.object()) {
    if (const auto* c = o.GetComponent<Canvas>()) {
      if (!c->enabled()) return;       // a disabled canvas hides what it holds
      if (c->overrideSorting) return;  // drawn as its own group, by its sort order
    }
  }
  for (const auto& c : o.components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && !g->IsDestroyed() && g->IsActiveAndEnabled()) out.push_back(g);
  for (SceneObject* child : o.children()) Collect(*child, group, out);
}

}  // namespace

UiSystem::UiSystem(Engine& engine) : engine_(engine) { engine_.AddSystem(this); }

UiSystem::~UiSystem() { engine_.RemoveSystem(this); }

void UiSystem::AddCanvas(Canvas* c) {
  if (std::none_of(canvases_.begin(), canvases_.end(), [&](const Ref<Canvas>& r) { return r.get() == c; }))
    canvases_.emplace_back(c);
}

const std::vector<Graphic*>& UiSystem::DrawList() {
  std::erase_if(canvases_, [](const Ref<Canvas>& r) { return !r; });
  groups_.clear();
  for (const Ref<Canvas>& r : canvases_) {
    Canvas* c = r.get();
    if (!c->IsDestroyed() && c->IsActiveAndEnabled() && (c->overrideSorting || c->isRootCanvas())) groups_.push_back(c);
  }
  // Insertion sort: stable like std::stable_sort, without its temporary buffer (a handful of groups).
  for (std::size_t i = 1; i < groups_.size(); ++i)
    for (std::size_t j = i; j > 0 && groups_[j]->sortOrder < groups_[j - 1]->sortOrder; --j)
      std::swap(groups_[j], groups_[j - 1]);
  drawList_.clear();
  for (Canvas* c : groups_) Collect(c->object(), *c, drawList_);
  return drawList_;
}

void UiSystem::ReserveDrawList() {
  std::size_t graphics = 0;
  engine_.ForEachObject([&](SceneObject& o) {
    for (const auto& c : o.components())
      if (dynamic_cast<Graphic*>(c.get())) ++graphics;
  });
  if (drawList_.capacity() < 2 * graphics) drawList_.reserve(2 * graphics);
}

std::vector<Graphic*> UiSystem::RaycastAll(Vec2 screen) {
  const std::vector<Graphic*>& list = DrawList();
  std::vector<Graphic*> hits;
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if ((*it)->raycastTarget && (*it)->Raycast(screen)) hits.push_back(*it);
  return hits;
}

SceneObject* UiSystem::Raycast(Vec2 screen) {
  const std::vector<Graphic*>& list = DrawList();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if ((*it)->raycastTarget && (*it)->Raycast(screen)) return &(*it)->object();
  return nullptr;
}

void UiSystem::SetSelected(SceneObject* obj) {
  SceneObject* old = selected_.get();
  if (old == obj) return;
  selected_ = obj;  // first, so a deselect handler sees the new focus
  // The deselect handlers may destroy this object or move the focus elsewhere; it then gets no
  // OnSelect.
  Ref<SceneObject> next(obj);
  if (old) Deliver<SelectHandler>(old, [](SelectHandler& h) { h.OnDeselect(); });
  if (next && selected_.get() == next.get()) Deliver<SelectHandler>(next.get(), [](SelectHandler& h) { h.OnSelect(); });
}

void UiSystem::Fill(PointerEventData& e) const {
  e.pressPosition = press_position_;
  e.hovered = hovered_.get();
  e.pressed = pressed_.get();
  e.dragged = drag_.get();
  e.dragging = dragging_;
}

// Tells only the objects where the old and new chains differ. Moving from a button to its sibling
// on one panel sends an exit to the first and an enter to the second, while the panel, being in
// both chains, gets neither.
void UiSystem::UpdateHover(SceneObject* top, PointerEventData& e) {
  std::vector<Ref<SceneObject>> chain;
  for (SceneObject* o = top; o; o = o->parent()) chain.emplace_back(o);
  const std::vector<Ref<SceneObject>> old = std::move(entered_);
  entered_ = chain;
  hovered_ = top;
  Fill(e);
  auto contains = [](const std::vector<Ref<SceneObject>>& v, SceneObject* o) {
    return std::any_of(v.begin(), v.end(), [&](const Ref<SceneObject>& r) { return r.get() == o; });
  };
  for (const auto& r : old)
    if (SceneObject* o = r.get(); o && !contains(chain, o))
      Deliver<PointerExitHandler>(o, [&](PointerExitHandler& h) { h.OnPointerExit(e); });
  for (const auto& r : chain)
    if (SceneObject* o = r.get(); o && !contains(old, o))
      Deliver<PointerEnterHandler>(o, [&](PointerEnterHandler& h) { h.OnPointerEnter(e); });
}

void UiSystem::Press(SceneObject* top, PointerEventData& e) {
  // Receivers first: the handlers below may change the tree.
  Ref<SceneObject> focus(FindReceiver<SelectHandler>(top));
  Ref<SceneObject> down(FindReceiver<PointerDownHandler>(top));
  Ref<SceneObject> click(FindReceiver<PointerClickHandler>(top));
  Ref<SceneObject> drag(FindReceiver<DragHandler>(top));

  press_position_ = e.position;
  // Without a down handler the click receiver stands in, so it counts as pressed and is offered
  // the up event.
  pressed_ = down ? down : click;
  click_ = click;
  clickable_ = static_cast<bool>(click);
  drag_ = drag;
  dragging_ = false;
  SetSelected(focus.get());

  Fill(e);
  e.useDragThreshold = true;
  Deliver<PointerDownHandler>(down.get(), [&](PointerDownHandler& h) { h.OnPointerDown(e); });
  // Read back after delivery: a down handler can clear the flag to have its drag begin on the
  // first movement.
  use_drag_threshold_ = e.useDragThreshold;
}

void UiSystem::Drag(PointerEventData& e) {
  SceneObject* target = drag_.get();
  if (!target || e.delta == Vec2(0, 0)) return;
  if (!dragging_) {
    const Vec2 d = e.position - press_position_;
    // Compares squared lengths. With the default threshold of 10, a move of (6, 8) gives 100,
    // which is not below 100, so the drag begins.
    if (use_drag_threshold_ && d.x * d.x + d.y * d.y < dragThreshold * dragThreshold) return;
    dragging_ = true;
    clickable_ = false;  // a drag is not a tap
    Fill(e);
    Deliver<BeginDragHandler>(target, [&](BeginDragHandler& h) { h.OnBeginDrag(e); });
  }
  Fill(e);
  Deliver<DragHandler>(drag_.get(), [&](DragHandler& h) { h.OnDrag(e); });
}

void UiSystem::Release(SceneObject* top, PointerEventData& e) {
  Ref<SceneObject> up = pressed_;
  // A click needs the release to resolve to the same receiver as the press, with no drag begun in
  // between. Releasing over another child of the same button still counts.
  Ref<SceneObject> click = clickable_ && click_ && FindReceiver<PointerClickHandler>(top) == click_.get()
                               ? click_ : Ref<SceneObject>();
  const bool wasDragging = dragging_ && drag_;
  Ref<SceneObject> drop(wasDragging ? FindReceiver<DropHandler>(top) : nullptr);
  Ref<SceneObject> drag = drag_;

  // Filled before the reset, so the handlers still find the pressed and dragged objects in the
  // event although the members are already idle when they run.
  Fill(e);
  pressed_ = click_ = drag_ = nullptr;
  dragging_ = clickable_ = false;

  Deliver<PointerUpHandler>(up.get(), [&](PointerUpHandler& h) { h.OnPointerUp(e); });
  Deliver<PointerClickHandler>(click.get(), [&](PointerClickHandler& h) { h.OnPointerClick(e); });
  if (wasDragging) {
    Deliver<DropHandler>(drop.get(), [&](DropHandler& h) { h.OnDrop(e); });
    Deliver<EndDragHandler>(drag.get(), [&](EndDragHandler& h) { h.OnEndDrag(e); });
  }
}

void UiSystem::BeforeUpdate() {
  // Canvases follow the screen size before anything reads a widget's place this frame.
  std::erase_if(canvases_, [](const Ref<Canvas>& r) { return !r; });
  for (const Ref<Canvas>& c : canvases_)
    if (c->isRootCanvas()) RectTransform::Of(c->object()).Sync();

  Input& in = engine_.input();
  PointerEventData e;
  e.position = in.pointerPosition();
  // The first frame has no earlier position, so it reports no movement instead of a jump from the
  // origin.
  e.delta = has_last_ ? e.position - last_position_ : Vec2(0, 0);
  last_position_ = e.position;
  has_last_ = true;

  UpdateHover(Raycast(e.position), e);
  // Press comes before release, so a tap that starts and ends within one frame still delivers
  // down, up and click.
  if (in.GetPointerDown()) Press(hovered_.get(), e);
  if (in.GetPointer()) Drag(e);
  // Looked up again: the handlers above may have moved or hidden widgets.
  if (in.GetPointerUp()) Release(Raycast(e.position), e);

  // Runs after the pointer events, so a field focused by this frame's press also gets this frame's
  // typing.
  if (SceneObject* s = selected_.get())
    if (auto* field = s->GetComponent<TextField>()) field->ProcessKeyboard(in);
}

}  // namespace engine
