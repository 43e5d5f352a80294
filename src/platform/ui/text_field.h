// TextField: a one-line text entry. A press on it gives it the keyboard; while it has the keyboard, the
// text typed each frame (engine Input::typedText) is appended, "backspace" removes the last character
// and "return" submits and lets the keyboard go. A press anywhere else ends the edit (onEndEdit); a field
// deactivated or destroyed mid-edit drops the keyboard without events.
//
// The entered text is always valid UTF-8 without control characters, and never longer than
// `characterLimit` characters (code points; 0: no limit). Its `textComponent` mirrors it at once, and the
// `placeholder` shows while it is empty.
#pragma once

#include <string>

#include "platform/core/input.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace engine {

enum class ContentType {
  Standard,
  IntegerNumber,  // digits, with an optional leading minus
  Alphanumeric,   // ASCII letters and digits
};

class TextField : public Selectable, public SelectHandler {
 public:
  int characterLimit = 0;
  ContentType contentType = ContentType::Standard;
  Ref<Text> textComponent;
  Ref<Graphic> placeholder;

  UiEvent<const std::string&> onValueChanged;
  UiEvent<const std::string&> onSubmit;   // "return" pressed
  UiEvent<const std::string&> onEndEdit;  // the keyboard left the field (after onSubmit on "return")

  const std::string& text() const { return text_; }
  // Filtered and cut to the limit like typed text; raises onValueChanged when the text changes.
  void SetText(const std::string& text);
  void SetTextWithoutNotify(const std::string& text);

  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();

  // Reads this frame's typing; the UiSystem calls it for the field that has the keyboard.
  void ProcessKeyboard(const Input& input);

  void OnSelect() override;
  void OnDeselect() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Appends what the content type and the limit allow of `typed` to `base`.
  std::string Filtered(std::string base, std::string_view typed) const;
  void Apply(std::string next, bool notify);
  void LoseFocus(bool notify);
  void Mirror();

  std::string text_;
  bool focused_ = false;
};

}  // namespace engine
