// Input from real devices through SDL2: mouse button 0 or the first touch, and the keyboard.
// Whoever opens the window initialises SDL's video subsystem; this source only reads its events.
#pragma once

#include "platform/core/input.h"

namespace engine {

class SdlInput : public InputSource {
 public:
  explicit SdlInput(int screenHeight) : screen_height_(screenHeight) {}
  RawInput Poll() override;
  void SetScreenHeight(int h) { screen_height_ = h; }
  bool quitRequested() const { return quit_; }

 private:
  RawInput state_;
  int screen_height_;
  long long touch_finger_ = -1;  // the finger that acts as the primary pointer
  bool quit_ = false;
};

}  // namespace engine
