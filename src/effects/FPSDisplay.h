// The frame-rate label: a smoothed frame time and the text "{ms} ms ({fps} fps)" for a label across the
// top of the screen, (screen height x 2) / 100 high in font size (screen height x 4) / 100.
#pragma once

#include <string>

#include "platform/core/engine.h"

namespace engine {
class Text;
}

namespace ironrace {

class FPSDisplay : public engine::Component {
 public:
  float deltaTime = 0;
  engine::Text* label = nullptr;  // the label it writes into, when the scene gives it one
  std::string text;

  void Update() override;
  // "{0:0.0} ms ({1:0.} fps)" of the smoothed frame time.
  static std::string Format(float deltaTime);
};

}  // namespace ironrace
