/*
 * Keeps renderers registered with the engine's RenderWorld while they are enabled, and works out
 * the boxes by which cameras decide whether they see them. Enabling adds a renderer to the world's
 * list and disabling or destruction takes it off, with world_ as the shared link. Visibility runs
 * from isVisible through the world's cameras. Lines take their points from callers, while trails
 * record their own each late tick.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <string>

#include "platform/core/log.h"
#include "platform/render/render_world.h"

namespace engine {

Renderer::~Renderer() {
  // Null once OnDisable has run or the world has gone first, since both clear the link.
  if (world_) world_->Remove(this);
}

void Renderer::OnEnable() { RenderWorld::Of(engine()).Add(this); }

void Renderer::OnDisable() {
  if (world_) world_->Remove(this);
}

bool Renderer::isVisible() const {
  if (!IsActiveAndEnabled()) return false;
  auto* world = engine().ServiceIfAny<RenderWorld>();
  return world && world->AnyCameraSees(*this);
}

// ------------------------------------------------------------------ MeshRenderer

Bounds MeshRenderer::localBounds() const {
  switch (primitive) {
    case PrimitiveType::Cube:
    case PrimitiveType::Sphere:
      return {Vec3(-0.5f), Vec3(0.5f)};
    case PrimitiveType::Wedge:
      return {Vec3(-0.5f), Vec3(0.5f)};
    case PrimitiveType::Cylinder:
    case PrimitiveType::Capsule:
    case PrimitiveType::Cone:
      // Half extents of a shape 2 high, so a y scale of 2 makes it 4 high.
      return {Vec3(-0.5f, -1, -0.5f), Vec3(0.5f, 1, 0.5f)};
    case PrimitiveType::Plane:
      return {Vec3(-5, 0, -5), Vec3(5, 0, 5)};
    case PrimitiveType::Mesh:
      break;
  }
  return meshBounds.value_or(Bounds{Vec3(-0.5f), Vec3(0.5f)});
}

Bounds MeshRenderer::bounds() const { return localBounds().Transformed(object().localToWorld()); }

// ------------------------------------------------------------------ LineRenderer

void LineRenderer::SetPositionCount(int count) { points_.resize(static_cast<std::size_t>(std::max(count, 0)), Vec3(0)); }

void LineRenderer::SetPosition(int index, const Vec3& point) {
  if (index < 0 || index >= positionCount()) {
    log::Warning("LineRenderer '" + object().name + "': no point " + std::to_string(index) + " (it has " +
                 std::to_string(positionCount()) + "); set positionCount first");
    return;
  }
  points_[static_cast<std::size_t>(index)] = point;
}

Vec3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return Vec3(0);
  return points_[static_cast<std::size_t>(index)];
}

void LineRenderer::SetPositions(std::vector<Vec3> points) { points_ = std::move(points); }

// In local space an index out of range yields the object's origin, because the zero point is
// transformed too.
Vec3 LineRenderer::WorldPosition(int index) const {
  Vec3 p = GetPosition(index);
  return useWorldSpace ? p : object().TransformPoint(p);
}

float LineRenderer::WidthAt(float t) const { return math::Lerp(startWidth, endWidth, t); }

Color LineRenderer::ColorAt(float t) const { return math::Lerp(startColor, endColor, t); }

Bounds LineRenderer::bounds() const {
  if (points_.empty()) return {object().position(), object().position()};
  Bounds b{WorldPosition(0), WorldPosition(0)};
  for (int i = 1; i < positionCount(); ++i) b.Encapsulate(WorldPosition(i));
  b.Expand(std::max(startWidth, endWidth));
  return b;
}

// ------------------------------------------------------------------ TrailRenderer

void TrailRenderer::Forget(double now) {
  // Points are stored oldest first, so the scan stops at the first one young enough. With time 0.5
  // at now 10, a birth of 9.4 goes and 9.6 stays.
  auto keep = points_.begin();
  while (keep != points_.end() && now - keep->birth > static_cast<double>(time)) ++keep;
  points_.erase(points_.begin(), keep);
}

void TrailRenderer::LateUpdate() {
  const double now = engine().time().time;
  // Runs before the emitting check so that an existing trail still fades after recording stops.
  Forget(now);
  if (!emitting) return;
  const Vec3 here = object().position();
  // Measured from the last recorded point, not the last tick, so slow movement adds up: at 0.04 a
  // tick and a minimum of 0.1, the third tick records.
  if (points_.empty() || math::Distance(points_.back().position, here) >= minVertexDistance)
    points_.push_back({here, now});
}

Bounds TrailRenderer::bounds() const {
  if (points_.empty()) return {object().position(), object().position()};
  Bounds b{points_.front().position, points_.front().position};
  for (const auto& p : points_) b.Encapsulate(p.position);
  b.Expand(std::max(startWidth, endWidth));
  return b;
}

}  // namespace engine
