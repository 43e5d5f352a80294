// The second class of kind 10: instead of a wall it lays a proximity mine 30 units ahead of the opponent.
// Online the mine lies on the other device ("offenseAttack" with kind 10), which says "hideDrone" through
// this object's networked view when its mine is gone.
#pragma once

#include "powerups/PowerUp.h"

namespace engine {
class NetworkView;
}

namespace ironrace {

class ProxyMine;

class ProxyPowerUp : public PowerUp {
 public:
  static constexpr float kPlayerAhead = 30;

  ProxyMine* Mine = nullptr;       // laid in front of the local tank when this peer is attacked
  ProxyMine* GhostMine = nullptr;  // shown on the opponent's side
  engine::NetworkView* view = nullptr;

  void Start() override;

  using PowerUp::Apply;
  using PowerUp::Offense;
  void Apply() override;
  void Offense(float buff) override;
  void Apply(const engine::Vec3& position, const engine::Vec3& direction) override;
  // Receiver of "hideDrone".
  void hideDrone();
};

}  // namespace ironrace
