#include "powerups/GroundMarker.h"

#include <algorithm>

#include "platform/render/renderer.h"

namespace ironrace {

void GroundMarker::Awake() {
  renderers_ = object().GetComponentsInChildren<engine::MeshRenderer>(true);
  // Each part keeps its own share of the fade: a clear disc stays clear under a bright rim.
  baseAlpha_.clear();
  for (auto* r : renderers_) baseAlpha_.push_back(r ? r->material().color.a : 1.0f);
}

void GroundMarker::SetAlpha(float a) {
  alpha = std::clamp(a, 0.0f, 1.0f);
  for (std::size_t i = 0; i < renderers_.size(); ++i)
    if (renderers_[i]) renderers_[i]->material().color.a = alpha * baseAlpha_[i];
}

void GroundMarker::Show() {
  // A marker shown again while it fades out fades back in from where it is.
  if (!object().activeSelf()) SetAlpha(0);
  fading = 1;
  object().SetActive(true);
}

void GroundMarker::Hide() {
  if (!object().activeSelf()) return;
  fading = -1;
}

void GroundMarker::Update() {
  if (fading == 0) return;
  SetAlpha(alpha + static_cast<float>(fading) * kFadeRate * engine::DeltaTime());
  if (fading > 0 && alpha >= 1) fading = 0;
  if (fading < 0 && alpha <= 0) {
    fading = 0;
    object().SetActive(false);
  }
}

}  // namespace ironrace
