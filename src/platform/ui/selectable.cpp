/*
 * Turns pointer events into pressed and hovered flags and recolours one graphic from them. A press
 * arms the widget only while it is interactable; the button's and the toggle's click handlers act
 * only if ConsumePress finds it still armed and interactable.
 */
#include "platform/ui/selectable.h"

namespace engine {

void Selectable::OnPointerDown(PointerEventData&) {
  armed_ = IsInteractable();
  pressed_ = armed_;
  ApplyTint();
}

void Selectable::OnPointerUp(PointerEventData&) {
  pressed_ = false;
  ApplyTint();
}

void Selectable::OnPointerEnter(PointerEventData&) {
  hovered_ = true;
  ApplyTint();
}

void Selectable::OnPointerExit(PointerEventData&) {
  hovered_ = false;
  ApplyTint();
}

void Selectable::OnEnable() { ApplyTint(); }

void Selectable::OnDisable() {
  pressed_ = hovered_ = armed_ = false;
  ApplyTint();
}

// `interactable` is a plain field, so the tint catches up once a frame.
void Selectable::LateUpdate() { ApplyTint(); }

// The arming is spent even when the answer is no, so one press yields at most one accepted click.
bool Selectable::ConsumePress() {
  const bool ok = armed_ && IsInteractable();
  armed_ = false;
  return ok;
}

void Selectable::ApplyTint() {
  Graphic* g = targetGraphic.get();
  if (!g) g = object().GetComponent<Graphic>();
  if (!g) return;
  // The order of tests is the precedence: a widget both pressed and hovered shows the pressed
  // colour.
  if (!interactable) g->tint = colors.disabled;
  else if (pressed_) g->tint = colors.pressed;
  else if (hovered_) g->tint = colors.highlighted;
  else g->tint = colors.normal;
}

void Button::OnPointerClick(PointerEventData&) {
  if (ConsumePress()) onClick.Invoke();
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  is_on_ = on;
  ShowGraphic();
}

void Toggle::SetIsOn(bool on) {
  // Setting the current value again raises no event.
  if (on == is_on_) return;
  SetIsOnWithoutNotify(on);
  onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (ConsumePress()) SetIsOn(!is_on_);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  ShowGraphic();
}

void Toggle::ShowGraphic() {
  if (Graphic* g = graphic.get()) g->SetEnabled(is_on_);
}

}  // namespace engine
