// The ears of the scene: positioned sounds are heard from the object that holds the enabled listener
// (the battle camera), quieter with distance and panned to the side they come from. Without a listener,
// positioned sounds play at their own volume. The listener enabled last is the one that hears.
#pragma once

#include "platform/core/engine.h"

namespace engine {

class AudioListener : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
