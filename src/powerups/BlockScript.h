// The wall's health: a roadside enemy that holds the tank it stands in front of until it is shot down.
// A second wall on a standing one only adds its health.
#pragma once

#include <functional>

#include "enemies/Enemy.h"

namespace ironrace {

class Tank;

class BlockScript : public Enemy {
 public:
  std::function<void()> destroyed;
  Tank* target = nullptr;

  void Set(Tank* target, float buff, std::function<void()> onDestroyed);
  void Die() override;

  void Awake() override;
  void Start() override;
  void Update() override;
};

}  // namespace ironrace
