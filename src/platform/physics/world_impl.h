// Internal to src/platform/physics: the physics world's private state. Nothing outside this folder
// includes it (it pulls in Bullet).
//
// The world is our records of colliders and bodies around a Bullet dynamics world, the pose sync in both
// directions, and the bookkeeping that turns Bullet's contact manifolds into trigger and collision calls.
// Its parts, one file each:
//   world.cpp          the PhysicsWorld API, the world's set-up and teardown, one physics step
//   world_records.cpp  records: made, listed and forgotten
//   world_bullet.cpp   the bridge into Bullet: records' Bullet objects in and out of the world
//   world_shapes.cpp   Bullet shapes built from a collider's fields
//   world_sync.cpp     pose sync both ways, changes noticed, sleeping scenery
//   world_pairs.cpp    touching pairs from Bullet's manifolds, and the trigger and collision calls
//   world_queries.cpp  Raycast and OverlapSphere
//   collider.cpp, rigid_body.cpp  the components' side
//
// Records. Every Collider and RigidBody that ever reached the world has a record (ColliderRec, BodyRec),
// grouped per scene object (ObjRec). Records are built into Bullet lazily, before the next step or query:
// components are switched on inside AddComponent, before the caller has set their fields. Colliders get
// a slot number; pairs and pending calls name colliders by slot and generation, so a collider destroyed
// by a call is simply skipped by the calls still queued.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/physics/shape_geometry.h"

namespace engine::physics_detail {

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// A trigger pair overlaps when Bullet finds a point at or inside the surfaces.
inline constexpr float kTriggerTouch = 0.0f;
// Solid contacts rest at a few millimetres either side of zero; this keeps a resting body touching.
inline constexpr float kContactTouch = 0.01f;
// Sphere queries count a collider whose surface is this close outside the radius (float rounding).
inline constexpr float kQuerySlop = 1e-4f;
// Velocities below these (m/s, rad/s) for two seconds let a body sleep.
inline constexpr float kSleepLinear = 0.05f;
inline constexpr float kSleepAngular = 0.05f;
inline constexpr float kAngularDamping = 0.05f;

// A pair of colliders by slot: the lower slot in the high half, so keys sort by their lower slot.
inline uint64_t PairKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (uint64_t(a) << 32) | b;
}
inline uint32_t LoSlot(uint64_t key) { return uint32_t(key >> 32); }
inline uint32_t HiSlot(uint64_t key) { return uint32_t(key); }
inline bool HasSlot(uint64_t key, uint32_t slot) { return LoSlot(key) == slot || HiSlot(key) == slot; }

// Bit-wise: a field left at NaN is "unchanged", not "changed" at every look.
inline bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
inline bool Same(const Vec3& a, const Vec3& b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }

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

struct BodyFields {
  float mass = 1;
  bool gravity = true, kinematic = false;
};

enum class Call : uint8_t { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };

}  // namespace engine::physics_detail

namespace engine {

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
  physics_detail::ColliderFields fields;
  physics_detail::Geometry geom;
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

  // In the world as its own Bullet object (not as the shape of a body).
  bool inWorldOnItsOwn() const { return inWorld && own && co == own.get(); }
};

struct BodyRec {
  RigidBody* rb = nullptr;
  ObjRec* obj = nullptr;
  bool wanted = false;
  bool inWorld = false;
  physics_detail::BodyFields fields;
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
  using Call = physics_detail::Call;

  // Bullet sizes the solver's per-body array to each island exactly, so an island one body larger than
  // any before reallocated it. Here it grows with the body records (ReserveSolving) and, past them,
  // by doubling. Capacity only: what is solved, and in what order, is Bullet's own.
  struct Solver : btSequentialImpulseConstraintSolver {
    void ReserveBodies(int n) {
      if (m_tmpSolverBodyPool.capacity() < n) m_tmpSolverBodyPool.reserve(n);
    }
    void convertBodies(btCollisionObject** bodies, int numBodies, const btContactSolverInfo& info) override {
      if (m_tmpSolverBodyPool.capacity() < numBodies + 1)
        ReserveBodies(std::max(numBodies + 1, 2 * m_tmpSolverBodyPool.capacity()));
      btSequentialImpulseConstraintSolver::convertBodies(bodies, numBodies, info);
    }
  };

  // Bullet asks this before it pairs two objects whose bounds overlap.
  struct Filter : btOverlapFilterCallback {
    Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      auto* a = RecOf(p0);
      auto* b = RecOf(p1);
      return a && b && impl->Touchable(*a, *b);
    }
  };

  // Two colliders touching after the last step.
  struct Pair {
    uint64_t key;
    uint32_t serial;
    bool trigger;
    bool enteredLo = false, enteredHi = false;  // which side has heard OnTriggerEnter
  };

  // A call about a pair, queued for delivery.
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

  // world.cpp
  explicit Impl(Engine& e);
  ~Impl();
  void ReserveLists();
  void ReserveSolving();
  void ReservePairs(int count);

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
    if (!ignored.empty() && ignored.count(physics_detail::PairKey(a.slot, b.slot))) return false;
    return true;
  }

  // The object is rebuilt (taken out of Bullet and put back as it wants to be now) at the next sync.
  void MarkDirty(ObjRec* o) {
    if (o->dirty) return;
    o->dirty = true;
    dirty.push_back(o);
  }

  // world_records.cpp
  ObjRec* ObjectRecord(SceneObject& obj);
  ColliderRec* Record(Collider& c);
  BodyRec* Record(RigidBody& rb);
  uint32_t TakeSlot();
  void ListActive(ObjRec* o, bool on);
  void ListDynamic(BodyRec* b, bool on);
  void FreeObjectIfEmpty(ObjRec* o);
  void ColliderOff(ColliderRec* r);
  void FreeCollider(ColliderRec* r);
  void ReleaseSlot(ColliderRec* r);
  void FreeBody(BodyRec* b);

  // world_bullet.cpp
  void TakeBodyOut(BodyRec* b);
  void TakeColliderOut(ColliderRec* r);
  void Detach(ObjRec* o);
  void Attach(ObjRec* o);
  void Prepare(ObjRec* o);
  void ReadObject(ObjRec* o);
  bool PoseValid(ObjRec* o, const Vec3& pos, const Quat& rot);
  ColliderRec* BuildShapes(ObjRec* o, bool hasBody);
  void BindCollider(ColliderRec* r, ObjRec* o);
  void AddOwnObject(ColliderRec* r, const Vec3& pos, const Quat& rot);
  void SetColliderFlags(ColliderRec* r);
  void AttachBody(BodyRec* b, ColliderRec* primary, const Vec3& pos, const Quat& rot);
  void ChooseMass(BodyRec* b);
  void BodyWithShape(BodyRec* b, ColliderRec* primary);
  void SetBodyMotion(BodyRec* b, ColliderRec* primary);
  void PlaceBody(BodyRec* b, ColliderRec* primary, const Vec3& pos, const Quat& rot);
  void AddBodyToWorld(BodyRec* b, ColliderRec* primary);
  void ApplyGravity(BodyRec* b);

  // world_shapes.cpp
  void BuildShape(ColliderRec* r, const Vec3& scale);
  void PrepareShape(ColliderRec* r, const Vec3& scale);
  void BuildMesh(ColliderRec* r, const physics_detail::Geometry& geom);

  // world_sync.cpp
  void Sync(bool checkFields);
  bool NeedsRebuild(ObjRec* o);
  bool BodyNeedsRebuild(BodyRec* b);
  bool FollowMove(ObjRec* o);
  void RebuildDirty();
  void PushPose(ObjRec* o);
  void PushBodyPose(BodyRec* b, const btQuaternion& q, const Vec3& pos, const Quat& rot);
  void PullBodies();
  void Wake(ColliderRec* r);
  void SleepWoken();

  // world_pairs.cpp
  void CollectTouching();
  void AddIfTouching(const btPersistentManifold& m);
  Event EventOf(const Pair& p) const;
  void CountPair(uint64_t key, int delta);
  void Merge();
  void BeginPair(uint64_t key, bool trigger);
  void EndPair(const Pair& p);
  Pair* FindLive(uint64_t key, uint32_t serial);
  bool CallObject(SceneObject* obj, Collider* other, Call call, const Event* live);
  bool CallSide(uint32_t slot, uint32_t gen, uint32_t otherSlot, uint32_t otherGen, Call call, const Event* live);
  void Deliver();
  void DeliverExit(const Event& e);
  void DeliverEnter(Event e);
  void DeliverStay(Event e);
  void EndDelivery();
  void DropPairs(ColliderRec* r);
  void RemovePairsOf(ColliderRec* r, std::vector<Event>* exitEvents);

  // world_queries.cpp
  float RayReach(const Vec3& origin, float maxDistance);

  // ------------------------------------------------------------------ members

  Engine& engine;
  Vec3 gravity{0, -9.81f, 0};
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;  // unbounded: parked objects far away need no world box
  Solver solver;
  btDiscreteDynamicsWorld world;
  Filter filter;
  btEmptyShape emptyShape;
  btSphereShape queryShape;
  btCollisionObject queryObject;

  std::array<uint32_t, 32> matrix{};
  // Ignored collider pairs, sorted: a vector keeps its capacity, so a pooled bullet ignoring its tank at
  // every shot allocates nothing once the pool has been round (a hash set allocates a node per insert).
  struct PairSet {
    std::vector<uint64_t> keys;
    PairSet() { keys.reserve(256); }
    bool empty() const { return keys.empty(); }
    std::size_t count(uint64_t k) const { return std::binary_search(keys.begin(), keys.end(), k) ? 1 : 0; }
    bool insert(uint64_t k) {
      auto it = std::lower_bound(keys.begin(), keys.end(), k);
      if (it != keys.end() && *it == k) return false;
      keys.insert(it, k);
      return true;
    }
    std::size_t erase(uint64_t k) {
      auto it = std::lower_bound(keys.begin(), keys.end(), k);
      if (it == keys.end() || *it != k) return 0;
      keys.erase(it);
      return 1;
    }
  } ignored;

  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;
  std::unordered_map<const SceneObject*, std::unique_ptr<ObjRec>> objects;
  std::vector<ObjRec*> active;
  std::vector<ObjRec*> dirty;
  std::vector<BodyRec*> dynamics;
  std::size_t bodyRecords = 0;  // live body records: the most `dynamics` can hold
  int reservedObjects = 0;      // collision objects the island finder has room for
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

}  // namespace engine
