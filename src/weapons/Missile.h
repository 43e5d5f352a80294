// A tower's missile: an arcing shot that explodes on contact and knocks and hurts a tank it hits.
#pragma once

#include "weapons/Bullet.h"

namespace engine {
class TrailRenderer;
}

namespace ironrace {

class Missile : public Bullet {
 public:
  engine::ParticleSystem* explosion = nullptr;
  engine::SceneObject* Bullet = nullptr;       // the visible missile body
  engine::TrailRenderer* trail = nullptr;      // optional

  // The Bullet step; zero velocity; force forward x speed plus (0, 100, 0); show the body; clear the trail.
  void Fire(int level) override;
  // Any trigger contact while used: explode, retire after 3 s; a "Tank" it touched is knocked and hit.
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace ironrace
