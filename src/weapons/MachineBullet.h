// A machine-gun bullet (the player's gun and the roadside machine guns): flies straight, sparks on a hit.
#pragma once

#include "weapons/Bullet.h"

namespace ironrace {

class MachineBullet : public Bullet {
 public:
  engine::ParticleSystem* Sparks = nullptr;  // played on a hit
  engine::SceneObject* bullet = nullptr;     // the visible bullet

  // The Bullet step; zero velocity; force forward x speed; show the bullet.
  void Fire(int level) override;
  // Any trigger contact: sparks, hide, retire after 1 s; damage a Damagable it touched.
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace ironrace
