/*
 * Builds low-poly solids centred on the origin as flat-shaded triangles. MakePrimitive picks a
 * shape and hands it to a builder; all of them end in AddTriangle, which derives the normal from
 * the corner order. That order is therefore what decides which way a face looks, and swapping two
 * corners turns it inside out.
 */
#include "platform/render/mesh_data.h"

#include <cmath>

#include "platform/render/renderer.h"

namespace engine {

namespace {
// Segments around a round shape: enough to read as round, few enough to read as low-poly.
constexpr int kRoundSides = 12;
// Rings strictly between the two poles of a sphere; MakePrimitive derives 4 steps per hemisphere
// from it, (7 + 1) / 2.
constexpr int kSphereRings = 7;

// Angle 0 points along +z and grows towards +x, so a larger angle lies to the right when seen from
// outside. Lathe and Cap rely on this for their winding.
Vec3 Ring(float angle, float radius, float y) { return {std::sin(angle) * radius, y, std::cos(angle) * radius}; }

// A solid of revolution about y through the profile (radius, y) pairs, bottom to top.
void Lathe(MeshData& m, const std::vector<Vec2>& profile) {
  const float step = 2 * math::kPi / kRoundSides;
  for (int s = 0; s < kRoundSides; ++s) {
    const float a0 = step * static_cast<float>(s), a1 = step * static_cast<float>(s + 1);
    for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
      const Vec2 lo = profile[i], hi = profile[i + 1];
      const Vec3 p00 = Ring(a0, lo.x, lo.y), p01 = Ring(a1, lo.x, lo.y);
      const Vec3 p10 = Ring(a0, hi.x, hi.y), p11 = Ring(a1, hi.x, hi.y);
      // Where the profile touches the axis, two corners of the quad coincide, so a single triangle
      // is made instead of a quad with one empty half.
      if (lo.x <= 1e-6f)
        m.AddTriangle(p00, p11, p10);
      else if (hi.x <= 1e-6f)
        m.AddTriangle(p00, p01, p10);
      else
        m.AddQuad(p00, p01, p11, p10);
    }
  }
}

void Cap(MeshData& m, float radius, float y, bool up) {
  const float step = 2 * math::kPi / kRoundSides;
  const Vec3 c(0, y, 0);
  for (int s = 0; s < kRoundSides; ++s) {
    const Vec3 a = Ring(step * static_cast<float>(s), radius, y), b = Ring(step * static_cast<float>(s + 1), radius, y);
    // The centre, a, b order faces +y; the reverse order faces down.
    if (up) m.AddTriangle(c, a, b);
    else m.AddTriangle(c, b, a);
  }
}

void Box(MeshData& m) {
  const float h = 0.5f;
  const Vec3 p[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                     {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
  m.AddQuad(p[1], p[0], p[3], p[2]);  // back (-z)
  m.AddQuad(p[4], p[5], p[6], p[7]);  // front (+z)
  m.AddQuad(p[0], p[4], p[7], p[3]);  // left
  m.AddQuad(p[5], p[1], p[2], p[6]);  // right
  m.AddQuad(p[3], p[7], p[6], p[2]);  // top
  m.AddQuad(p[0], p[1], p[5], p[4]);  // bottom
}

void Wedge(MeshData& m) {
  const float h = 0.5f;
  // Full height at the back (-z), nothing at the front (+z).
  const Vec3 bl(-h, -h, -h), br(h, -h, -h), tl(-h, h, -h), tr(h, h, -h), fl(-h, -h, h), fr(h, -h, h);
  m.AddQuad(br, bl, tl, tr);  // back
  m.AddQuad(bl, br, fr, fl);  // bottom
  m.AddQuad(fl, fr, tr, tl);  // slope
  m.AddTriangle(bl, fl, tl);  // left
  m.AddTriangle(br, tr, fr);  // right
}
}  // namespace

void MeshData::AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Color* color) {
  Vec3 n = glm::cross(b - a, c - a);
  const float len = glm::length(n);
  // Corners on one line have no normal; up is used instead of dividing by zero.
  n = len > 0 ? n / len : Vec3(0, 1, 0);
  const auto base = static_cast<uint32_t>(positions.size());
  for (const Vec3* p : {&a, &b, &c}) {
    positions.push_back(*p);
    normals.push_back(n);
    // Give a colour for every triangle of a mesh or for none, since colors must match positions
    // one to one or be empty.
    if (color) colors.push_back(*color);
  }
  indices.insert(indices.end(), {base, base + 1, base + 2});
}

// Splits along a-c into six separate vertices. The four corners should lie in one plane, as each
// half computes its own normal.
void MeshData::AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Color* color) {
  AddTriangle(a, b, c, color);
  AddTriangle(a, c, d, color);
}

MeshData MakePrimitive(PrimitiveType type) {
  MeshData m;
  switch (type) {
    case PrimitiveType::Cube: Box(m); break;
    case PrimitiveType::Wedge: Wedge(m); break;
    case PrimitiveType::Plane: {
      // A single face looking up, 10 by 10 units; it has no underside.
      const Vec3 a(-5, 0, -5), b(5, 0, -5), c(5, 0, 5), d(-5, 0, 5);
      m.AddQuad(a, d, c, b);
      break;
    }
    case PrimitiveType::Cylinder:
      // Height 2 from -1 to 1, as for the cone and the capsule; ModelPart::Scale depends on it.
      Lathe(m, {{0.5f, -1}, {0.5f, 1}});
      Cap(m, 0.5f, 1, true);
      Cap(m, 0.5f, -1, false);
      break;
    case PrimitiveType::Cone:
      Lathe(m, {{0.5f, -1}, {0, 1}});
      Cap(m, 0.5f, -1, false);
      break;
    case PrimitiveType::Sphere:
    case PrimitiveType::Capsule: {
      // Hemispheres of radius 0.5; the capsule puts a straight part of height 1 between them.
      const float half = type == PrimitiveType::Capsule ? 0.5f : 0.0f;
      std::vector<Vec2> profile;
      const int quarter = (kSphereRings + 1) / 2;  // rings per hemisphere
      for (int r = 0; r <= 2 * quarter; ++r) {
        const float t = -math::kPi / 2 + math::kPi * static_cast<float>(r) / static_cast<float>(2 * quarter);
        // The equator step becomes two points, which gives the capsule its straight wall. With 4
        // steps per hemisphere the sphere has 9 profile points and the capsule 10.
        if (r == quarter && half > 0) {
          profile.push_back({0.5f, -half});
          profile.push_back({0.5f, half});
          continue;
        }
        profile.push_back({0.5f * std::cos(t), 0.5f * std::sin(t) + (r < quarter ? -half : half)});
      }
      // Rounding can leave the cosine at the poles slightly off zero; an exact 0 makes all
      // segments meet in one point and selects Lathe's triangle case.
      profile.front().x = 0;
      profile.back().x = 0;
      Lathe(m, profile);
      break;
    }
    case PrimitiveType::Mesh: break;
  }
  return m;
}

}  // namespace engine
