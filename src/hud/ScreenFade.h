// The HUD's fades of the whole screen through the scene's fade cover (in: covering it, before a scene
// change; out: showing the scene). A scene without a cover changes at once: a fade in completes on the
// spot and a fade out does nothing.
#pragma once

#include <functional>

namespace engine {
class Engine;
}

namespace ironrace {

void ScreenFadeIn(float speed, std::function<void()> onComplete);

// Leaves the battle for the main menu (scene 1). A build without the menu scene ends the game instead,
// so that the way back never leaves the player on a covered screen.
void LoadMainMenu(engine::Engine& engine);
void ScreenFadeOut(float speed);

}  // namespace ironrace
