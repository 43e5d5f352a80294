// RigidBody: the component's side of its record in the world. Velocities and forces go to the Bullet
// body while it is in the world, else they wait in the component and the record for the next build.
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/physics/world_impl.h"

namespace engine {

using physics_detail::Finite;
using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {

BodyRec* BodyOf(void* impl) { return static_cast<BodyRec*>(impl); }

// A Bullet body in the world that takes velocities and forces: not kinematic.
btRigidBody* MovableBody(BodyRec* b) {
  // Goes by the kinematic flag in the record, which SetKinematic leaves alone: it only marks the
  // object dirty.
  return b && b->inWorld && !b->fields.kinematic ? b->body.get() : nullptr;
}

void ApplyForce(btRigidBody& body, const Vec3& f, ForceMode mode) {
  switch (mode) {
    case ForceMode::Force: body.applyCentralForce(ToBt(f)); break;
    case ForceMode::Impulse: body.applyCentralImpulse(ToBt(f)); break;
    // Added to the current velocity, so repeated calls in one step add up; mass plays no part.
    case ForceMode::VelocityChange: body.setLinearVelocity(body.getLinearVelocity() + ToBt(f)); break;
  }
  // Bullet does not move a sleeping body, so a push on a resting one would show no effect until
  // something else woke it.
  body.activate(true);
}

}  // namespace

RigidBody::~RigidBody() {
  if (BodyRec* b = BodyOf(impl_)) b->obj->world->FreeBody(b);
}

void RigidBody::OnEnable() {
  PhysicsWorld::Impl& m = PhysicsWorld::Of(engine()).impl();
  BodyRec* b = m.Record(*this);
  if (!b || b->wanted) return;
  b->wanted = true;
  m.MarkDirty(b->obj);
}

void RigidBody::OnDisable() {
  BodyRec* b = BodyOf(impl_);
  if (!b || !b->wanted) return;
  b->wanted = false;
  // Forces belong to the step they were asked for, so both the waiting sum and what Bullet has
  // gathered are dropped before the body leaves. Otherwise an old push would act when the object
  // is switched on again.
  b->pendingForce = Vec3(0);
  if (b->inWorld) b->body->clearForces();
  b->obj->world->TakeBodyOut(b);
  b->obj->world->MarkDirty(b->obj);
}

void RigidBody::OnDestroy() {
  if (BodyRec* b = BodyOf(impl_)) b->obj->world->FreeBody(b);
}

Vec3 RigidBody::velocity() const {
  const BodyRec* b = BodyOf(impl_);
  if (b && b->inWorld) return FromBt(b->body->getLinearVelocity());
  return pending_velocity_;
}

void RigidBody::SetVelocity(const Vec3& v) {
  if (!Finite(v)) {
    log::Error("RigidBody on '" + object().name + "': velocity must be finite");
    return;
  }
  // Kept even when Bullet takes the value below. For a kinematic body or one outside the world
  // this is the only place it goes, and velocity() reads it back while the body is out.
  pending_velocity_ = v;
  if (btRigidBody* body = MovableBody(BodyOf(impl_))) {
    body->setLinearVelocity(ToBt(v));
    body->activate(true);
  }
}

Vec3 RigidBody::angularVelocity() const {
  const BodyRec* b = BodyOf(impl_);
  if (b && b->inWorld) return FromBt(b->body->getAngularVelocity());
  return pending_angular_;
}

void RigidBody::SetAngularVelocity(const Vec3& v) {
  if (!Finite(v)) {
    log::Error("RigidBody on '" + object().name + "': angular velocity must be finite");
    return;
  }
  pending_angular_ = v;
  if (btRigidBody* body = MovableBody(BodyOf(impl_))) {
    body->setAngularVelocity(ToBt(v));
    body->activate(true);
  }
}

void RigidBody::AddForce(const Vec3& f, ForceMode mode) {
  if (!Finite(f)) {
    log::Error("RigidBody on '" + object().name + "': force must be finite");
    return;
  }
  BodyRec* b = BodyOf(impl_);
  // Tests the component's own isKinematic, so forces stop as soon as SetKinematic(true) is called,
  // before the record catches up.
  if (!b || !b->wanted || isKinematic) return;
  if (btRigidBody* body = MovableBody(b)) {
    ApplyForce(*body, f, mode);
    return;
  }
  // Not built yet (switched on this frame): keep it for the build.
  const float m = std::isfinite(mass) && mass > 0 ? mass : b->usedMass;
  // A force needs the step length to become a velocity, so it is summed in the record; the other
  // two modes change the waiting velocity now. With mass 2, an impulse of (0, 10, 0) adds 5 m/s
  // upwards.
  switch (mode) {
    case ForceMode::Force: b->pendingForce += f; break;
    case ForceMode::Impulse: pending_velocity_ += f / m; break;
    case ForceMode::VelocityChange: pending_velocity_ += f; break;
  }
}

void RigidBody::SetUseGravity(bool on) {
  useGravity = on;
  BodyRec* b = BodyOf(impl_);
  if (!b || !b->inWorld) return;
  b->fields.gravity = on;
  b->obj->world->ApplyGravity(b);
  b->body->activate(true);
}

void RigidBody::SetKinematic(bool on) {
  if (isKinematic == on) return;
  isKinematic = on;
  // The live body is not switched here; marking the object dirty leaves that to the world. A body
  // that is not wanted just keeps the new flag.
  if (BodyRec* b = BodyOf(impl_); b && b->wanted) b->obj->world->MarkDirty(b->obj);
}

}  // namespace engine
