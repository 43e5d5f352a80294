// Napalm (3), targeted: three missiles strike along a strip laid at the aim point in the tank's heading;
// each hits everything damageable within 2 units of its blast for 100, tanks included. Buff is unused.
#pragma once

#include "powerups/PowerUp.h"

namespace ironrace {

class GroundMarker;

class NapalmPowerUp : public PowerUp {
 public:
  GroundMarker* Target = nullptr;  // ground marker of the strip

  using PowerUp::Apply;
  void Apply() override;
  void MouseDown(const engine::Vec3& Position) override;
  void Apply(const engine::Vec3& Position) override;
};

}  // namespace ironrace
