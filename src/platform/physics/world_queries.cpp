// Queries: Raycast and OverlapSphere over the colliders in the Bullet world, after a pose sync.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/core/log.h"
#include "platform/physics/world_impl.h"

namespace engine {

using physics_detail::Finite;
using physics_detail::FromBt;
using physics_detail::kQuerySlop;
using physics_detail::ToBt;

namespace {

// Bullet's ray test already passes over a convex shape the ray starts inside (a gun looking out of its
// own body); the test suite pins that.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to, uint32_t mask, bool triggers)
      : ClosestRayResultCallback(from, to), mask(mask), triggers(triggers) {}
  // Bullet asks this before it tests the shape, so a collider filtered out here cannot hide one
  // behind it.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ColliderRec* r = PhysicsWorld::Impl::RecOf(proxy);
    return r && r->c && (mask & layers::Bit(r->layer)) && (triggers || !r->trigger);
  }
  uint32_t mask;
  bool triggers;
};

// Collects each collider once: a collider already in `out` carries this query's stamp.
struct SphereCallback : btCollisionWorld::ContactResultCallback {
  SphereCallback(const btCollisionObject* query, uint32_t mask, uint64_t stamp, std::vector<Collider*>& out)
      : query(query), mask(mask), stamp(stamp), out(out) {
    // Bullet reports near misses up to this distance too, so a collider just touching the sphere
    // still counts.
    m_closestDistanceThreshold = kQuerySlop;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ColliderRec* r = PhysicsWorld::Impl::RecOf(proxy);
    // Triggers are let through here, unlike in a raycast, which can leave them out.
    return r && r->c && (mask & layers::Bit(r->layer)) && r->queryStamp != stamp;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    if (cp.getDistance() > kQuerySlop) return 0;
    const btCollisionObject* a = w0->getCollisionObject();
    // The query sphere can be on either side of the result, so the hit is whichever object is not
    // the query.
    const btCollisionObject* hit = a == query ? w1->getCollisionObject() : a;
    ColliderRec* r = PhysicsWorld::Impl::RecOf(hit);
    // One collider can give several contact points, a mesh for instance from several triangles;
    // the stamp set on the first keeps the rest out.
    if (r && r->c && r->queryStamp != stamp) {
      r->queryStamp = stamp;
      out.push_back(r->c);
    }
    return 0;
  }
  const btCollisionObject* query;
  uint32_t mask;
  uint64_t stamp;
  std::vector<Collider*>& out;
};

}  // namespace

// How far a ray from `origin` must reach: maxDistance, or when unlimited as far as the far corner of
// everything in the world (Bullet needs an end point).
float PhysicsWorld::Impl::RayReach(const Vec3& origin, float maxDistance) {
  if (std::isfinite(maxDistance)) return maxDistance;
  btVector3 lo, hi;
  broadphase.getBroadphaseAabb(lo, hi);
  float far = 0;
  for (int c = 0; c < 8; ++c) {
    // The bits of c pick the corner: c = 5 (binary 101) takes hi x, lo y and hi z.
    const Vec3 corner{(c & 1) ? hi.x() : lo.x(), (c & 2) ? hi.y() : lo.y(), (c & 4) ? hi.z() : lo.z()};
    far = std::max(far, glm::length(corner - origin));
  }
  // The extra unit puts the end of the ray past the farthest corner.
  return far + 1.0f;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Ray& ray, float maxDistance, uint32_t mask, bool hitTriggers) {
  // An infinite maxDistance passes and means unlimited; NaN would slip through the comparison with
  // zero, so it has its own test.
  if (!Finite(ray.origin) || !Finite(ray.direction) || std::isnan(maxDistance) || maxDistance < 0) return std::nullopt;
  const float len = glm::length(ray.direction);
  if (!(len > 1e-6f)) return std::nullopt;
  // Distances are in world units whatever the direction's length: (0, 0, 2) with maxDistance 10
  // reaches 10, not 20.
  const Vec3 dir = ray.direction / len;
  Impl& m = *impl_;
  m.Sync(false);
  if (m.world.getNumCollisionObjects() == 0) return std::nullopt;
  const float reach = m.RayReach(ray.origin, maxDistance);
  // With maxDistance 0 both ends of the ray coincide and Bullet has no direction to work with.
  if (reach == 0) return std::nullopt;
  const btVector3 from = ToBt(ray.origin);
  const btVector3 to = ToBt(ray.origin + dir * reach);
  RayCallback cb(from, to, mask, hitTriggers);
  m.world.rayTest(from, to, cb);
  if (!cb.hasHit()) return std::nullopt;
  const ColliderRec* r = Impl::RecOf(cb.m_collisionObject);
  RaycastHit hit;
  // The fraction is of the whole ray: 0.25 with a reach of 40 is a distance of 10.
  hit.distance = cb.m_closestHitFraction * reach;
  if (hit.distance > maxDistance) return std::nullopt;
  hit.point = ray.origin + dir * hit.distance;
  const Vec3 n = FromBt(cb.m_hitNormalWorld);
  // A hit without a usable normal gets one facing back along the ray, so callers never see a zero
  // normal.
  hit.normal = glm::length(n) > 0 ? glm::normalize(n) : -dir;
  // r is not checked because needsCollision let through only objects with a record and a collider.
  hit.collider = r->c;
  return hit;
}

std::size_t PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t mask, std::vector<Collider*>& out) {
  // Cleared before the checks, so a refused query leaves no old results behind.
  out.clear();
  if (!Finite(center) || !std::isfinite(radius) || radius < 0) {
    log::Error("OverlapSphere: needs a finite centre and a radius of zero or more");
    return 0;
  }
  Impl& m = *impl_;
  m.Sync(false);
  m.queryShape.setUnscaledRadius(std::max(radius, physics_detail::kMinExtent));
  btTransform t;
  t.setIdentity();
  t.setOrigin(ToBt(center));
  m.queryObject.setWorldTransform(t);
  // A new stamp per query makes the marks of earlier ones stale, with no pass to reset them.
  SphereCallback cb(&m.queryObject, mask, ++m.queryStamp, out);
  m.world.contactTest(&m.queryObject, cb);
  return out.size();
}

// Allocates a new vector per call; frequent callers can reuse one through the other overload.
std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t mask) {
  std::vector<Collider*> out;
  OverlapSphere(center, radius, mask, out);
  return out;
}

}  // namespace engine
