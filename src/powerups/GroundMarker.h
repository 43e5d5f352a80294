// A ground marker of a targeted power-up (the air strike's circle, the napalm strip, the smoke area):
// Show() activates it and fades its renderers in at 2 alpha per second (each up to its own alpha), Hide() fades it out at the same
// rate and then deactivates it.
#pragma once

#include <vector>

#include "platform/core/object.h"

namespace engine {
class MeshRenderer;
}

namespace ironrace {

class GroundMarker : public engine::Component {
 public:
  static constexpr float kFadeRate = 2;  // alpha per second

  float alpha = 0;
  int fading = 0;  // +1 in, -1 out, 0 resting

  void Show();
  void Hide();
  bool Shown() const { return object().activeSelf() && fading >= 0; }

  void Awake() override;
  void Update() override;

 private:
  void SetAlpha(float a);
  std::vector<engine::MeshRenderer*> renderers_;
  std::vector<float> baseAlpha_;  // each renderer's alpha when fully shown
};

}  // namespace ironrace
