// Recoil: kicks its object back 0.25 units along its local z and returns it within pi/10 s, playing its
// particle systems with every kick.
#pragma once

#include <vector>

#include "platform/core/engine.h"

namespace engine {
class ParticleSystem;
}

namespace ironrace {

class RepoundEffect : public engine::Component {
 public:
  std::vector<engine::ParticleSystem*> particles;
  bool start = false;
  float timer = 0;
  engine::Vec3 originalPos{0, 0, 0};

  // Restarts a running kick from its rest pose.
  void Play();
  void Start() override;
  void Update() override;

 private:
  bool rest_known_ = false;  // Play may come before Start; the rest pose is read once
};

}  // namespace ironrace
