// The proximity mine of the kind-10 alternative: laid InitOffset units ahead of its target's tank along
// the route, it explodes (a knock on the tank) once that tank comes within TriggerOffset. The mine laid in
// front of the AI (IsAI) stands for one the AI shoots down: it goes away by itself after 1 to 10 s.
#pragma once

#include <functional>

#include "enemies/Enemy.h"

namespace ironrace {

class Tank;

class ProxyMine : public Enemy {
 public:
  Tank* target = nullptr;
  bool active = false;
  std::function<void()> onDestroyed;
  bool IsAI = false;
  int TriggerOffset = 10;
  int InitOffset = 30;

  void Set(Tank* target);
  void Set(Tank* target, std::function<void()> destroyed);
  void Explode();
  void Destroy();
  void Die() override;

  void Awake() override;
  void Update() override;
};

}  // namespace ironrace
