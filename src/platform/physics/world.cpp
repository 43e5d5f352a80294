// The physics world: our records of colliders and bodies around a Bullet dynamics world, the pose sync
// in both directions, and the bookkeeping that turns Bullet's contact manifolds into trigger and
// collision calls.
//
// Records. Every Collider and RigidBody that ever reached the world has a record (ColliderRec, BodyRec),
// grouped per scene object (ObjRec). Records are built into Bullet lazily, before the next step or query:
// components are switched on inside AddComponent, before the caller has set their fields. Colliders get
// a slot number; pairs and pending calls name colliders by slot and generation, so a collider destroyed
// by a call is simply skipped by the calls still queued.
//
// Sleeping scenery. Colliders without a body are Bullet "static" objects kept asleep: Bullet then skips
// every pair of two of them, and their old contact results stay valid because neither moved. Whenever
// one is built or moved it is woken for exactly one step, so its pairs are looked at again.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/physics/bullet_memory.h"
#include "platform/physics/shape_geometry.h"

namespace engine {

using physics_detail::Finite;
using physics_detail::Geometry;
using physics_detail::GeometryOf;
using physics_detail::ShapeOrigin;

namespace {

btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// A trigger pair overlaps when Bullet finds a point at or inside the surfaces.
constexpr float kTriggerTouch = 0.0f;
// Solid contacts rest at a few millimetres either side of zero; this keeps a resting body touching.
constexpr float kContactTouch = 0.01f;
// Sphere queries count a collider whose surface is this close outside the radius (float rounding).
constexpr float kQuerySlop = 1e-4f;
// Velocities below these (m/s, rad/s) for two seconds let a body sleep.
constexpr float kSleepLinear = 0.05f;
constexpr float kSleepAngular = 0.05f;
constexpr float kAngularDamping = 0.05f;

uint64_t PairKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (uint64_t(a) << 32) | b;
}

// Bit-wise: a field left at NaN is "unchanged", not "changed" at every look.
bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool Same(const Vec3& a, const Vec3& b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }

// Raw fields of a collider; a change means its Bullet shape must be rebuilt.
struct ColliderFields {
  ColliderShape kind = ColliderShape::Box;
  Vec3 size{0};
  float radius = 0, height = 0;
  Vec3 center{0};
  bool trigger = false;
  uint64_t meshRevision = 0;
  std::size_t vertexCount = 0, indexCount = 0;
  bool operator==(const ColliderFields& o) const {
    return kind == o.kind && Same(size, o.size) && Same(radius, o.radius) && Same(height, o.height) &&
           Same(center, o.center) && trigger == o.trigger && meshRevision == o.meshRevision &&
           vertexCount == o.vertexCount && indexCount == o.indexCount;
  }
};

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

struct BodyFields {
  float mass = 1;
  bool gravity = true, kinematic = false;
};

enum class Call : uint8_t { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };

}  // namespace

struct ObjRec;

struct ColliderRec {
  Collider* c = nullptr;
  ObjRec* obj = nullptr;
  uint32_t slot = 0;
  uint32_t gen = 0;
  bool wanted = false;   // enabled on an active object: belongs in the world
  bool inWorld = false;  // its Bullet object is in the collision world
  // As built:
  bool trigger = false;
  bool dynamic = false;  // the shape of a dynamic body
  bool moves = false;    // moved by code (or with a body) at least once: Bullet kinematic
  int layer = 0;
  const SceneObject* bodyRoot = nullptr;  // colliders with the same root never touch
  Ref<SceneObject> bodyObject;            // a parent's body object that hears this collider's calls too
  ColliderFields fields;
  Geometry geom;
  bool haveShape = false;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<float> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btCollisionObject> own;  // unless it is the shape of a body
  btCollisionObject* co = nullptr;         // its object in the world: `own` or the body
  uint32_t pairCount = 0;
  uint64_t queryStamp = 0;
  uint64_t wokenStep = 0;
};

struct BodyRec {
  RigidBody* rb = nullptr;
  ObjRec* obj = nullptr;
  bool wanted = false;
  bool inWorld = false;
  BodyFields fields;
  float usedMass = 1;
  std::optional<float> refusedMass;  // the bad mass last reported, so a rebuild does not repeat it
  std::unique_ptr<btRigidBody> body;
  ColliderRec* primary = nullptr;
  Vec3 primaryOffset{0};
  Vec3 pendingForce{0};
  std::size_t dynamicIndex = SIZE_MAX;
  bool wasAwake = false;  // awake at the last pull: a body that fell asleep in a step still moved in it
};

struct ObjRec {
  PhysicsWorld::Impl* world = nullptr;
  SceneObject* obj = nullptr;
  std::vector<ColliderRec*> colliders;
  BodyRec* body = nullptr;
  bool dirty = false;
  bool badPose = false;
  std::size_t activeIndex = SIZE_MAX;
  uint64_t poseVersion = 0;
  Vec3 scale{1};
  const SceneObject* parent = nullptr;
  int rawLayer = 0;  // the object's layer as set (may be out of range)
  int layer = 0;     // the layer used
};

struct PhysicsWorld::Impl {
  struct Filter : btOverlapFilterCallback {
    Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      auto* a = RecOf(p0);
      auto* b = RecOf(p1);
      return a && b && impl->Touchable(*a, *b);
    }
  };

  struct Pair {
    uint64_t key;
    uint32_t serial;
    bool trigger;
    bool enteredLo = false, enteredHi = false;  // which side has heard OnTriggerEnter
  };

  struct Event {
    uint64_t key;
    uint32_t serial;
    uint32_t genLo, genHi;
    bool trigger;
    bool enteredLo, enteredHi;
  };

  struct Slot {
    std::unique_ptr<ColliderRec> rec;
    uint32_t gen = 1;
  };

  explicit Impl(Engine& e)
      : engine(e), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config), queryShape(1.0f) {
    world.setGravity(ToBt(gravity));
    world.setForceUpdateAllAabbs(false);
    filter.impl = this;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    matrix.fill(0xFFFFFFFFu);
    queryObject.setCollisionShape(&queryShape);
    pairs.reserve(256);
    nextPairs.reserve(256);
    touching.reserve(256);
    exits.reserve(64);
    enters.reserve(64);
    stays.reserve(256);
    removal.reserve(64);
    woken.reserve(256);
  }

  ~Impl() {
    // Components may outlive the world (an engine tearing down): they must not reach for it.
    for (auto& s : slots)
      if (s.rec) {
        if (s.rec->c) s.rec->c->impl_ = nullptr;
        if (s.rec->inWorld && s.rec->own && s.rec->co == s.rec->own.get()) world.removeCollisionObject(s.rec->own.get());
      }
    for (auto& [o, rec] : objects)
      if (rec->body) {
        if (rec->body->rb) rec->body->rb->impl_ = nullptr;
        if (rec->body->inWorld) world.removeRigidBody(rec->body->body.get());
        delete rec->body;
      }
  }

  static ColliderRec* RecOf(const btCollisionObject* co) { return static_cast<ColliderRec*>(co->getUserPointer()); }
  static ColliderRec* RecOf(const btBroadphaseProxy* p) {
    return RecOf(static_cast<const btCollisionObject*>(p->m_clientObject));
  }

  ColliderRec* Get(uint32_t slot, uint32_t gen) {
    if (slot >= slots.size()) return nullptr;
    Slot& s = slots[slot];
    return s.gen == gen ? s.rec.get() : nullptr;
  }
  uint32_t GenOf(uint32_t slot) const { return slots[slot].gen; }

  bool Touchable(const ColliderRec& a, const ColliderRec& b) const {
    if (a.bodyRoot == b.bodyRoot) return false;
    if (!(matrix[static_cast<std::size_t>(a.layer)] & layers::Bit(b.layer))) return false;
    // Two solid colliders with no dynamic body between them push nothing and report nothing.
    if (!a.trigger && !b.trigger && !a.dynamic && !b.dynamic) return false;
    if (!ignored.empty() && ignored.count(PairKey(a.slot, b.slot))) return false;
    return true;
  }

  // ------------------------------------------------------------------ records

  ObjRec* ObjectRecord(SceneObject& obj) {
    auto& slot = objects[&obj];
    if (!slot) {
      slot = std::make_unique<ObjRec>();
      slot->world = this;
      slot->obj = &obj;
    }
    return slot.get();
  }

  ColliderRec* Record(Collider& c) {
    if (c.impl_) return static_cast<ColliderRec*>(c.impl_);
    uint32_t slot;
    if (!freeSlots.empty()) {
      slot = freeSlots.back();
      freeSlots.pop_back();
    } else {
      slot = static_cast<uint32_t>(slots.size());
      slots.emplace_back();
    }
    auto rec = std::make_unique<ColliderRec>();
    rec->c = &c;
    rec->slot = slot;
    rec->gen = slots[slot].gen;
    rec->obj = ObjectRecord(c.object());
    rec->obj->colliders.push_back(rec.get());
    c.impl_ = rec.get();
    ColliderRec* raw = rec.get();
    slots[slot].rec = std::move(rec);
    return raw;
  }

  BodyRec* Record(RigidBody& rb) {
    if (rb.impl_) return static_cast<BodyRec*>(rb.impl_);
    ObjRec* o = ObjectRecord(rb.object());
    if (o->body) {
      // A second body on one object: the first one rules, like a second transform would.
      log::Error("RigidBody: '" + rb.object().name + "' already has a rigid body; the second one is ignored");
      return nullptr;
    }
    auto* b = new BodyRec();
    b->rb = &rb;
    b->obj = o;
    o->body = b;
    rb.impl_ = b;
    return b;
  }

  void MarkDirty(ObjRec* o) {
    if (o->dirty) return;
    o->dirty = true;
    dirty.push_back(o);
  }

  void ListActive(ObjRec* o, bool on) {
    if (on && o->activeIndex == SIZE_MAX) {
      o->activeIndex = active.size();
      active.push_back(o);
    } else if (!on && o->activeIndex != SIZE_MAX) {
      ObjRec* last = active.back();
      active[o->activeIndex] = last;
      last->activeIndex = o->activeIndex;
      active.pop_back();
      o->activeIndex = SIZE_MAX;
    }
  }

  void ListDynamic(BodyRec* b, bool on) {
    if (on && b->dynamicIndex == SIZE_MAX) {
      b->dynamicIndex = dynamics.size();
      dynamics.push_back(b);
    } else if (!on && b->dynamicIndex != SIZE_MAX) {
      BodyRec* last = dynamics.back();
      dynamics[b->dynamicIndex] = last;
      last->dynamicIndex = b->dynamicIndex;
      dynamics.pop_back();
      b->dynamicIndex = SIZE_MAX;
    }
  }

  void FreeObjectIfEmpty(ObjRec* o) {
    if (!o->colliders.empty() || o->body) return;
    ListActive(o, false);
    std::erase(dirty, o);
    objects.erase(o->obj);
  }

  // ------------------------------------------------------------------ in and out of the Bullet world

  void TakeBodyOut(BodyRec* b) {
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

  void TakeColliderOut(ColliderRec* r) {
    if (!r->inWorld) return;
    if (r->co == r->own.get()) {
      world.removeCollisionObject(r->own.get());
      r->inWorld = false;
      r->co = nullptr;
    } else if (r->obj->body) {
      TakeBodyOut(r->obj->body);
    }
  }

  void Detach(ObjRec* o) {
    if (o->body) TakeBodyOut(o->body);
    for (ColliderRec* r : o->colliders) TakeColliderOut(r);
  }

  // Bullet objects for what the object wants now. Called from Sync only.
  void Attach(ObjRec* o) {
    o->dirty = false;
    SceneObject& obj = *o->obj;
    BodyRec* body = o->body && o->body->wanted ? o->body : nullptr;
    bool any = body != nullptr;
    for (ColliderRec* r : o->colliders) any = any || r->wanted;
    ListActive(o, any);
    if (!any) return;

    o->poseVersion = obj.poseVersion();
    o->scale = obj.lossyScale();
    o->parent = obj.parent();
    o->rawLayer = obj.layer;
    o->layer = std::clamp(obj.layer, 0, 31);
    if (obj.layer != o->layer)
      log::Error("Physics: '" + obj.name + "' is on layer " + std::to_string(obj.layer) +
                 ", outside 0..31; layer " + std::to_string(o->layer) + " is used");
    const Vec3 pos = obj.position();
    const Quat rot = obj.rotation();
    o->badPose = !Finite(pos) || !Finite(rot) || !Finite(o->scale);
    if (o->badPose) {
      log::Error("Physics: '" + obj.name + "' has an invalid position, rotation or scale; it stays out of the "
                 "physics until it has a valid one");
      return;
    }

    // Shapes, and the collider that becomes the body's shape.
    ColliderRec* primary = nullptr;
    for (ColliderRec* r : o->colliders) {
      if (!r->wanted) continue;
      BuildShape(r, o->scale);
      if (!r->shape || !body || r->fields.kind == ColliderShape::Mesh) continue;
      if (!primary || (primary->fields.trigger && !r->fields.trigger)) primary = r;
    }

    for (ColliderRec* r : o->colliders) {
      if (!r->wanted || !r->shape) continue;
      r->trigger = r->fields.trigger;
      r->layer = o->layer;
      r->dynamic = false;
      RigidBody* attached = r->c->attachedRigidBody();
      if (attached && !attached->IsActiveAndEnabled()) attached = nullptr;
      r->bodyRoot = attached ? &attached->object() : &obj;
      r->bodyObject = attached && &attached->object() != &obj ? Ref<SceneObject>(&attached->object()) : nullptr;
      if (attached) r->moves = true;
      if (r == primary) continue;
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

    if (body) AttachBody(body, primary, pos, rot);
  }

  void SetColliderFlags(ColliderRec* r) {
    btCollisionObject* co = r->own.get();
    int flags = co->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Kinematic once it moves, so Bullet wakes the bodies it pushes into.
    flags |= r->moves ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (r->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    co->setCollisionFlags(flags);
  }

  void AttachBody(BodyRec* b, ColliderRec* primary, const Vec3& pos, const Quat& rot) {
    RigidBody& rb = *b->rb;
    b->fields = {rb.mass, rb.useGravity, rb.isKinematic};
    if (std::isfinite(rb.mass) && rb.mass > 0) {
      b->usedMass = rb.mass;
      b->refusedMass.reset();
    } else if (!b->refusedMass || !Same(*b->refusedMass, rb.mass)) {
      b->refusedMass = rb.mass;
      log::Error("RigidBody on '" + rb.object().name + "': mass must be positive, got " + std::to_string(rb.mass) +
                 "; " + std::to_string(b->usedMass) + " is used");
    }
    btCollisionShape* shape = primary ? primary->shape.get() : &emptyShape;
    if (!b->body) {
      btRigidBody::btRigidBodyConstructionInfo info(b->usedMass, nullptr, shape);
      b->body = std::make_unique<btRigidBody>(info);
      b->body->setSleepingThresholds(kSleepLinear, kSleepAngular);
    }
    btRigidBody* body = b->body.get();
    body->setCollisionShape(shape);
    const bool kinematic = rb.isKinematic;
    int flags = body->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (kinematic) {
      body->setMassProps(0, btVector3(0, 0, 0));
      flags &= ~btCollisionObject::CF_STATIC_OBJECT;  // setMassProps(0) marks it static; it moves
      flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
      btVector3 inertia(0, 0, 0);
      if (primary) shape->calculateLocalInertia(b->usedMass, inertia);
      body->setMassProps(b->usedMass, inertia);
    }
    if (primary && primary->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body->setCollisionFlags(flags);
    body->setDamping(0, kAngularDamping);
    body->updateInertiaTensor();
    ApplyGravity(b);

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

  void ApplyGravity(BodyRec* b) {
    btRigidBody* body = b->body.get();
    if (b->rb->useGravity) {
      body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      body->setGravity(ToBt(gravity));
    } else {
      body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body->setGravity(btVector3(0, 0, 0));
    }
  }

  // Builds (or keeps) the collider's Bullet shape for the object's scale.
  void BuildShape(ColliderRec* r, const Vec3& scale) {
    const ColliderFields fields = ReadFields(*r->c);
    const Geometry geom = GeometryOf(*r->c, scale);
    if (r->haveShape && fields == r->fields && geom == r->geom) return;
    r->fields = fields;
    r->geom = geom;
    r->haveShape = true;
    if (!Finite(fields.size) || !std::isfinite(fields.radius) || !std::isfinite(fields.height) ||
        !Finite(fields.center))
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

  void BuildMesh(ColliderRec* r, const Geometry& geom) {
    const auto& m = static_cast<const MeshCollider&>(*r->c);
    const std::string who = "MeshCollider on '" + r->c->object().name + "'";
    if (m.indices.empty() || m.indices.size() % 3 != 0) {
      log::Error(who + ": needs three indices per triangle, has " + std::to_string(m.indices.size()) +
                 "; it stays out of the physics");
      return;
    }
    for (uint32_t i : m.indices)
      if (i >= m.vertices.size()) {
        log::Error(who + ": index " + std::to_string(i) + " is out of range (" + std::to_string(m.vertices.size()) +
                   " vertices); it stays out of the physics");
        return;
      }
    for (const Vec3& v : m.vertices)
      if (!Finite(v)) {
        log::Error(who + ": a vertex is not a finite number; it stays out of the physics");
        return;
      }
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

  void Wake(ColliderRec* r) {
    if (!r->own || r->co != r->own.get()) return;
    r->own->setActivationState(ACTIVE_TAG);
    if (r->wokenStep == stepCount + 1) return;
    r->wokenStep = stepCount + 1;
    woken.push_back({r->slot, r->gen});
  }

  void SleepWoken() {
    for (auto [slot, gen] : woken)
      if (ColliderRec* r = Get(slot, gen); r && r->inWorld && r->own && r->co == r->own.get())
        r->own->setActivationState(ISLAND_SLEEPING);
    woken.clear();
  }

  // ------------------------------------------------------------------ pose sync

  void PushPose(ObjRec* o) {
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
    if (BodyRec* b = o->body; b && b->inWorld) {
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
  }

  // Notices what changed since the last sync, rebuilds what must be rebuilt and pushes moved poses.
  // Queries look at poses only (they run often, between steps); fields set on colliders and bodies, and
  // layers, are looked at before each step.
  void Sync(bool checkFields) {
    for (std::size_t i = 0; i < active.size(); ++i) {
      ObjRec* o = active[i];
      if (o->dirty) continue;
      SceneObject& obj = *o->obj;
      bool rebuild = checkFields && obj.layer != o->rawLayer;
      for (std::size_t k = 0; checkFields && !rebuild && k < o->colliders.size(); ++k) {
        const ColliderRec* r = o->colliders[k];
        rebuild = r->wanted && r->haveShape && FieldsChanged(*r->c, r->fields);
      }
      if (checkFields && !rebuild && o->body && o->body->inWorld) {
        BodyRec* b = o->body;
        const BodyFields now{b->rb->mass, b->rb->useGravity, b->rb->isKinematic};
        if (!Same(now.mass, b->fields.mass) || now.kinematic != b->fields.kinematic) {
          rebuild = true;
        } else if (now.gravity != b->fields.gravity) {
          b->fields.gravity = now.gravity;
          ApplyGravity(b);
          b->body->activate(true);
        }
      }
      if (!rebuild && obj.poseVersion() != o->poseVersion) {
        // A new parent or scale bumps the pose version too.
        if (o->badPose || obj.parent() != o->parent || obj.lossyScale() != o->scale)
          rebuild = true;
        else
          PushPose(o);
      }
      if (rebuild) MarkDirty(o);
    }
    for (std::size_t i = 0; i < dirty.size(); ++i) {
      ObjRec* o = dirty[i];
      Detach(o);
      Attach(o);
    }
    dirty.clear();
  }

  void PullBodies() {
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

  // ------------------------------------------------------------------ pairs and calls

  void CollectTouching() {
    touching.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const int points = m->getNumContacts();
      if (points == 0) continue;
      ColliderRec* a = RecOf(m->getBody0());
      ColliderRec* b = RecOf(m->getBody1());
      if (!a || !b || !a->inWorld || !b->inWorld) continue;
      const bool trigger = a->trigger || b->trigger;
      if (!trigger && !a->dynamic && !b->dynamic) continue;
      const float limit = trigger ? kTriggerTouch : kContactTouch;
      for (int p = 0; p < points; ++p)
        if (m->getContactPoint(p).getDistance() <= limit) {
          touching.push_back({PairKey(a->slot, b->slot), trigger});
          break;
        }
    }
    std::sort(touching.begin(), touching.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    touching.erase(std::unique(touching.begin(), touching.end(),
                               [](const auto& x, const auto& y) { return x.first == y.first; }),
                   touching.end());
  }

  Event EventOf(const Pair& p) const {
    return {p.key, p.serial, GenOf(uint32_t(p.key >> 32)), GenOf(uint32_t(p.key)), p.trigger, p.enteredLo,
            p.enteredHi};
  }

  void CountPair(uint64_t key, int delta) {
    slots[uint32_t(key >> 32)].rec->pairCount += delta;
    slots[uint32_t(key)].rec->pairCount += delta;
  }

  void Merge() {
    nextPairs.clear();
    exits.clear();
    enters.clear();
    stays.clear();
    std::size_t i = 0, j = 0;
    while (i < pairs.size() || j < touching.size()) {
      if (j == touching.size() || (i < pairs.size() && pairs[i].key < touching[j].first)) {
        if (pairs[i].trigger) exits.push_back(EventOf(pairs[i]));
        CountPair(pairs[i].key, -1);
        ++i;
      } else if (i == pairs.size() || touching[j].first < pairs[i].key) {
        Pair p{touching[j].first, ++pairSerial, touching[j].second};
        nextPairs.push_back(p);
        enters.push_back(EventOf(p));
        CountPair(p.key, +1);
        ++j;
      } else if (pairs[i].trigger != touching[j].second) {
        // A collider turned trigger (or back): the old pair ends, a new one begins.
        if (pairs[i].trigger) exits.push_back(EventOf(pairs[i]));
        Pair p{touching[j].first, ++pairSerial, touching[j].second};
        nextPairs.push_back(p);
        enters.push_back(EventOf(p));
        ++i;
        ++j;
      } else {
        nextPairs.push_back(pairs[i]);
        ++i;
        ++j;
      }
    }
    pairs.swap(nextPairs);
    for (const Pair& p : pairs)
      if (p.trigger) stays.push_back(EventOf(p));
  }

  Pair* FindLive(uint64_t key, uint32_t serial) {
    auto it = std::lower_bound(pairs.begin(), pairs.end(), key, [](const Pair& p, uint64_t k) { return p.key < k; });
    return it != pairs.end() && it->key == key && it->serial == serial ? &*it : nullptr;
  }

  // Calls every active component of `obj` (and of the body object above the collider) about `other`.
  // Stops when `other` or the pair goes away. Returns false when the pair is gone.
  bool CallObject(SceneObject* obj, Collider* other, Call call, const Event* live) {
    if (!obj || obj->IsDestroyed() || !obj->activeInHierarchy()) return true;
    const std::weak_ptr<char> objAlive = obj->Alive();
    const std::weak_ptr<char> otherAlive = other->Alive();
    const std::size_t count = obj->components().size();
    for (std::size_t i = 0; i < count && i < obj->components().size(); ++i) {
      Component* c = obj->components()[i].get();
      if (c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
      const uint64_t before = pairChanges;
      switch (call) {
        case Call::TriggerEnter: c->OnTriggerEnter(*other); break;
        case Call::TriggerStay: c->OnTriggerStay(*other); break;
        case Call::TriggerExit: c->OnTriggerExit(*other); break;
        case Call::CollisionEnter: c->OnCollisionEnter(*other); break;
      }
      if (objAlive.expired() || otherAlive.expired()) return false;
      if (live && pairChanges != before && !FindLive(live->key, live->serial)) return false;
    }
    return true;
  }

  // One side of a pair hears about the other. An object going inactive or destroyed hears nothing
  // (CallObject), while a body object above it that stays active does.
  bool CallSide(uint32_t slot, uint32_t gen, uint32_t otherSlot, uint32_t otherGen, Call call, const Event* live) {
    ColliderRec* self = Get(slot, gen);
    ColliderRec* other = Get(otherSlot, otherGen);
    if (!self || !other || !self->c || !other->c) return true;
    SceneObject* obj = &self->c->object();
    Ref<SceneObject> bodyObj = self->bodyObject;
    if (!CallObject(obj, other->c, call, live)) return false;
    if (SceneObject* bo = bodyObj.get(); bo && bo != obj) {
      other = Get(otherSlot, otherGen);
      if (!other) return false;
      return CallObject(bo, other->c, call, live);
    }
    return true;
  }

  void DeliverExit(const Event& e) {
    const uint32_t lo = uint32_t(e.key >> 32), hi = uint32_t(e.key);
    if (e.enteredLo) CallSide(lo, e.genLo, hi, e.genHi, Call::TriggerExit, nullptr);
    if (e.enteredHi) CallSide(hi, e.genHi, lo, e.genLo, Call::TriggerExit, nullptr);
  }

  void Deliver() {
    ++delivering;
    for (std::size_t i = 0; i < exits.size(); ++i) DeliverExit(exits[i]);
    for (std::size_t i = 0; i < enters.size(); ++i) {
      const Event e = enters[i];
      const uint32_t lo = uint32_t(e.key >> 32), hi = uint32_t(e.key);
      const Call call = e.trigger ? Call::TriggerEnter : Call::CollisionEnter;
      Pair* p = FindLive(e.key, e.serial);
      if (!p) continue;
      p->enteredLo = true;
      if (!CallSide(lo, e.genLo, hi, e.genHi, call, &e)) continue;
      p = FindLive(e.key, e.serial);
      if (!p) continue;
      p->enteredHi = true;
      CallSide(hi, e.genHi, lo, e.genLo, call, &e);
    }
    for (std::size_t i = 0; i < stays.size(); ++i) {
      const Event e = stays[i];
      const uint32_t lo = uint32_t(e.key >> 32), hi = uint32_t(e.key);
      Pair* p = FindLive(e.key, e.serial);
      if (!p) continue;
      if (p->enteredLo && !CallSide(lo, e.genLo, hi, e.genHi, Call::TriggerStay, &e)) continue;
      p = FindLive(e.key, e.serial);
      if (p && p->enteredHi) CallSide(hi, e.genHi, lo, e.genLo, Call::TriggerStay, &e);
    }
    EndDelivery();
  }

  void EndDelivery() {
    if (--delivering == 0) graveyard.clear();
  }

  // The collider leaves every pair now; both sides of its trigger pairs hear OnTriggerExit.
  void DropPairs(ColliderRec* r) {
    if (r->pairCount == 0) return;
    const std::size_t base = removal.size();
    for (const Pair& p : pairs) {
      const uint32_t lo = uint32_t(p.key >> 32), hi = uint32_t(p.key);
      if (lo != r->slot && hi != r->slot) continue;
      if (p.trigger) removal.push_back(EventOf(p));
      slots[lo == r->slot ? hi : lo].rec->pairCount--;
    }
    std::erase_if(pairs, [slot = r->slot](const Pair& p) {
      return uint32_t(p.key >> 32) == slot || uint32_t(p.key) == slot;
    });
    r->pairCount = 0;
    ++pairChanges;
    const std::size_t end = removal.size();
    ++delivering;
    for (std::size_t i = base; i < end; ++i) {
      const Event e = removal[i];
      DeliverExit(e);
    }
    removal.resize(base);
    EndDelivery();
  }

  void ColliderOff(ColliderRec* r) {
    if (!r->wanted && !r->inWorld && r->pairCount == 0) return;
    r->wanted = false;
    TakeColliderOut(r);
    MarkDirty(r->obj);
    DropPairs(r);
  }

  // Forgets the collider. Its pairs must be gone already (ColliderOff), unless it leaves quietly.
  void FreeCollider(ColliderRec* r) {
    TakeColliderOut(r);
    if (r->pairCount > 0) {
      for (const Pair& p : pairs) {
        const uint32_t lo = uint32_t(p.key >> 32), hi = uint32_t(p.key);
        if (lo == r->slot || hi == r->slot) slots[lo == r->slot ? hi : lo].rec->pairCount--;
      }
      std::erase_if(pairs, [slot = r->slot](const Pair& p) {
        return uint32_t(p.key >> 32) == slot || uint32_t(p.key) == slot;
      });
      r->pairCount = 0;
      ++pairChanges;
    }
    ObjRec* o = r->obj;
    if (o->body && o->body->primary == r) TakeBodyOut(o->body);
    std::erase(o->colliders, r);
    if (!ignored.empty())
      std::erase_if(ignored, [slot = r->slot](uint64_t k) { return uint32_t(k >> 32) == slot || uint32_t(k) == slot; });
    if (r->c) r->c->impl_ = nullptr;
    r->c = nullptr;
    Slot& s = slots[r->slot];
    ++s.gen;
    freeSlots.push_back(r->slot);
    // Calls being delivered may still hold this record's slot; keep its memory until they are done.
    if (delivering > 0)
      graveyard.push_back(std::move(s.rec));
    else
      s.rec.reset();
    if (o->body) MarkDirty(o);
    FreeObjectIfEmpty(o);
  }

  void FreeBody(BodyRec* b) {
    TakeBodyOut(b);
    ObjRec* o = b->obj;
    o->body = nullptr;
    b->rb->impl_ = nullptr;
    delete b;
    MarkDirty(o);
    FreeObjectIfEmpty(o);
  }

  // ------------------------------------------------------------------ members

  Engine& engine;
  Vec3 gravity{0, -9.81f, 0};
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;  // unbounded: parked objects far away need no world box
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  Filter filter;
  btEmptyShape emptyShape;
  btSphereShape queryShape;
  btCollisionObject queryObject;

  std::array<uint32_t, 32> matrix{};
  std::unordered_set<uint64_t> ignored;

  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;
  std::unordered_map<const SceneObject*, std::unique_ptr<ObjRec>> objects;
  std::vector<ObjRec*> active;
  std::vector<ObjRec*> dirty;
  std::vector<BodyRec*> dynamics;
  std::vector<std::pair<uint32_t, uint32_t>> woken;
  std::vector<std::unique_ptr<ColliderRec>> graveyard;

  std::vector<Pair> pairs, nextPairs;
  std::vector<std::pair<uint64_t, bool>> touching;
  std::vector<Event> exits, enters, stays, removal;
  uint32_t pairSerial = 0;
  uint64_t pairChanges = 0;
  int delivering = 0;
  uint64_t stepCount = 0;
  uint64_t queryStamp = 0;
};

// ---------------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
  (void)bullet_memory::Installed();
  engine.AddSystem(this);
}

PhysicsWorld::~PhysicsWorld() { impl_->engine.RemoveSystem(this); }

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(const Vec3& g) {
  if (!Finite(g)) {
    log::Error("SetGravity: gravity must be finite");
    return;
  }
  Impl& m = *impl_;
  m.gravity = g;
  m.world.setGravity(ToBt(g));
  for (BodyRec* b : m.dynamics)
    if (b->rb->useGravity) {
      b->body->setGravity(ToBt(g));
      b->body->activate(true);
    }
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) {
    log::Error("SetLayerCollision: layers " + std::to_string(a) + " and " + std::to_string(b) +
               " must be within 0..31");
    return;
  }
  Impl& m = *impl_;
  const uint32_t before = m.matrix[size_t(a)];
  if (collide) {
    m.matrix[size_t(a)] |= layers::Bit(b);
    m.matrix[size_t(b)] |= layers::Bit(a);
  } else {
    m.matrix[size_t(a)] &= ~layers::Bit(b);
    m.matrix[size_t(b)] &= ~layers::Bit(a);
  }
  if (before == m.matrix[size_t(a)]) return;
  // Bullet filters pairs when they form: re-enter every collider on the two layers.
  for (ObjRec* o : m.active)
    if (o->layer == a || o->layer == b) m.MarkDirty(o);
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
  return (impl_->matrix[size_t(a)] & layers::Bit(b)) != 0;
}

void PhysicsWorld::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
  if (!a || !b || a == b || a->IsDestroyed() || b->IsDestroyed()) {
    log::Error("IgnoreCollision: needs two different, live colliders");
    return;
  }
  Impl& m = *impl_;
  ColliderRec* ra = m.Record(*a);
  ColliderRec* rb = m.Record(*b);
  const uint64_t key = PairKey(ra->slot, rb->slot);
  const bool changed = ignore ? m.ignored.insert(key).second : m.ignored.erase(key) > 0;
  if (changed && ra->wanted) m.MarkDirty(ra->obj);
}

bool PhysicsWorld::IsIgnored(const Collider* a, const Collider* b) const {
  if (!a || !b || !a->impl_ || !b->impl_) return false;
  const auto* ra = static_cast<const ColliderRec*>(a->impl_);
  const auto* rb = static_cast<const ColliderRec*>(b->impl_);
  return impl_->ignored.count(PairKey(ra->slot, rb->slot)) > 0;
}

void PhysicsWorld::SyncTransforms() { impl_->Sync(false); }

PhysicsStats PhysicsWorld::stats() const {
  const Impl& m = *impl_;
  PhysicsStats s;
  for (const auto& slot : m.slots)
    if (slot.rec) ++s.colliders;
  s.inWorld = static_cast<std::size_t>(m.world.getNumCollisionObjects());
  s.broadphasePairs = static_cast<std::size_t>(
      const_cast<btDiscreteDynamicsWorld&>(m.world).getPairCache()->getNumOverlappingPairs());
  s.touchingPairs = m.pairs.size();
  return s;
}

void PhysicsWorld::PhysicsStep(float dt) {
  Impl& m = *impl_;
  m.Sync(true);
  if (!(dt > 0) || !std::isfinite(dt)) return;
  m.world.stepSimulation(dt, 0, dt);
  ++m.stepCount;
  m.SleepWoken();
  m.PullBodies();
  m.CollectTouching();
  m.Merge();
  m.Deliver();
}

void PhysicsWorld::ObjectActivationChanged(SceneObject& /*obj*/, bool /*active*/) {
  // The colliders' and bodies' own OnEnable / OnDisable have already done the work.
}

void PhysicsWorld::ObjectDestroyed(SceneObject& obj) {
  // Normally the components' OnDestroy has already removed everything; this catches a record left on.
  Impl& m = *impl_;
  auto it = m.objects.find(&obj);
  if (it == m.objects.end()) return;
  ObjRec* o = it->second.get();
  for (std::size_t i = 0; i < o->colliders.size(); ++i)
    if (o->colliders[i]->wanted) m.ColliderOff(o->colliders[i]);
}

// ---------------------------------------------------------------------- queries

namespace {

// Bullet's ray test already passes over a convex shape the ray starts inside (a gun looking out of its
// own body); the test suite pins that.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to, uint32_t mask, bool triggers)
      : ClosestRayResultCallback(from, to), mask(mask), triggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* r = static_cast<const ColliderRec*>(static_cast<btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
    return r && r->c && (mask & layers::Bit(r->layer)) && (triggers || !r->trigger);
  }
  uint32_t mask;
  bool triggers;
};

struct SphereCallback : btCollisionWorld::ContactResultCallback {
  SphereCallback(const btCollisionObject* query, uint32_t mask, uint64_t stamp, std::vector<Collider*>& out)
      : query(query), mask(mask), stamp(stamp), out(out) {
    m_closestDistanceThreshold = kQuerySlop;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* r = static_cast<const ColliderRec*>(static_cast<btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
    return r && r->c && (mask & layers::Bit(r->layer)) && r->queryStamp != stamp;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    if (cp.getDistance() > kQuerySlop) return 0;
    const btCollisionObject* hit = w0->getCollisionObject() == query ? w1->getCollisionObject() : w0->getCollisionObject();
    auto* r = static_cast<ColliderRec*>(hit->getUserPointer());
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

std::optional<RaycastHit> PhysicsWorld::Raycast(const Ray& ray, float maxDistance, uint32_t mask, bool hitTriggers) {
  if (!Finite(ray.origin) || !Finite(ray.direction) || std::isnan(maxDistance) || maxDistance < 0) return std::nullopt;
  const float len = glm::length(ray.direction);
  if (!(len > 1e-6f)) return std::nullopt;
  const Vec3 dir = ray.direction / len;
  Impl& m = *impl_;
  m.Sync(false);
  if (m.world.getNumCollisionObjects() == 0) return std::nullopt;
  float reach = maxDistance;
  if (!std::isfinite(reach)) {
    // Unlimited: as far as the far corner of everything in the world (Bullet needs an end point).
    btVector3 lo, hi;
    m.broadphase.getBroadphaseAabb(lo, hi);
    float far = 0;
    for (int c = 0; c < 8; ++c) {
      const Vec3 corner{(c & 1) ? hi.x() : lo.x(), (c & 2) ? hi.y() : lo.y(), (c & 4) ? hi.z() : lo.z()};
      far = std::max(far, glm::length(corner - ray.origin));
    }
    reach = far + 1.0f;
  }
  if (reach == 0) return std::nullopt;
  const btVector3 from = ToBt(ray.origin);
  const btVector3 to = ToBt(ray.origin + dir * reach);
  RayCallback cb(from, to, mask, hitTriggers);
  m.world.rayTest(from, to, cb);
  if (!cb.hasHit()) return std::nullopt;
  const auto* r = static_cast<const ColliderRec*>(cb.m_collisionObject->getUserPointer());
  RaycastHit hit;
  hit.distance = cb.m_closestHitFraction * reach;
  if (hit.distance > maxDistance) return std::nullopt;
  hit.point = ray.origin + dir * hit.distance;
  const Vec3 n = FromBt(cb.m_hitNormalWorld);
  hit.normal = glm::length(n) > 0 ? glm::normalize(n) : -dir;
  hit.collider = r->c;
  return hit;
}

std::size_t PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t mask, std::vector<Collider*>& out) {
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
  SphereCallback cb(&m.queryObject, mask, ++m.queryStamp, out);
  m.world.contactTest(&m.queryObject, cb);
  return out.size();
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t mask) {
  std::vector<Collider*> out;
  OverlapSphere(center, radius, mask, out);
  return out;
}

// ---------------------------------------------------------------------- Collider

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

// ---------------------------------------------------------------------- RigidBody

namespace {
BodyRec* BodyOf(void* impl) { return static_cast<BodyRec*>(impl); }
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
  pending_velocity_ = v;
  BodyRec* b = BodyOf(impl_);
  if (b && b->inWorld && !b->fields.kinematic) {
    b->body->setLinearVelocity(ToBt(v));
    b->body->activate(true);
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
  BodyRec* b = BodyOf(impl_);
  if (b && b->inWorld && !b->fields.kinematic) {
    b->body->setAngularVelocity(ToBt(v));
    b->body->activate(true);
  }
}

void RigidBody::AddForce(const Vec3& f, ForceMode mode) {
  if (!Finite(f)) {
    log::Error("RigidBody on '" + object().name + "': force must be finite");
    return;
  }
  BodyRec* b = BodyOf(impl_);
  if (!b || !b->wanted || isKinematic) return;
  if (b->inWorld && !b->fields.kinematic) {
    btRigidBody* body = b->body.get();
    switch (mode) {
      case ForceMode::Force: body->applyCentralForce(ToBt(f)); break;
      case ForceMode::Impulse: body->applyCentralImpulse(ToBt(f)); break;
      case ForceMode::VelocityChange: body->setLinearVelocity(body->getLinearVelocity() + ToBt(f)); break;
    }
    body->activate(true);
    return;
  }
  // Not built yet (switched on this frame): keep it for the build.
  const float m = std::isfinite(mass) && mass > 0 ? mass : b->usedMass;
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
  if (BodyRec* b = BodyOf(impl_); b && b->wanted) b->obj->world->MarkDirty(b->obj);
}

}  // namespace engine
