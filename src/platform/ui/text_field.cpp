/*
 * Edits one string: typed or assigned text goes through Filtered, then Apply stores it, mirrors it
 * to the widgets and raises the change event. Focus is a flag kept beside the UI system's
 * selection. It is gained through ActivateInputField or OnSelect and lost through LoseFocus, which
 * does nothing when the field has no focus.
 */
#include "platform/ui/text_field.h"

#include "platform/ui/ui_system.h"
#include "platform/ui/utf8.h"

namespace engine {

std::string TextField::Filtered(std::string base, std::string_view typed) const {
  // The limit counts what is already in `base`: with a limit of 5 and "abc" in the field, typing
  // "defg" appends only "de".
  std::size_t count = utf8::Length(base);
  for (char32_t cp : utf8::Decode(typed, /*dropInvalid=*/true)) {
    if (characterLimit > 0 && count >= static_cast<std::size_t>(characterLimit)) break;
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) continue;  // one-line field: no controls
    if (contentType == ContentType::IntegerNumber) {
      const bool digit = cp >= U'0' && cp <= U'9';
      // `count` includes the base, so a minus is accepted only as the first character of the whole
      // text.
      if (!digit && !(cp == U'-' && count == 0)) continue;
    } else if (contentType == ContentType::Alphanumeric) {
      const bool alnum = (cp >= U'0' && cp <= U'9') || (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z');
      if (!alnum) continue;
    }
    utf8::Append(base, cp);
    ++count;
  }
  return base;
}

void TextField::Apply(std::string next, bool notify) {
  const bool changed = next != text_;
  text_ = std::move(next);
  // Runs before the event, so listeners already find the new text in the widgets.
  Mirror();
  if (changed && notify) onValueChanged.Invoke(text_);
}

void TextField::SetText(const std::string& text) { Apply(Filtered({}, text), true); }
void TextField::SetTextWithoutNotify(const std::string& text) { Apply(Filtered({}, text), false); }

void TextField::Mirror() {
  if (Text* t = textComponent.get()) t->text = text_;
  if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

void TextField::ActivateInputField() {
  if (!IsInteractable()) return;
  engine().Service<UiSystem>().SetSelected(&object());
  focused_ = true;
}

void TextField::LoseFocus(bool notify) {
  if (!focused_) return;
  focused_ = false;  // first: the deselect below must not end the edit a second time
  if (auto* ui = engine().ServiceIfAny<UiSystem>(); ui && ui->selected() == &object()) ui->SetSelected(nullptr);
  if (notify) onEndEdit.Invoke(text_);
}

void TextField::DeactivateInputField() { LoseFocus(true); }

void TextField::OnSelect() {
  if (IsInteractable()) focused_ = true;
}

void TextField::OnDeselect() { LoseFocus(true); }

void TextField::ProcessKeyboard(const Input& input) {
  if (!focused_) return;
  if (!IsInteractable()) {
    DeactivateInputField();
    return;
  }
  std::string next = text_;
  if (!input.typedText().empty()) next = Filtered(std::move(next), input.typedText());
  // Comes after the typed text, so with both in one frame backspace removes the last character
  // just typed.
  if (input.GetKeyDown("backspace")) utf8::PopBack(next);
  const std::weak_ptr<char> alive = Alive();  // a listener may destroy this field
  if (next != text_) Apply(std::move(next), true);
  if (alive.expired()) return;
  // Focus is tested again because a change listener may have ended the edit.
  if (focused_ && input.GetKeyDown("return")) {
    onSubmit.Invoke(text_);
    DeactivateInputField();
  }
}

void TextField::OnEnable() {
  Selectable::OnEnable();
  Mirror();
}

// A field that goes away mid-edit just drops the keyboard: its listeners may be going away with it.
void TextField::OnDisable() {
  LoseFocus(false);
  Selectable::OnDisable();
}

}  // namespace engine
