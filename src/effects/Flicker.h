// An image that breathes: alpha 0.75 + 0.25 cos(2 t) in game time.
#pragma once

#include "platform/core/object.h"

namespace engine {
class Image;
}

namespace ironrace {

class Flicker : public engine::Component {
 public:
  engine::Image* image = nullptr;  // its own, found when it starts
  void Start() override;
  void Update() override;
};

}  // namespace ironrace
