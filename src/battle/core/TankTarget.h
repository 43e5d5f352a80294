// A tank as the roadside enemies, their projectiles and the effects see it: something with health to hit,
// to knock with a blast, to aim at ahead of its motion, and to pay energy to. The tanks implement it; the
// battle names the local player's tank through Battle::PlayerTarget().
#pragma once

#include "battle/core/Damagable.h"

namespace ironrace {

class TankTarget : public Damagable {
 public:
  // Units per second of the last physics step; guns lead their aim by it.
  float CurrentSpeed = 0;
  // Roadside guns leave the tank alone while set (after the finish).
  bool Ignore = false;

  // Driving, as opposed to destroyed or respawning; enemies only engage a moving tank.
  virtual bool IsMoving() const { return true; }
  // A knock from a blast at `position`.
  virtual void AddForce(engine::Vec3 position) = 0;
  // A drone's or missile's blast on the tank.
  virtual void DroneExplosion() {}
  // An energy orb reached the tank.
  virtual void GotEnergy(int /*value*/) {}
};

}  // namespace ironrace
