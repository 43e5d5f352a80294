// The red screen flash: Show() sets the alpha to 0.35, and it falls by one per second from there (below
// zero too: the image stays invisible until the next Show).
#pragma once

#include "platform/core/object.h"

namespace engine {
class Image;
}

namespace ironrace {

class RedEffect : public engine::Component {
 public:
  engine::Image* image = nullptr;  // its own, found when it starts
  float alpha = 0;

  void Show() { alpha = 0.35f; }
  void Start() override;
  void Update() override;
};

}  // namespace ironrace
