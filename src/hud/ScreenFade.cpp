#include "hud/ScreenFade.h"

namespace ironrace {

void ScreenFadeIn(float /*speed*/, std::function<void()> onComplete) {
  if (onComplete) onComplete();
}

void ScreenFadeOut(float /*speed*/) {}

}  // namespace ironrace
