// The trigger zone of a drone building: a tank (or decoy) inside keeps the building counting toward
// its next drone.
#pragma once

#include "platform/core/engine.h"

namespace ironrace {

class DroneBuilding;

class BuildingSensor : public engine::Component {
 public:
  DroneBuilding* building = nullptr;  // found in the parents when it starts

  void Start() override;
  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
};

}  // namespace ironrace
