/*
 * Each frame Update blends the unscaled frame time into deltaTime, formats it into text and, when
 * there is a label, restyles that label along the top edge of the screen.
 */
#include "effects/FPSDisplay.h"

#include <cmath>
#include <cstdio>

#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace ironrace {

std::string FPSDisplay::Format(float dt) {
  char buf[64];
  const double fps = dt > 0 ? 1.0 / dt : 0.0;
  std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", static_cast<double>(dt) * 1000.0, fps);
  return buf;
}

void FPSDisplay::Update() {
  // Moves a tenth of the way to the new frame time: from 0, steady frames of 0.02 s give 0.002,
  // then 0.0038.
  deltaTime += (engine().time().unscaledDeltaTime - deltaTime) * 0.1f;
  text = Format(deltaTime);
  if (!label) return;
  const int h = engine().screenHeight();
  label->text = text;
  label->fontSize = h * 4 / 100;
  label->color = engine::Color{0, 0, 0.5f, 1};
  auto& rect = engine::RectTransform::Of(label->object());
  rect.SetAnchors({0, 1}, {1, 1});
  rect.SetPivot({0, 1});
  rect.SetSizeDelta({0, static_cast<float>(h * 2 / 100)});
  rect.SetAnchoredPosition({0, 0});
}

}  // namespace ironrace
