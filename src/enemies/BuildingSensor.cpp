#include "enemies/BuildingSensor.h"

#include "platform/physics/physics.h"
#include "tanks/HealthUI.h"

// The drone building is the power-ups' component; the sensor reports to it when it is part of the build.
#if __has_include("powerups/DroneBuilding.h")
#include "powerups/DroneBuilding.h"
#define IRONRACE_HAS_DRONE_BUILDING 1
#endif

namespace ironrace {

#ifdef IRONRACE_HAS_DRONE_BUILDING

void BuildingSensor::Start() { building = object().GetComponentInParent<DroneBuilding>(); }

void BuildingSensor::OnTriggerStay(engine::Collider& other) {
  if (!building) return;
  const std::string& tag = other.object().tag;
  if (tag == "Tank" || tag == "Decoy") building->TankInArea();
}

void BuildingSensor::OnTriggerExit(engine::Collider& other) {
  if (!building || other.object().tag != "Tank") return;
  if (building->HealthUI) building->HealthUI->HideWarning();
}

#else

void BuildingSensor::Start() {}
void BuildingSensor::OnTriggerStay(engine::Collider&) {}
void BuildingSensor::OnTriggerExit(engine::Collider&) {}

#endif

}  // namespace ironrace
