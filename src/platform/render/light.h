// A light (state for the renderer): switched with SetEnabled, as every component.
#pragma once

#include "platform/core/engine.h"

namespace engine {

enum class LightType { Directional, Point, Spot };

class Light : public Component {
 public:
  LightType type = LightType::Point;
  Color color = Color::White();
  float intensity = 1.0f;
  float range = 10.0f;      // world units (point and spot)
  float spotAngle = 30.0f;  // degrees (spot)
};

}  // namespace engine
