// Shape geometry shared by the world (building Bullet shapes) and the colliders (bounds).
#pragma once

#include "platform/physics/physics.h"

namespace engine::physics_detail {

// Smallest extent of a shape: zero-sized shapes would make Bullet's distance tests degenerate.
inline constexpr float kMinExtent = 1e-4f;

// A collider's shape with its object's scale applied.
struct Geometry {
  ColliderShape kind = ColliderShape::Box;
  Vec3 halfExtents{0.5f};  // box
  float radius = 0.5f;     // sphere, capsule
  float halfSegment = 0;   // capsule: half the distance between the centres of its caps
  Vec3 offset{0};          // the collider's centre in the object's frame, scaled
  Vec3 scale{1};           // the object's lossy scale (meshes scale their vertices by it)
  bool operator==(const Geometry&) const = default;
};

Geometry GeometryOf(const Collider& c, const Vec3& scale);

// World pose of the shape: the object's pose moved by the scaled centre offset.
Vec3 ShapeOrigin(const Geometry& g, const Vec3& objectPosition, const Quat& objectRotation);

// World-space bounds of the shape; meshes need their collider for the vertices.
void ShapeBounds(const Collider& c, const Geometry& g, const Vec3& origin, const Quat& rotation, Vec3& min,
                 Vec3& max);

bool Finite(const Vec3& v);
bool Finite(const Quat& q);

}  // namespace engine::physics_detail
