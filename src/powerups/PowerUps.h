// A short-lived floating power-up token: it carries a kind, shrinks after 1 s and is gone after 2 s.
#pragma once

#include "platform/core/object.h"

namespace ironrace {

class PowerUps : public engine::Component {
 public:
  int type = 0;     // a PowerUpTypes value
  float timer = 0;  // seconds since it appeared

  void GetDestroyed();
  void Update() override;
};

}  // namespace ironrace
