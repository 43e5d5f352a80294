// Collider: the component's side of its record in the world.
#include "platform/physics/world_impl.h"

namespace engine {

using physics_detail::Geometry;
using physics_detail::GeometryOf;
using physics_detail::ShapeOrigin;

namespace {
PhysicsWorld::Impl* WorldOf(void* impl) {
  return impl ? static_cast<ColliderRec*>(impl)->obj->world : nullptr;
}
}  // namespace

Collider::~Collider() {
  // Destroyed without OnDestroy (it never woke, or its engine is tearing down): leave quietly. The world
  // clears impl_ of every collider when it goes first.
  if (PhysicsWorld::Impl* m = WorldOf(impl_)) m->FreeCollider(static_cast<ColliderRec*>(impl_));
}

void Collider::OnEnable() {
  PhysicsWorld::Impl& m = PhysicsWorld::Of(engine()).impl();
  ColliderRec* r = m.Record(*this);
  if (!collider_enabled_ || r->wanted) return;
  r->wanted = true;
  m.MarkDirty(r->obj);
}

void Collider::OnDisable() {
  if (PhysicsWorld::Impl* m = WorldOf(impl_)) m->ColliderOff(static_cast<ColliderRec*>(impl_));
}

void Collider::OnDestroy() {
  PhysicsWorld::Impl* m = WorldOf(impl_);
  if (!m) return;
  m->ColliderOff(static_cast<ColliderRec*>(impl_));
  // An exit call may have destroyed this collider's object in turn; the record may be gone already.
  if (impl_) m->FreeCollider(static_cast<ColliderRec*>(impl_));
}

void Collider::SetColliderEnabled(bool on) {
  if (collider_enabled_ == on) return;
  collider_enabled_ = on;
  if (!IsActiveAndEnabled()) return;
  if (on)
    OnEnable();
  else
    OnDisable();
}

RigidBody* Collider::attachedRigidBody() const {
  if (IsDestroyed()) return nullptr;
  return object().GetComponentInParent<RigidBody>();
}

const std::string& Collider::tag() const { return object().tag; }
int Collider::layer() const { return object().layer; }

void Collider::Bounds(Vec3& min, Vec3& max) const {
  const SceneObject& obj = object();
  const Geometry g = GeometryOf(*this, obj.lossyScale());
  const Vec3 origin = ShapeOrigin(g, obj.position(), obj.rotation());
  physics_detail::ShapeBounds(*this, g, origin, obj.rotation(), min, max);
}

void MeshCollider::MeshChanged() {
  ++mesh_revision_;
  if (PhysicsWorld::Impl* m = WorldOf(impl_)) m->MarkDirty(static_cast<ColliderRec*>(impl_)->obj);
}

}  // namespace engine
