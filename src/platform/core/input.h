// Input: the primary pointer (mouse button 0 or the first touch) and keyboard keys.
//
// A source reports the raw state once per frame; Input derives down (this frame), held and up (this
// frame). SdlInput (in the window layer) reads real devices; ScriptedInput is driven by tests and by
// headless runs.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "platform/core/math.h"

namespace engine {

// Keys by name: letters and digits as themselves ("a", "7"), and "escape", "space", "return",
// "backspace", "left", "right", "up", "down", "tab", "lctrl" (the left Control key).
using Key = std::string;

struct RawInput {
  bool pointerPressed = false;
  Vec2 pointerPosition{0, 0};  // pixels, origin bottom-left, y up
  std::set<Key> keys;          // keys held
  std::string typed;           // text typed this frame (UTF-8)
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual RawInput Poll() = 0;
};

// Input a test or a headless pilot sets by hand; it holds its state until changed.
class ScriptedInput : public InputSource {
 public:
  RawInput Poll() override;
  void SetPointer(bool pressed, Vec2 position) { state_.pointerPressed = pressed; state_.pointerPosition = position; }
  void MovePointer(Vec2 position) { state_.pointerPosition = position; }
  void Press(const Key& k) { state_.keys.insert(k); }
  void Release(const Key& k) { state_.keys.erase(k); }
  void Type(std::string text) { state_.typed += std::move(text); }

 private:
  RawInput state_;
};

class Input {
 public:
  Input();
  void SetSource(std::unique_ptr<InputSource> src);
  InputSource* source() const { return source_.get(); }
  // The scripted source, when that is the one in use; null otherwise.
  ScriptedInput* scripted() const { return dynamic_cast<ScriptedInput*>(source_.get()); }
  void BeginFrame();

  bool GetPointerDown() const { return now_.pointerPressed && !before_.pointerPressed; }
  bool GetPointer() const { return now_.pointerPressed; }
  bool GetPointerUp() const { return !now_.pointerPressed && before_.pointerPressed; }
  Vec2 pointerPosition() const { return now_.pointerPosition; }
  bool GetKeyDown(const Key& k) const { return now_.keys.count(k) && !before_.keys.count(k); }
  bool GetKey(const Key& k) const { return now_.keys.count(k) > 0; }
  bool GetKeyUp(const Key& k) const { return !now_.keys.count(k) && before_.keys.count(k); }
  const std::string& typedText() const { return now_.typed; }

 private:
  std::unique_ptr<InputSource> source_;
  RawInput before_, now_;
};

}  // namespace engine
