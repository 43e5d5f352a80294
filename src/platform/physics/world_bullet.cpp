// The bridge into Bullet: an object's records put into the Bullet world as the object wants them now
// (Attach, from Sync only), and taken out again (Detach).
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/physics/world_impl.h"

namespace engine {

using physics_detail::Finite;
using physics_detail::FromBt;
using physics_detail::kAngularDamping;
using physics_detail::kSleepAngular;
using physics_detail::kSleepLinear;
using physics_detail::Same;
using physics_detail::ShapeOrigin;
using physics_detail::ToBt;

// ---------------------------------------------------------------------- out

void PhysicsWorld::Impl::TakeBodyOut(BodyRec* b) {
  if (!b->inWorld) return;
  btRigidBody* body = b->body.get();
  b->rb->pending_velocity_ = FromBt(body->getLinearVelocity());
  b->rb->pending_angular_ = FromBt(body->getAngularVelocity());
  world.removeRigidBody(body);
  b->inWorld = false;
  ListDynamic(b, false);
  if (b->primary) {
    b->primary->inWorld = false;
    b->primary->co = nullptr;
    b->primary->dynamic = false;
    b->primary = nullptr;
  }
}

void PhysicsWorld::Impl::TakeColliderOut(ColliderRec* r) {
  if (!r->inWorld) return;
  if (r->co == r->own.get()) {
    world.removeCollisionObject(r->own.get());
    r->inWorld = false;
    r->co = nullptr;
  } else if (r->obj->body) {
    TakeBodyOut(r->obj->body);
  }
}

void PhysicsWorld::Impl::Detach(ObjRec* o) {
  if (o->body) TakeBodyOut(o->body);
  for (ColliderRec* r : o->colliders) TakeColliderOut(r);
}

// ---------------------------------------------------------------------- in: colliders

// Bullet objects for what the object wants now. Called from Sync only.
void PhysicsWorld::Impl::Attach(ObjRec* o) {
  o->dirty = false;
  BodyRec* body = o->body && o->body->wanted ? o->body : nullptr;
  bool any = body != nullptr;
  for (ColliderRec* r : o->colliders) any = any || r->wanted;
  ListActive(o, any);
  if (!any) {
    Prepare(o);
    return;
  }

  ReadObject(o);
  const Vec3 pos = o->obj->position();
  const Quat rot = o->obj->rotation();
  if (!PoseValid(o, pos, rot)) return;

  ColliderRec* primary = BuildShapes(o, body != nullptr);
  for (ColliderRec* r : o->colliders) {
    if (!r->wanted || !r->shape) continue;
    BindCollider(r, o);
    if (r != primary) AddOwnObject(r, pos, rot);
  }
  if (body) AttachBody(body, primary, pos, rot);
}

// A pooled object is switched on and parked at scene build, before its first sync: its Bullet objects
// are made now, as its first Attach would make them, so taking it out of the pool mid-battle allocates
// none. Only what is certain: no mesh (costly, and its faults are reported when it is used), and an own
// object only where no body may take the collider as its shape.
void PhysicsWorld::Impl::Prepare(ObjRec* o) {
  const Vec3 scale = o->obj->lossyScale();
  for (ColliderRec* r : o->colliders) {
    PrepareShape(r, scale);
    if (!o->body && r->haveShape && !r->own) r->own = std::make_unique<btCollisionObject>();
  }
  if (BodyRec* b = o->body; b && !b->body) BodyWithShape(b, nullptr);
}

// What the record keeps of its object: pose version, scale, parent and layer.
void PhysicsWorld::Impl::ReadObject(ObjRec* o) {
  const SceneObject& obj = *o->obj;
  o->poseVersion = obj.poseVersion();
  o->scale = obj.lossyScale();
  o->parent = obj.parent();
  o->rawLayer = obj.layer;
  o->layer = std::clamp(obj.layer, 0, 31);
  if (obj.layer != o->layer)
    log::Error("Physics: '" + obj.name + "' is on layer " + std::to_string(obj.layer) +
               ", outside 0..31; layer " + std::to_string(o->layer) + " is used");
}

bool PhysicsWorld::Impl::PoseValid(ObjRec* o, const Vec3& pos, const Quat& rot) {
  o->badPose = !Finite(pos) || !Finite(rot) || !Finite(o->scale);
  if (o->badPose)
    log::Error("Physics: '" + o->obj->name + "' has an invalid position, rotation or scale; it stays out of the "
               "physics until it has a valid one");
  return !o->badPose;
}

// Builds the shapes of the wanted colliders; returns the one that becomes the body's shape: the first
// solid box, sphere or capsule, else the first trigger one (null without a body).
ColliderRec* PhysicsWorld::Impl::BuildShapes(ObjRec* o, bool hasBody) {
  ColliderRec* primary = nullptr;
  for (ColliderRec* r : o->colliders) {
    if (!r->wanted) continue;
    BuildShape(r, o->scale);
    if (!r->shape || !hasBody || r->fields.kind == ColliderShape::Mesh) continue;
    if (!primary || (primary->fields.trigger && !r->fields.trigger)) primary = r;
  }
  return primary;
}

// The collider's part in pairs: trigger, layer, and the body it moves with.
void PhysicsWorld::Impl::BindCollider(ColliderRec* r, ObjRec* o) {
  SceneObject& obj = *o->obj;
  r->trigger = r->fields.trigger;
  r->layer = o->layer;
  r->dynamic = false;
  RigidBody* attached = r->c->attachedRigidBody();
  if (attached && !attached->IsActiveAndEnabled()) attached = nullptr;
  r->bodyRoot = attached ? &attached->object() : &obj;
  r->bodyObject = attached && &attached->object() != &obj ? Ref<SceneObject>(&attached->object()) : nullptr;
  if (attached) r->moves = true;
}

// A collider that is not a body's shape goes into the world as a Bullet object of its own.
void PhysicsWorld::Impl::AddOwnObject(ColliderRec* r, const Vec3& pos, const Quat& rot) {
  if (!r->own) r->own = std::make_unique<btCollisionObject>();
  btCollisionObject* co = r->own.get();
  co->setCollisionShape(r->shape.get());
  co->setUserPointer(r);
  SetColliderFlags(r);
  co->setWorldTransform(btTransform(ToBt(rot), ToBt(ShapeOrigin(r->geom, pos, rot))));
  world.addCollisionObject(co);
  r->co = co;
  r->inWorld = true;
  Wake(r);
}

void PhysicsWorld::Impl::SetColliderFlags(ColliderRec* r) {
  btCollisionObject* co = r->own.get();
  int flags = co->getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                btCollisionObject::CF_NO_CONTACT_RESPONSE);
  // Kinematic once it moves, so Bullet wakes the bodies it pushes into.
  flags |= r->moves ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (r->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  co->setCollisionFlags(flags);
}

// ---------------------------------------------------------------------- in: bodies

void PhysicsWorld::Impl::AttachBody(BodyRec* b, ColliderRec* primary, const Vec3& pos, const Quat& rot) {
  RigidBody& rb = *b->rb;
  b->fields = {rb.mass, rb.useGravity, rb.isKinematic};
  ChooseMass(b);
  BodyWithShape(b, primary);
  SetBodyMotion(b, primary);
  PlaceBody(b, primary, pos, rot);
  AddBodyToWorld(b, primary);
}

// The body's mass, or the last good one (1 at first) while the one set is refused.
void PhysicsWorld::Impl::ChooseMass(BodyRec* b) {
  const RigidBody& rb = *b->rb;
  if (std::isfinite(rb.mass) && rb.mass > 0) {
    b->usedMass = rb.mass;
    b->refusedMass.reset();
  } else if (!b->refusedMass || !Same(*b->refusedMass, rb.mass)) {
    b->refusedMass = rb.mass;
    log::Error("RigidBody on '" + rb.object().name + "': mass must be positive, got " + std::to_string(rb.mass) +
               "; " + std::to_string(b->usedMass) + " is used");
  }
}

// The Bullet body (made the first time), with the primary collider's shape or none.
void PhysicsWorld::Impl::BodyWithShape(BodyRec* b, ColliderRec* primary) {
  btCollisionShape* shape = primary ? primary->shape.get() : &emptyShape;
  if (!b->body) {
    btRigidBody::btRigidBodyConstructionInfo info(b->usedMass, nullptr, shape);
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setSleepingThresholds(kSleepLinear, kSleepAngular);
  }
  b->body->setCollisionShape(shape);
}

// Mass and inertia (none when kinematic), collision flags, damping and gravity.
void PhysicsWorld::Impl::SetBodyMotion(BodyRec* b, ColliderRec* primary) {
  btRigidBody* body = b->body.get();
  const bool kinematic = b->fields.kinematic;
  // Read before setMassProps, which sets or clears the static flag itself.
  int flags = body->getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (kinematic) {
    body->setMassProps(0, btVector3(0, 0, 0));
    flags &= ~btCollisionObject::CF_STATIC_OBJECT;  // setMassProps(0) marks it static; it moves
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  } else {
    btVector3 inertia(0, 0, 0);
    if (primary) primary->shape->calculateLocalInertia(b->usedMass, inertia);
    body->setMassProps(b->usedMass, inertia);
  }
  if (primary && primary->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  body->setCollisionFlags(flags);
  body->setDamping(0, kAngularDamping);
  body->updateInertiaTensor();
  ApplyGravity(b);
}

// The body at its object's pose, moved by the primary shape's offset, with the velocities it keeps.
void PhysicsWorld::Impl::PlaceBody(BodyRec* b, ColliderRec* primary, const Vec3& pos, const Quat& rot) {
  btRigidBody* body = b->body.get();
  const RigidBody& rb = *b->rb;
  const bool kinematic = b->fields.kinematic;
  b->primary = primary;
  b->primaryOffset = primary ? primary->geom.offset : Vec3(0);
  const btTransform t(ToBt(rot), ToBt(pos + rot * b->primaryOffset));
  body->setWorldTransform(t);
  body->setInterpolationWorldTransform(t);
  const Vec3 v = kinematic ? Vec3(0) : rb.pending_velocity_;
  const Vec3 w = kinematic ? Vec3(0) : rb.pending_angular_;
  body->setLinearVelocity(ToBt(v));
  body->setAngularVelocity(ToBt(w));
  body->setInterpolationLinearVelocity(ToBt(v));
  body->setInterpolationAngularVelocity(ToBt(w));
  body->setUserPointer(primary);
}

// Into the world, awake, with the force kept while it was out.
void PhysicsWorld::Impl::AddBodyToWorld(BodyRec* b, ColliderRec* primary) {
  btRigidBody* body = b->body.get();
  const bool kinematic = b->fields.kinematic;
  world.addRigidBody(body);
  body->forceActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  body->setDeactivationTime(0);
  if (!kinematic && b->pendingForce != Vec3(0)) body->applyCentralForce(ToBt(b->pendingForce));
  b->pendingForce = Vec3(0);
  b->inWorld = true;
  b->wasAwake = true;
  ListDynamic(b, !kinematic);
  if (primary) {
    primary->co = body;
    primary->inWorld = true;
    primary->dynamic = !kinematic;
  }
}

void PhysicsWorld::Impl::ApplyGravity(BodyRec* b) {
  btRigidBody* body = b->body.get();
  if (b->rb->useGravity) {
    body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(ToBt(gravity));
  } else {
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(btVector3(0, 0, 0));
  }
}

}  // namespace engine
