// Removes its object timeToDestroy seconds after it starts.
#pragma once

#include "platform/core/object.h"

namespace ironrace {

class DestroyAfterSomeTime : public engine::Component {
 public:
  float timeToDestroy = 5;
  void Start() override;
};

}  // namespace ironrace
