// FallUI: a label that drops onto its resting height, bounces a little and settles. It falls in the
// widget's anchored height, in interface units per second.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/tween.h"

namespace engine {
class RectTransform;
}

namespace ironrace {

class FallUI : public engine::UIAnimation {
 public:
  // Below this speed a landing stops the fall instead of bouncing.
  static constexpr float kBounceSpeed = 50;
  static constexpr float kBounce = 0.3f;  // share of the speed a bounce keeps, upward

  float Acc = 1500;
  float Velocity = 300;                   // downward
  float YPosition = 0;                    // the resting anchored height
  engine::RectTransform* rect = nullptr;
  bool once = false;                      // it has landed at least once

  void Play() override;
  void Start() override;
  void Update() override;
};

}  // namespace ironrace
