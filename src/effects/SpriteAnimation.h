// A blinking sprite sequence: after 0.25 s each frame shows for 0.1 s and hides for 0.1 s, for `time`
// seconds (1.5 when enabled, 2 on Play), then the object hides itself.
#pragma once

#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/graphic.h"

namespace ironrace {

class SpriteAnimation : public engine::Component {
 public:
  std::vector<engine::SpriteHandle> Seq;
  engine::Image* image = nullptr;  // its own, found when it wakes
  int index = 0;
  float time = 1.5f;

  void Play();
  void Awake() override;
  void OnEnable() override;

 private:
  engine::Routine Blink();
};

}  // namespace ironrace
