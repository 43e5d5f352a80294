// Axis-aligned boxes in world space: what renderers report and cameras test against their view.
#pragma once

#include "platform/core/math.h"

namespace engine {

struct Bounds {
  Vec3 min{0, 0, 0};
  Vec3 max{0, 0, 0};

  static Bounds FromCenterSize(const Vec3& center, const Vec3& size) {
    return {center - size * 0.5f, center + size * 0.5f};
  }
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  bool Contains(const Vec3& p) const {
    return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
  }
  void Encapsulate(const Vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  void Expand(float amount) {
    min -= Vec3(amount * 0.5f);
    max += Vec3(amount * 0.5f);
  }
  // The world box around this local box carried through `localToWorld`.
  Bounds Transformed(const Mat4& localToWorld) const;
};

}  // namespace engine
