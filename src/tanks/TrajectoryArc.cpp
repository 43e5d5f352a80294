#include "tanks/TrajectoryArc.h"

#include "platform/physics/physics.h"
#include "platform/render/renderer.h"

namespace ironrace {

namespace {
// The segment covers the shell's first 0.63 s of flight at the aimed speed.
constexpr float kSegmentSeconds = 0.6324555f;
}  // namespace

void TrajectoryArc::Start() {
  if (!lineRenderer) lineRenderer = object().GetComponent<engine::LineRenderer>();
}

void TrajectoryArc::DrawPath(engine::Vec3 acceleration, engine::Vec3 headPosition, float progress) {
  color_ = engine::math::Lerp(engine::Color::White(), engine::Color::Red(), progress);
  const engine::Vec3 segment = acceleration * kSegmentSeconds;
  const float length = engine::math::Magnitude(segment);
  engine::Vec3 end = headPosition + segment;
  if (length > 1e-6f) {
    // Trigger volumes (turn points, sensors) are not in the shell's way.
    const engine::Ray ray{headPosition, segment / length};
    if (auto hit = engine::PhysicsWorld::Of(engine()).Raycast(ray, length, AimMask, false)) end = hit->point;
  }
  points_ = {headPosition, end};
  if (lineRenderer) {
    lineRenderer->useWorldSpace = true;
    lineRenderer->startColor = color_;
    lineRenderer->endColor = color_;
    if (lineRenderer->positionCount() != 2) lineRenderer->SetPositionCount(2);
    lineRenderer->SetPosition(0, points_[0]);
    lineRenderer->SetPosition(1, points_[1]);
  }
}

}  // namespace ironrace
