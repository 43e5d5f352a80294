// TrajectoryArc: draws the aiming line of the charged shot, shortened where it meets something.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/object.h"

namespace engine {
class LineRenderer;
}

namespace ironrace {

class TrajectoryArc : public engine::Component {
 public:
  engine::LineRenderer* lineRenderer = nullptr;  // fetched from its object at start when unset
  // Layers the aiming ray stops at: every one but the player's projectiles (layer 18); the builder also
  // leaves out the tank's own layer so the line never stops inside its own hull.
  uint32_t AimMask = ~(1u << 18);

  // Two points: the head, and head + acceleration x 0.6324555, cut short at the first thing in the way;
  // the colour goes from white toward red with `progress`.
  void DrawPath(engine::Vec3 acceleration, engine::Vec3 headPosition, float progress);
  const std::array<engine::Vec3, 2>& points() const { return points_; }
  engine::Color color() const { return color_; }

  void Start() override;

 private:
  std::array<engine::Vec3, 2> points_{};
  engine::Color color_;
};

}  // namespace ironrace
