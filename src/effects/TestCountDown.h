// A test aid: Space restarts whatever plays when its object is activated (it is switched off and on).
#pragma once

#include <vector>

#include "platform/core/object.h"

namespace ironrace {

class TestCountDown : public engine::Component {
 public:
  std::vector<engine::SceneObject*> UITransforms;  // not used
  void Update() override;
};

}  // namespace ironrace
