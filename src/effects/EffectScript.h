// The shine sweep over a widget: now and then (every MinSeconds to MaxSeconds) it runs along Direction at
// Speed until it is Offset away from its anchor, then jumps back.
#pragma once

#include "platform/core/engine.h"

namespace engine {
class RectTransform;
}

namespace ironrace {

class EffectScript : public engine::Component {
 public:
  float MinSeconds = 0.3f, MaxSeconds = 4, Speed = 200;
  engine::Vec3 Direction{1, 0, 0};
  bool active = false;
  float Offset = 300;
  engine::RectTransform* rect = nullptr;

  void OnEnable() override;
  void Update() override;

 private:
  engine::Routine Sweeps();
};

}  // namespace ironrace
