// The HUD's fades of the whole screen through the scene's fade cover (in: covering it, before a scene
// change; out: showing the scene). A scene without a cover changes at once: a fade in completes on the
// spot and a fade out does nothing.
#pragma once

#include <functional>

namespace ironrace {

void ScreenFadeIn(float speed, std::function<void()> onComplete);
void ScreenFadeOut(float speed);

}  // namespace ironrace
