// TargetScript: the tappable mark the Sniper power-up puts over a nearby enemy. It stands over its enemy
// on the screen; a tap fires the sniper shot at that enemy and takes every mark away.
#pragma once

#include "platform/core/engine.h"

namespace engine {
class Camera;
}

namespace ironrace {

class Enemy;

class TargetScript : public engine::Component {
 public:
  // Screen units above the enemy's screen point.
  static constexpr float kHeightOffset = 20;

  engine::Ref<Enemy> target;
  float damage = 0;                    // the strength the power-up handed over
  engine::Camera* camera = nullptr;    // the main camera, fetched at start

  void Set(Enemy* enemy, float buff);
  // The tap on the mark.
  void Clicked();

  void Start() override;
  void Update() override;
};

}  // namespace ironrace
