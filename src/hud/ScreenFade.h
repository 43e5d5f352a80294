// The HUD's fades of the whole screen (in: covering it, before a scene change; out: showing the scene).
// Until the scene carries a full-screen fade, a fade in completes at once and a fade out does nothing,
// so every path that waits for a fade still reaches its end.
#pragma once

#include <functional>

namespace ironrace {

void ScreenFadeIn(float speed, std::function<void()> onComplete);
void ScreenFadeOut(float speed);

}  // namespace ironrace
