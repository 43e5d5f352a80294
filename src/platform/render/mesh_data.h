// Triangle meshes as plain data: what a primitive or a run-time shape looks like before it reaches the GPU.
// Flat-shaded shapes repeat each corner per face, so every face carries its own normal.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace engine {

enum class PrimitiveType;

struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;   // one per position
  std::vector<Color> colors;   // one per position, or empty: white (the material's colour multiplies)
  std::vector<Vec2> uvs;       // one per position, or empty; the road's shader reads across (x) and along (y)
  std::vector<uint32_t> indices;  // three per triangle
  uint64_t version = 0;        // set by RenderWorld::SetMesh; a drawer re-uploads when it changes

  std::size_t triangleCount() const { return indices.size() / 3; }
  // Appends one flat triangle (counter-clockwise seen from the side its normal points to).
  void AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Color* color = nullptr);
  // Appends one flat quad a-b-c-d.
  void AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Color* color = nullptr);
};

// The unit shapes of MeshRenderer (renderer.h), low-poly and flat-shaded. Mesh gives an empty mesh.
MeshData MakePrimitive(PrimitiveType type);

}  // namespace engine
