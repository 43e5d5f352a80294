// Bullet shapes built from a collider's fields and its object's scale, kept until either changes.
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/physics/world_impl.h"

namespace engine {

using physics_detail::ColliderFields;
using physics_detail::Finite;
using physics_detail::Geometry;
using physics_detail::GeometryOf;
using physics_detail::ToBt;

namespace {

ColliderFields ReadFields(const Collider& c) {
  ColliderFields f;
  f.kind = c.shape();
  f.center = c.center;
  f.trigger = c.isTrigger;
  switch (f.kind) {
    case ColliderShape::Box: f.size = static_cast<const BoxCollider&>(c).size; break;
    case ColliderShape::Sphere: f.radius = static_cast<const SphereCollider&>(c).radius; break;
    case ColliderShape::Capsule:
      f.radius = static_cast<const CapsuleCollider&>(c).radius;
      f.height = static_cast<const CapsuleCollider&>(c).height;
      break;
    case ColliderShape::Mesh: {
      const auto& m = static_cast<const MeshCollider&>(c);
      f.meshRevision = m.meshRevision();
      f.vertexCount = m.vertices.size();
      f.indexCount = m.indices.size();
      break;
    }
  }
  return f;
}

bool FieldsFinite(const ColliderFields& f) {
  return Finite(f.size) && std::isfinite(f.radius) && std::isfinite(f.height) && Finite(f.center);
}

// Whether the mesh can become a Bullet mesh; logs why not.
bool MeshValid(const MeshCollider& m) {
  const std::string who = "MeshCollider on '" + m.object().name + "'";
  if (m.indices.empty() || m.indices.size() % 3 != 0) {
    log::Error(who + ": needs three indices per triangle, has " + std::to_string(m.indices.size()) +
               "; it stays out of the physics");
    return false;
  }
  for (uint32_t i : m.indices)
    if (i >= m.vertices.size()) {
      log::Error(who + ": index " + std::to_string(i) + " is out of range (" + std::to_string(m.vertices.size()) +
                 " vertices); it stays out of the physics");
      return false;
    }
  for (const Vec3& v : m.vertices)
    if (!Finite(v)) {
      log::Error(who + ": a vertex is not a finite number; it stays out of the physics");
      return false;
    }
  return true;
}

}  // namespace

// Builds (or keeps) the collider's Bullet shape for the object's scale.
void PhysicsWorld::Impl::BuildShape(ColliderRec* r, const Vec3& scale) {
  const ColliderFields fields = ReadFields(*r->c);
  const Geometry geom = GeometryOf(*r->c, scale);
  if (r->haveShape && fields == r->fields && geom == r->geom) return;
  r->fields = fields;
  r->geom = geom;
  r->haveShape = true;
  if (!FieldsFinite(fields))
    log::Error("Collider on '" + r->c->object().name + "': its size or centre is not a finite number; the "
               "smallest shape at the object's origin is used");
  r->shape.reset();
  r->meshArray.reset();
  switch (geom.kind) {
    case ColliderShape::Box: r->shape = std::make_unique<btBoxShape>(ToBt(geom.halfExtents)); break;
    case ColliderShape::Sphere: r->shape = std::make_unique<btSphereShape>(geom.radius); break;
    case ColliderShape::Capsule:
      r->shape = std::make_unique<btCapsuleShape>(geom.radius, 2 * geom.halfSegment);
      break;
    case ColliderShape::Mesh: BuildMesh(r, geom); break;
  }
}

// The shape a parked collider will want, made ahead (Prepare): a box, sphere or capsule with finite
// fields and scale, once. Anything else waits for its first Attach, which reports what is wrong with it.
void PhysicsWorld::Impl::PrepareShape(ColliderRec* r, const Vec3& scale) {
  if (r->haveShape || !r->c || r->c->shape() == ColliderShape::Mesh || !Finite(scale)) return;
  if (!FieldsFinite(ReadFields(*r->c))) return;
  BuildShape(r, scale);
}

// A triangle mesh over the record's own copy of the scaled vertices and the indices.
void PhysicsWorld::Impl::BuildMesh(ColliderRec* r, const Geometry& geom) {
  const auto& m = static_cast<const MeshCollider&>(*r->c);
  if (!MeshValid(m)) return;
  r->meshVertices.clear();
  r->meshVertices.reserve(m.vertices.size() * 3);
  for (const Vec3& v : m.vertices) {
    const Vec3 s = v * geom.scale;
    r->meshVertices.insert(r->meshVertices.end(), {s.x, s.y, s.z});
  }
  r->meshIndices.assign(m.indices.begin(), m.indices.end());
  r->meshArray = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(r->meshIndices.size() / 3), r->meshIndices.data(), 3 * static_cast<int>(sizeof(int)),
      static_cast<int>(m.vertices.size()), r->meshVertices.data(), 3 * static_cast<int>(sizeof(float)));
  r->shape = std::make_unique<btBvhTriangleMeshShape>(r->meshArray.get(), true);
}

}  // namespace engine
