/*
 * Turns a collider's fields and its object's scale into plain measurements, then into a world
 * position and axis-aligned bounds. GeometryOf comes first: it replaces unusable numbers and
 * applies the scale, and ShapeOrigin and ShapeBounds work from its result. A mesh is the
 * exception, as its vertices are scaled only while its bounds are measured. Nothing here keeps
 * state between calls.
 */
#include "platform/physics/shape_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::physics_detail {

namespace {
// Negative sizes count by their magnitude; zero, tiny or non-finite ones become kMinExtent, so no
// box edge or radius collapses to nothing.
float Extent(float v) {
  if (!std::isfinite(v)) return kMinExtent;
  return std::max(std::fabs(v), kMinExtent);
}
Vec3 AbsScale(const Vec3& s) {
  auto one = [](float v) { return std::isfinite(v) ? std::fabs(v) : 1.0f; };
  return {one(s.x), one(s.y), one(s.z)};
}
}  // namespace

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quat& q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

Geometry GeometryOf(const Collider& c, const Vec3& scale) {
  Geometry g;
  g.kind = c.shape();
  g.scale = scale;
  const Vec3 s = AbsScale(scale);
  // Uses the signed scale, unlike the sizes, so a mirrored object has its shape's offset mirrored
  // too.
  g.offset = Finite(c.center) ? c.center * scale : Vec3(0);
  switch (g.kind) {
    case ColliderShape::Box: {
      const auto& b = static_cast<const BoxCollider&>(c);
      g.halfExtents = {Extent(b.size.x * s.x * 0.5f), Extent(b.size.y * s.y * 0.5f), Extent(b.size.z * s.z * 0.5f)};
      break;
    }
    case ColliderShape::Sphere: {
      const auto& sp = static_cast<const SphereCollider&>(c);
      g.radius = Extent(sp.radius * std::max({s.x, s.y, s.z}));
      break;
    }
    case ColliderShape::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      g.radius = Extent(cap.radius * std::max(s.x, s.z));
      const float height = std::isfinite(cap.height) ? std::fabs(cap.height) * s.y : 0.0f;
      // Half the distance between the cap centres. Radius 0.5 and height 2 at scale (1, 2, 1) give
      // height 4 and 2 - 0.5 = 1.5; a height under two radii gives 0, a sphere.
      g.halfSegment = std::max(0.0f, height * 0.5f - g.radius);
      break;
    }
    case ColliderShape::Mesh:
      break;
  }
  return g;
}

Vec3 ShapeOrigin(const Geometry& g, const Vec3& objectPosition, const Quat& objectRotation) {
  return objectPosition + objectRotation * g.offset;
}

void ShapeBounds(const Collider& c, const Geometry& g, const Vec3& origin, const Quat& rotation, Vec3& min,
                 Vec3& max) {
  const glm::mat3 r = glm::mat3_cast(rotation);
  auto boxAround = [&](const Vec3& half) {
    // Extent of a rotated box along each world axis: |R| * half.
    Vec3 e{0};
    // glm matrices are indexed column first, so r[j][i] is row i, column j. Half extents (2, 1, 1)
    // turned 90 degrees about y give (1, 1, 2).
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) e[i] += std::fabs(r[j][i]) * half[j];
    min = origin - e;
    max = origin + e;
  };
  switch (g.kind) {
    case ColliderShape::Box:
      boxAround(g.halfExtents);
      return;
    case ColliderShape::Sphere:
      min = origin - Vec3(g.radius);
      max = origin + Vec3(g.radius);
      return;
    case ColliderShape::Capsule: {
      const Vec3 tip = r * Vec3(0, g.halfSegment, 0);
      min = glm::min(origin + tip, origin - tip) - Vec3(g.radius);
      max = glm::max(origin + tip, origin - tip) + Vec3(g.radius);
      return;
    }
    case ColliderShape::Mesh: {
      const auto& m = static_cast<const MeshCollider&>(c);
      // Without this, an empty mesh would return the inverted starting bounds below, with min
      // above max.
      if (m.vertices.empty()) {
        min = max = origin;
        return;
      }
      min = Vec3(std::numeric_limits<float>::max());
      max = Vec3(-std::numeric_limits<float>::max());
      for (const Vec3& v : m.vertices) {
        const Vec3 w = origin + r * (v * g.scale);
        min = glm::min(min, w);
        max = glm::max(max, w);
      }
      return;
    }
  }
}

}  // namespace engine::physics_detail

namespace engine {

void MeshCollider::MakePlane(MeshCollider& m, float sizeX, float sizeZ) {
  // Taking magnitudes keeps the corner order, and so the facing, the same when a size is negative.
  const float x = std::fabs(sizeX) * 0.5f, z = std::fabs(sizeZ) * 0.5f;
  m.vertices = {{-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}};
  m.indices = {0, 2, 1, 0, 3, 2};  // both triangles face +y
  m.MeshChanged();
}

}  // namespace engine
