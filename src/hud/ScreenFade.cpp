/*
 * Sends fades to the scene's FadeScreen, if there is one, and takes the player out of the battle.
 */
#include "hud/ScreenFade.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/fade_screen.h"

namespace ironrace {

// onComplete may be empty; without a cover it runs inside this call.
void ScreenFadeIn(float speed, std::function<void()> onComplete) {
  if (engine::FadeScreen* fade = engine::FadeScreen::Instance())
    fade->FadeIn(speed, std::move(onComplete), false);
  else if (onComplete)
    onComplete();
}

void LoadMainMenu(engine::Engine& engine) {
  constexpr int kMenuScene = 1;
  // An empty name is the sign that this build has no menu scene.
  if (engine.sceneName(kMenuScene).empty()) {
    engine::log::Info("No main menu in this build; leaving the battle ends the game");
    engine.RequestQuit();
    return;
  }
  engine.LoadScene(kMenuScene);
}

void ScreenFadeOut(float speed) {
  if (engine::FadeScreen* fade = engine::FadeScreen::Instance()) fade->FadeOut(speed);
}

}  // namespace ironrace
