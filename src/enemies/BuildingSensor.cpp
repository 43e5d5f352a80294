/*
 * Finds its building once and passes trigger contacts on to it: a tank or decoy inside feeds the
 * countdown, and a leaving tank hides the warning.
 */
#include "enemies/BuildingSensor.h"

#include "platform/physics/physics.h"

#include "enemies/DroneBuilding.h"

namespace ironrace {


void BuildingSensor::Start() { building = object().GetComponentInParent<DroneBuilding>(); }

void BuildingSensor::OnTriggerStay(engine::Collider& other) {
  if (!building) return;
  const std::string& tag = other.object().tag;
  // A decoy counts too, but TankInArea still needs opponentTank to be moving.
  if (tag == "Tank" || tag == "Decoy") building->TankInArea();
}

void BuildingSensor::OnTriggerExit(engine::Collider& other) {
  if (!building || other.object().tag != "Tank") return;
  if (building->HealthUI) building->HealthUI->HideWarning();
}


}  // namespace ironrace
