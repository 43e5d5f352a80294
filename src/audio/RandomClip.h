// Plays one of its clips, chosen at random, on its object's sound source; silent while sound effects
// are switched off ("SFX" is 0 when it starts).
#pragma once

#include <memory>
#include <vector>

#include "platform/core/engine.h"

namespace engine {
struct AudioClip;
class AudioSource;
}  // namespace engine

namespace ironrace {

class RandomClip : public engine::Component {
 public:
  std::vector<std::shared_ptr<const engine::AudioClip>> Clips;
  engine::AudioSource* source = nullptr;

  void Start() override;
  void Play();
};

}  // namespace ironrace
