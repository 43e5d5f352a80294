// GarageCamera: the main menu's camera drifts slowly around its rest place.
#pragma once

#include "platform/core/engine.h"

namespace ironrace {

class GarageCamera : public engine::Component {
 public:
  engine::SceneObject* CameraTransform = nullptr;  // the transform to drift; its own object when unset

  // The drift at game time t: (0.2 cos 0.2t, 0.1 sin 0.3t, 0).
  static engine::Vec3 Drift(double t);

  void Update() override;
};

}  // namespace ironrace
