/*
 * Sways the camera by up to 0.2 sideways and 0.1 vertically, computed from absolute time so no
 * error accumulates.
 */
#include "tanks/GarageCamera.h"

#include <cmath>

namespace ironrace {

engine::Vec3 GarageCamera::Drift(double t) {
  return {static_cast<float>(0.2 * std::cos(0.2 * t)), static_cast<float>(0.1 * std::sin(0.3 * t)), 0};
}

void GarageCamera::Update() {
  engine::SceneObject* target = CameraTransform ? CameraTransform : &object();
  target->SetLocalPosition(Drift(engine().time().time));
}

}  // namespace ironrace
