// The PhysicsWorld API, the world's set-up and teardown, and one physics step. The world's parts are
// listed in world_impl.h.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "platform/core/log.h"
#include "platform/physics/bullet_memory.h"
#include "platform/physics/world_impl.h"

namespace engine {

using physics_detail::Finite;
using physics_detail::PairKey;
using physics_detail::ToBt;

// ---------------------------------------------------------------------- set-up and teardown

PhysicsWorld::Impl::Impl(Engine& e)
    : engine(e), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config), queryShape(1.0f) {
  world.setGravity(ToBt(gravity));
  world.setForceUpdateAllAabbs(false);
  filter.impl = this;
  world.getPairCache()->setOverlapFilterCallback(&filter);
  matrix.fill(0xFFFFFFFFu);
  queryObject.setCollisionShape(&queryShape);
  // The broadphase's walk stacks start at this size on first use, mid-battle: made now instead.
  for (btDbvt& set : broadphase.m_sets) set.m_stkStack.reserve(btDbvt::DOUBLE_STACKSIZE);
  for (int i = 0; i < broadphase.m_rayTestStacks.size(); ++i)
    broadphase.m_rayTestStacks[i].reserve(btDbvt::DOUBLE_STACKSIZE);
  ReserveLists();
}

// The lists a step fills, sized so a running battle does not grow them.
void PhysicsWorld::Impl::ReserveLists() {
  pairs.reserve(256);
  nextPairs.reserve(256);
  touching.reserve(256);
  exits.reserve(64);
  enters.reserve(64);
  stays.reserve(256);
  removal.reserve(64);
  woken.reserve(256);
}

// Bullet's arrays that grow with the number of objects in the world: its object and moving-body lists,
// the island finder's element per collision object (a collider on its own or a body) and the solver's
// per-body array. Called when the record lists grow, which pools do at build, so that a parked object
// coming back mid-battle finds room. Capacity only: nothing Bullet computes depends on it.
void PhysicsWorld::Impl::ReserveSolving() {
  const int bodies = static_cast<int>(dynamics.capacity());
  const int objects = static_cast<int>(slots.capacity()) + bodies;
  if (objects > reservedObjects) {
    world.getCollisionObjectArray().reserve(objects);
    // Sets the element count too; every step sets it again to the objects in the world before use.
    world.getSimulationIslandManager()->getUnionFind().allocate(objects);
    reservedObjects = objects;
  }
  world.getNonStaticRigidBodies().reserve(bodies);
  solver.ReserveBodies(bodies + 1);
  ReservePairs(objects);
}

// Room for `count` overlapping pairs. Bullet sizes the pair cache's hash table only as pairs arrive
// (its sizing call is private), so stand-in pairs go in and come out again, the last in first out: each
// removal is then a pop, and the real pairs stay where they were, in the order they are processed.
void PhysicsWorld::Impl::ReservePairs(int count) {
  btOverlappingPairCache* cache = world.getPairCache();
  if (cache->getOverlappingPairArray().capacity() >= count) return;
  // Ids far above the broadphase's, which count up from one.
  std::vector<btBroadphaseProxy> standIns(static_cast<std::size_t>(count) + 1);
  for (std::size_t i = 0; i < standIns.size(); ++i) {
    standIns[i].m_uniqueId = std::numeric_limits<int>::max() - static_cast<int>(i);
    standIns[i].m_collisionFilterGroup = standIns[i].m_collisionFilterMask = -1;
  }
  cache->setOverlapFilterCallback(nullptr);  // ours would refuse objects that are not colliders
  for (std::size_t i = 1; i < standIns.size(); ++i) cache->addOverlappingPair(&standIns[0], &standIns[i]);
  for (std::size_t i = standIns.size() - 1; i >= 1; --i)
    cache->removeOverlappingPair(&standIns[0], &standIns[i], &dispatcher);
  cache->setOverlapFilterCallback(&filter);
}

PhysicsWorld::Impl::~Impl() {
  // Components may outlive the world (an engine tearing down): they must not reach for it.
  for (auto& s : slots)
    if (s.rec) {
      if (s.rec->c) s.rec->c->impl_ = nullptr;
      if (s.rec->inWorldOnItsOwn()) world.removeCollisionObject(s.rec->own.get());
    }
  for (auto& [o, rec] : objects)
    if (rec->body) {
      if (rec->body->rb) rec->body->rb->impl_ = nullptr;
      if (rec->body->inWorld) world.removeRigidBody(rec->body->body.get());
      delete rec->body;
    }
}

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
  const bool changed = ignore ? m.ignored.insert(key) : m.ignored.erase(key) > 0;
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

// The order of one step is the one physics.h promises: build and push, step, pull, then the calls.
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

}  // namespace engine
