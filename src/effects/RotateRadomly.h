// The spinning wheel of the battle tutorial's power-up pages: all its objects turn together about z to
// random angles, pausing 0.1 to 0.8 s at each; StopRotating brings them to rest at 45 degrees and then
// calls back. It turns in real time, one step a frame, so it also turns while game time is frozen (the
// tutorial freezes it on these pages).
#pragma once

#include <functional>
#include <vector>

#include "platform/core/engine.h"

namespace ironrace {

class RotateRadomly : public engine::Component {
 public:
  static constexpr float kSpeed = 180;   // degrees per real second
  static constexpr float kArrive = 3;    // degrees
  static constexpr float kRest = 45;     // degrees

  std::vector<engine::SceneObject*> ObjectsToRotate;
  engine::SceneObject* Finger = nullptr;  // kept upright
  float target = 0;
  bool IsRotating = false;
  std::function<void()> action;

  void StopRotating(std::function<void()> onStopped);
  void Start() override;
  void Update() override;

 private:
  float Angle() const;
  engine::Routine Spin();
};

}  // namespace ironrace
