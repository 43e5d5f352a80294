// A roadside building that releases attack drones while a tank drives past: a moving tank inside its
// sensor counts the building down; then the door swings open over pi seconds and one drone flies out at
// pi/3. Destroyed, it pays an energy orb like a gun.
#pragma once

#include <vector>

#include "enemies/Enemy.h"

namespace ironrace {

class DroneEnemy;

class DroneBuilding : public Enemy {
 public:
  static constexpr float kReleaseAt = 1.0471976f;  // pi / 3: the drone leaves as the door is open
  static constexpr float kCycleEnd = 3.1415927f;   // pi: the door has swung shut again

  engine::Template Drone;              // the attack drone (carries a DroneEnemy)
  float currentTimer = 0;              // count-down to the next release, then the door clock
  float RespawnTime = 3;               // seconds of a moving tank's presence before a release
  bool GenerateDrone = false;          // a release cycle runs
  engine::SceneObject* Door = nullptr;
  bool once = false;                   // this cycle's drone is out
  int dronesReleased = 0;
  // Drones built when the building starts and flown again after each death, so a release builds
  // nothing mid-battle; a release with every one of them out builds one more from the template.
  int PoolSize = 2;
  std::vector<DroneEnemy*> pool;

  // From the sensor at every physics step while a tank (or decoy) stays inside.
  void TankInArea();
  void TankOut();

  void Start() override;
  void Update() override;
  void Die() override;
};

}  // namespace ironrace
