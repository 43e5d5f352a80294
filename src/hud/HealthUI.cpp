/*
 * Keeps a health bar above its object by projecting the object's position to the screen after the
 * frame's updates, and clamps the health it shows.
 */
#include "hud/HealthUI.h"

#include <algorithm>
#include <cmath>

#include "platform/render/camera.h"
#include "platform/ui/graphic.h"

namespace ironrace {

void HealthUI::Start() {
  if (!mainCamera) mainCamera = engine::Camera::Main(engine());
}

void HealthUI::SetHealth(float fill) {
  // Clamp lets NaN through, since its comparisons are false, so NaN becomes 0 first.
  fill_ = std::isnan(fill) ? 0.0f : std::clamp(fill, 0.0f, 1.0f);
  if (HealthFill) HealthFill->fillAmount = fill_;
}

void HealthUI::ShowWarning() {
  if (Warning) Warning->SetActive(true);
}

void HealthUI::HideWarning() {
  if (Warning) Warning->SetActive(false);
}

void HealthUI::LateUpdate() {
  if (!objTransform || !mainCamera) return;
  const engine::Vec3 screen = mainCamera->WorldToScreenPoint(objTransform->position());
  object().SetPosition({screen.x, screen.y + HeightOffset, 0});
}

}  // namespace ironrace
