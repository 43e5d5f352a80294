/*
 * Carries all eight corners of a box through a matrix and boxes the results, so rotation can
 * enlarge it.
 */
#include "platform/render/bounds.h"

namespace engine {

Bounds Bounds::Transformed(const Mat4& m) const {
  Bounds out{Vec3(m * Vec4(min, 1)), Vec3(m * Vec4(min, 1))};
  for (int i = 1; i < 8; ++i) {
    Vec3 corner{(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
    out.Encapsulate(Vec3(m * Vec4(corner, 1)));
  }
  return out;
}

}  // namespace engine
