#include "platform/core/input.h"

namespace engine {

RawInput ScriptedInput::Poll() {
  RawInput out = state_;
  state_.typed.clear();  // typed text is an event of one frame
  return out;
}

Input::Input() : source_(std::make_unique<ScriptedInput>()) {}

void Input::SetSource(std::unique_ptr<InputSource> src) {
  source_ = src ? std::move(src) : std::make_unique<ScriptedInput>();
  before_ = now_ = RawInput{};
}

void Input::BeginFrame() {
  before_ = std::move(now_);
  now_ = source_->Poll();
}

}  // namespace engine
