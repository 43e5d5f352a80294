// AirStrike (0), targeted: one second after the aim is set a missile falls on the point, and every
// roadside enemy within 10 units takes Buff damage (the Buff at impact). Tanks are not hit.
#pragma once

#include <vector>

#include "platform/core/routine.h"
#include "powerups/PowerUp.h"

namespace engine {
class Collider;
}

namespace ironrace {

class Enemy;
class GroundMarker;

class AirStrikePowerUp : public PowerUp {
 public:
  static constexpr float kRadius = 10;
  static constexpr float kDelay = 1;

  AirStrikePowerUp();

  GroundMarker* powerUpCircle = nullptr;  // ground marker of the strike area

  using PowerUp::Apply;
  void Apply() override;
  void MouseDown(const engine::Vec3& Position) override;
  void Apply(const engine::Vec3& Position) override;
  // The missile's impact at `position`.
  void Impact(const engine::Vec3& position);

 private:
  engine::Routine Strike(engine::Vec3 position);
  std::vector<engine::Collider*> hits_;  // reused by every impact
  std::vector<engine::Ref<Enemy>> enemies_;
};

}  // namespace ironrace
