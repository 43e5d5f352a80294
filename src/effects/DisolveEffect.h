// Dissolve: shows its object for 3 s while the material's "_Amount" runs from 3 down to 0, then hides
// the object again and calls back.
#pragma once

#include <functional>

#include "platform/core/engine.h"

namespace engine {
class Material;
}

namespace ironrace {

class DisolveEffect : public engine::Component {
 public:
  engine::Material* DissolveMaterial = nullptr;  // the scene's; the renderer's material of its object when unset
  std::function<void()> finished;
  bool active = false;
  float time = 0;

  void Play(std::function<void()> onFinished);
  // Puts the material at rest ("_Amount" 1, as a play leaves it) when the scene is built, so that the
  // first play mid-battle changes the property instead of adding it (which allocates).
  void Prepare();
  void Update() override;

 private:
  engine::Material* Material();
};

}  // namespace ironrace
