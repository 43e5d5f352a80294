#include "hud/ScreenFade.h"

#include "platform/ui/fade_screen.h"

namespace ironrace {

void ScreenFadeIn(float speed, std::function<void()> onComplete) {
  if (engine::FadeScreen* fade = engine::FadeScreen::Instance())
    fade->FadeIn(speed, std::move(onComplete), false);
  else if (onComplete)
    onComplete();
}

void ScreenFadeOut(float speed) {
  if (engine::FadeScreen* fade = engine::FadeScreen::Instance()) fade->FadeOut(speed);
}

}  // namespace ironrace
