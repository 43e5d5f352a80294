// A hologram that glitches now and then: every 0.1 s a glitchChance draw sets "_GlitchIntensity" and dims
// "_GlowIntensity" for 0.05 to 0.1 s.
#pragma once

#include "platform/core/engine.h"

namespace engine {
class Material;
}

namespace ironrace {

class GlitchControl : public engine::Component {
 public:
  float glitchChance = 0.1f;
  engine::Material* hologramMaterial = nullptr;  // its renderer's, found when it wakes
  float glitchLoopWait = 0.1f;

  void Awake() override;
  void OnEnable() override;

 private:
  engine::Routine Glitches();
};

}  // namespace ironrace
