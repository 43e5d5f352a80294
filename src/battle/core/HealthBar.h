// The floating health bar the HUD makes for an enemy or a tank (HudSink::CreateHealthUI). Its owner
// shows, hides and destroys it through its scene object.
#pragma once

#include "platform/core/object.h"

namespace ironrace {

class HealthBar : public engine::Component {
 public:
  // Fill amount, 0..1 (clamped).
  virtual void SetHealth(float fill) = 0;
  virtual float health() const = 0;
  virtual void ShowWarning() = 0;
  virtual void HideWarning() = 0;
};

}  // namespace ironrace
