// Gathers the interface animations of its children when it starts; nothing more. Particles3D holds one
// particle object and does nothing.
#pragma once

#include <vector>

#include "platform/core/object.h"

namespace ironrace {

class AnimationController : public engine::Component {
 public:
  std::vector<engine::SceneObject*> animations;  // its children, gathered when it starts
  void Start() override { animations = object().children(); }
};

class Particles3D : public engine::Component {
 public:
  engine::SceneObject* Particle = nullptr;
};

}  // namespace ironrace
