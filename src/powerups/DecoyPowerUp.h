// Decoy (1), targeted: a decoy with Buff health appears at once (half transparent), follows the finger and
// is set down on release; every roadside enemy within 50 units then attacks it instead of the tank. The
// decoys come from a pool filled with the scene, taken in turn.
#pragma once

#include <vector>

#include "platform/core/object.h"
#include "powerups/PowerUp.h"

namespace engine {
class Collider;
}

namespace ironrace {

class DecoyScript;

class DecoyPowerUp : public PowerUp {
 public:
  static constexpr float kRadius = 50;

  DecoyPowerUp();

  std::vector<DecoyScript*> Decoys;  // the pool
  int decoyIndex = 0;
  engine::Ref<DecoyScript> Instdecoy;  // the decoy of the current use

  using PowerUp::Apply;
  void Apply() override;
  void MouseDown(const engine::Vec3& Position) override;
  void Apply(const engine::Vec3& Position) override;

 private:
  std::vector<engine::Collider*> hits_;
};

}  // namespace ironrace
