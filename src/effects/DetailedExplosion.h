// An explosion of several particle systems and an optional light that burns lightTime seconds.
#pragma once

#include <vector>

#include "platform/core/object.h"

namespace engine {
class Light;
class ParticleSystem;
}  // namespace engine

namespace ironrace {

class DetailedExplosion : public engine::Component {
 public:
  std::vector<engine::ParticleSystem*> ps;
  float lightTime = 3;

  void Play();
  void Stop();
  void Awake() override;

 private:
  engine::Light* light_ = nullptr;
};

}  // namespace ironrace
