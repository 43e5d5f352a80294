// Pointer events of the interface, delivered by the UiSystem from the engine's input.
//
// A component receives an event by deriving from its handler interface. The UiSystem finds the receiver
// by walking up from the top-most widget under the pointer to the first object with an active, enabled
// component implementing that interface, and calls every such component on that object. Order within a
// frame: enter/exit, then press, then begin-drag and drag, then release, click, drop and end-drag.
// The drag receiver is the first object up the tree with a DragHandler; begin and end drag go to that
// same object.
//
//   enter / exit   the pointer moved onto / off the object or one of its children
//   down           the pointer was pressed over it
//   up             the pointer was released after pressing it (wherever the pointer is)
//   click          released over the same object that was pressed, with no drag in between
//   begin drag     the pointer moved `UiSystem::dragThreshold` pixels away from where it pressed the object
//                  (at once when a down handler clears `useDragThreshold`)
//   drag           each frame the pointer moves while dragging
//   drop           the drag ended over it (its receiver is found under the pointer at release)
//   end drag       the drag ended (wherever the pointer is)
#pragma once

#include "platform/core/math.h"

namespace engine {

class SceneObject;

struct PointerEventData {
  Vec2 position{0, 0};       // pixels, origin bottom-left
  Vec2 delta{0, 0};          // movement since the last frame
  Vec2 pressPosition{0, 0};  // where the pointer was pressed
  SceneObject* hovered = nullptr;     // top-most widget object under the pointer
  SceneObject* pressed = nullptr;     // receiver of the press
  SceneObject* dragged = nullptr;     // receiver of the drag
  bool dragging = false;
  bool useDragThreshold = true;       // a down handler may clear it to start dragging at once
};

class PointerEnterHandler {
 public:
  virtual ~PointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class PointerExitHandler {
 public:
  virtual ~PointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class BeginDragHandler {
 public:
  virtual ~BeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class EndDragHandler {
 public:
  virtual ~EndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
class DropHandler {
 public:
  virtual ~DropHandler() = default;
  virtual void OnDrop(PointerEventData& e) = 0;
};
// Keyboard focus: a press selects the first object up the tree with a select handler and deselects the
// previous one (a press on nothing deselects).
class SelectHandler {
 public:
  virtual ~SelectHandler() = default;
  virtual void OnSelect() = 0;
  virtual void OnDeselect() = 0;
};

}  // namespace engine
