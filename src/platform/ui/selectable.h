// Selectable widgets: Button and Toggle (and TextField, text_field.h) share the interactable flag and the
// colour tint that shows their state on a target graphic.
#pragma once

#include "platform/core/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/ui_event.h"

namespace engine {

struct ColorBlock {
  Color normal = Color::White();
  Color highlighted{0.96f, 0.96f, 0.96f, 1};
  Color pressed{0.78f, 0.78f, 0.78f, 1};
  Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
};

class Selectable : public Component,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler {
 public:
  bool interactable = true;
  // The graphic tinted by state; the first Graphic on this object when unset.
  Ref<Graphic> targetGraphic;
  ColorBlock colors;

  // Interactable, enabled and on an active object.
  bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
  bool isPressed() const { return pressed_; }
  bool isHovered() const { return hovered_; }

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 protected:
  // True once when a click follows a press made while interactable; clicks need both ends interactable.
  bool ConsumePress();
  void ApplyTint();

 private:
  bool pressed_ = false;
  bool hovered_ = false;
  bool armed_ = false;  // pressed while interactable; a click may follow
};

class Button : public Selectable, public PointerClickHandler {
 public:
  UiEvent<> onClick;
  void OnPointerClick(PointerEventData& e) override;
};

class Toggle : public Selectable, public PointerClickHandler {
 public:
  // Shown (enabled) exactly while the toggle is on, for instance a check mark.
  Ref<Graphic> graphic;
  UiEvent<bool> onValueChanged;

  bool isOn() const { return is_on_; }
  // Raises onValueChanged when the value changes.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick(PointerEventData& e) override;
  void OnEnable() override;

 private:
  void ShowGraphic();
  bool is_on_ = true;
};

}  // namespace engine
