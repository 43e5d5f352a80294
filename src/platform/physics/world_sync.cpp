// Pose sync in both directions: changes noticed and poses of objects moved by code pushed to Bullet
// before a step or query, dynamic bodies' poses pulled back after a step.
//
// Sleeping scenery. Colliders without a body are Bullet "static" objects kept asleep: Bullet then skips
// every pair of two of them, and their old contact results stay valid because neither moved. Whenever
// one is built or moved it is woken for exactly one step, so its pairs are looked at again.
#include <cstddef>
#include <string>

#include "platform/core/log.h"
#include "platform/physics/world_impl.h"

namespace engine {

using physics_detail::BodyFields;
using physics_detail::ColliderFields;
using physics_detail::Finite;
using physics_detail::FromBt;
using physics_detail::Same;
using physics_detail::ShapeOrigin;
using physics_detail::ToBt;

namespace {

// Whether a collider's fields differ from the ones its shape was built from (checked every sync, so no
// copies and no virtual call: the kind of a collider never changes).
bool FieldsChanged(const Collider& c, const ColliderFields& f) {
  if (c.isTrigger != f.trigger || !Same(c.center, f.center)) return true;
  switch (f.kind) {
    case ColliderShape::Box: return !Same(static_cast<const BoxCollider&>(c).size, f.size);
    case ColliderShape::Sphere: return !Same(static_cast<const SphereCollider&>(c).radius, f.radius);
    case ColliderShape::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      return !Same(cap.radius, f.radius) || !Same(cap.height, f.height);
    }
    case ColliderShape::Mesh: {
      const auto& m = static_cast<const MeshCollider&>(c);
      return m.meshRevision() != f.meshRevision || m.vertices.size() != f.vertexCount ||
             m.indices.size() != f.indexCount;
    }
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------- to Bullet

// Notices what changed since the last sync, rebuilds what must be rebuilt and pushes moved poses.
// Queries look at poses only (they run often, between steps); fields set on colliders and bodies, and
// layers, are looked at before each step.
void PhysicsWorld::Impl::Sync(bool checkFields) {
  for (std::size_t i = 0; i < active.size(); ++i) {
    ObjRec* o = active[i];
    if (o->dirty) continue;
    bool rebuild = checkFields && NeedsRebuild(o);
    if (!rebuild && o->obj->poseVersion() != o->poseVersion) rebuild = FollowMove(o);
    if (rebuild) MarkDirty(o);
  }
  RebuildDirty();
}

// Whether the object's layer, its colliders' fields or its body's mass or kind changed. A change of
// gravity alone is applied in place.
bool PhysicsWorld::Impl::NeedsRebuild(ObjRec* o) {
  if (o->obj->layer != o->rawLayer) return true;
  for (const ColliderRec* r : o->colliders)
    if (r->wanted && r->haveShape && FieldsChanged(*r->c, r->fields)) return true;
  return o->body && o->body->inWorld && BodyNeedsRebuild(o->body);
}

bool PhysicsWorld::Impl::BodyNeedsRebuild(BodyRec* b) {
  const BodyFields now{b->rb->mass, b->rb->useGravity, b->rb->isKinematic};
  if (!Same(now.mass, b->fields.mass) || now.kinematic != b->fields.kinematic) return true;
  if (now.gravity != b->fields.gravity) {
    b->fields.gravity = now.gravity;
    ApplyGravity(b);
    b->body->activate(true);
  }
  return false;
}

// A moved object's new pose goes to Bullet; returns true instead when the move needs a rebuild.
bool PhysicsWorld::Impl::FollowMove(ObjRec* o) {
  const SceneObject& obj = *o->obj;
  // A new parent or scale bumps the pose version too.
  if (o->badPose || obj.parent() != o->parent || obj.lossyScale() != o->scale) return true;
  PushPose(o);
  return false;
}

void PhysicsWorld::Impl::RebuildDirty() {
  for (std::size_t i = 0; i < dirty.size(); ++i) {
    ObjRec* o = dirty[i];
    Detach(o);
    Attach(o);
  }
  dirty.clear();
}

void PhysicsWorld::Impl::PushPose(ObjRec* o) {
  SceneObject& obj = *o->obj;
  o->poseVersion = obj.poseVersion();
  const Vec3 pos = obj.position();
  const Quat rot = obj.rotation();
  if (!Finite(pos) || !Finite(rot)) {
    log::Error("Physics: '" + obj.name + "' was moved to an invalid position or rotation; its colliders stay "
               "where they were");
    return;
  }
  const btQuaternion q = ToBt(rot);
  for (ColliderRec* r : o->colliders) {
    if (!r->inWorld || r->co != r->own.get()) continue;
    if (!r->moves) {
      r->moves = true;
      SetColliderFlags(r);
    }
    r->own->setWorldTransform(btTransform(q, ToBt(ShapeOrigin(r->geom, pos, rot))));
    world.updateSingleAabb(r->own.get());
    Wake(r);
  }
  if (BodyRec* b = o->body; b && b->inWorld) PushBodyPose(b, q, pos, rot);
}

void PhysicsWorld::Impl::PushBodyPose(BodyRec* b, const btQuaternion& q, const Vec3& pos, const Quat& rot) {
  btRigidBody* body = b->body.get();
  const btTransform t(q, ToBt(pos + rot * b->primaryOffset));
  body->setWorldTransform(t);
  // A kinematic body keeps its previous pose so Bullet derives its velocity from the move.
  if (!b->fields.kinematic) {
    body->setInterpolationWorldTransform(t);
    body->activate(true);
  }
  world.updateSingleAabb(body);
}

// ---------------------------------------------------------------------- from Bullet

void PhysicsWorld::Impl::PullBodies() {
  for (BodyRec* b : dynamics) {
    btRigidBody* body = b->body.get();
    const bool awake = body->isActive();
    if (!awake && !b->wasAwake) continue;
    b->wasAwake = awake;
    const btTransform& t = body->getWorldTransform();
    const Quat rot = FromBt(t.getRotation());
    const Vec3 pos = FromBt(t.getOrigin()) - rot * b->primaryOffset;
    SceneObject& obj = *b->obj->obj;
    obj.SetPositionAndRotation(pos, rot);
    b->obj->poseVersion = obj.poseVersion();
  }
}

// ---------------------------------------------------------------------- sleeping scenery

void PhysicsWorld::Impl::Wake(ColliderRec* r) {
  if (!r->own || r->co != r->own.get()) return;
  r->own->setActivationState(ACTIVE_TAG);
  if (r->wokenStep == stepCount + 1) return;
  r->wokenStep = stepCount + 1;
  woken.push_back({r->slot, r->gen});
}

void PhysicsWorld::Impl::SleepWoken() {
  for (auto [slot, gen] : woken)
    if (ColliderRec* r = Get(slot, gen); r && r->inWorldOnItsOwn()) r->own->setActivationState(ISLAND_SLEEPING);
  woken.clear();
}

}  // namespace engine
