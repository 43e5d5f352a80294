// A scene object that lives for the length of a smoke screen: it removes itself 10 s after it starts.
#pragma once

#include "platform/core/object.h"

namespace ironrace {

class SmokeScreen : public engine::Component {
 public:
  static constexpr float timeForSmokeScreen = 10;
  void Start() override;
};

}  // namespace ironrace
