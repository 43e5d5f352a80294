// SmokeScreen (5), targeted: a smoke cloud at the aim point for 10 s; while the local tank is inside, the
// damage it takes is lowered by Buff percent. The clouds come from a pool filled with the scene.
#pragma once

#include <vector>

#include "powerups/PowerUp.h"

namespace ironrace {

class GroundMarker;
class SmokeScript;

class SmokeScreenPowerUp : public PowerUp {
 public:
  GroundMarker* Target = nullptr;   // ground marker of the smoke area
  std::vector<SmokeScript*> Smoke;  // the cloud pool, taken in turn
  int smokeIndex = 0;

  using PowerUp::Apply;
  void Apply() override;
  void MouseDown(const engine::Vec3& Position) override;
  void Apply(const engine::Vec3& Position) override;
  void DestroySmokeScreen() {}
};

}  // namespace ironrace
