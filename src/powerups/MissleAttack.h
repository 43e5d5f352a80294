// Sniper (13): every roadside enemy within 30 units of the own tank gets a target mark; tapping a mark
// (Shoot) fires the sniper missile at that enemy (100 on impact) and removes every mark.
#pragma once

#include <vector>

#include "platform/physics/physics.h"
#include "powerups/PowerUp.h"

namespace engine {
class Collider;
}

namespace ironrace {

class Enemy;

class MissleAttack : public PowerUp {
 public:
  static constexpr float kRadius = 30;

  MissleAttack();

  uint32_t Layer = engine::layers::kAll;  // layers searched for enemies to mark

  using PowerUp::Apply;
  void Apply() override;
  // A tap on `enemy`'s mark.
  void Shoot(Enemy* enemy);

 private:
  std::vector<engine::Collider*> hits_;
};

}  // namespace ironrace
