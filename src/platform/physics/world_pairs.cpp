// Contact pairs and trigger bookkeeping: the pairs touching after a step, read from Bullet's manifolds,
// merged with the pairs of the step before into the exit, enter and stay calls, and the calls delivered.
// A collider switched off leaves its pairs at once, with exit calls (DropPairs).
#include <algorithm>
#include <cstddef>
#include <memory>

#include "platform/physics/world_impl.h"

namespace engine {

using physics_detail::HasSlot;
using physics_detail::HiSlot;
using physics_detail::kContactTouch;
using physics_detail::kTriggerTouch;
using physics_detail::LoSlot;
using physics_detail::PairKey;

namespace {

using Call = physics_detail::Call;

void Invoke(Component& c, Call call, Collider& other) {
  switch (call) {
    case Call::TriggerEnter: c.OnTriggerEnter(other); break;
    case Call::TriggerStay: c.OnTriggerStay(other); break;
    case Call::TriggerExit: c.OnTriggerExit(other); break;
    case Call::CollisionEnter: c.OnCollisionEnter(other); break;
  }
}

}  // namespace

// ---------------------------------------------------------------------- touching pairs

// The pairs touching now, sorted by key, each once.
void PhysicsWorld::Impl::CollectTouching() {
  touching.clear();
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) AddIfTouching(*dispatcher.getManifoldByIndexInternal(i));
  std::sort(touching.begin(), touching.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  touching.erase(std::unique(touching.begin(), touching.end(),
                             [](const auto& x, const auto& y) { return x.first == y.first; }),
                 touching.end());
}

// A manifold touches when one of its points is within the touch distance of its kind of pair.
void PhysicsWorld::Impl::AddIfTouching(const btPersistentManifold& m) {
  const int points = m.getNumContacts();
  if (points == 0) return;
  ColliderRec* a = RecOf(m.getBody0());
  ColliderRec* b = RecOf(m.getBody1());
  if (!a || !b || !a->inWorld || !b->inWorld) return;
  const bool trigger = a->trigger || b->trigger;
  if (!trigger && !a->dynamic && !b->dynamic) return;
  const float limit = trigger ? kTriggerTouch : kContactTouch;
  for (int p = 0; p < points; ++p)
    if (m.getContactPoint(p).getDistance() <= limit) {
      touching.push_back({PairKey(a->slot, b->slot), trigger});
      return;
    }
}

PhysicsWorld::Impl::Event PhysicsWorld::Impl::EventOf(const Pair& p) const {
  return {p.key, p.serial, GenOf(LoSlot(p.key)), GenOf(HiSlot(p.key)), p.trigger, p.enteredLo, p.enteredHi};
}

void PhysicsWorld::Impl::CountPair(uint64_t key, int delta) {
  slots[LoSlot(key)].rec->pairCount += delta;
  slots[HiSlot(key)].rec->pairCount += delta;
}

// ---------------------------------------------------------------------- old pairs and new

// Walks the old pairs and the touching ones (both sorted by key) side by side into the new pairs and the
// calls of this step.
void PhysicsWorld::Impl::Merge() {
  nextPairs.clear();
  exits.clear();
  enters.clear();
  stays.clear();
  std::size_t i = 0, j = 0;
  while (i < pairs.size() || j < touching.size()) {
    if (j == touching.size() || (i < pairs.size() && pairs[i].key < touching[j].first)) {
      EndPair(pairs[i]);
      CountPair(pairs[i].key, -1);
      ++i;
    } else if (i == pairs.size() || touching[j].first < pairs[i].key) {
      BeginPair(touching[j].first, touching[j].second);
      CountPair(touching[j].first, +1);
      ++j;
    } else if (pairs[i].trigger != touching[j].second) {
      // A collider turned trigger (or back): the old pair ends, a new one begins.
      EndPair(pairs[i]);
      BeginPair(touching[j].first, touching[j].second);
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

void PhysicsWorld::Impl::BeginPair(uint64_t key, bool trigger) {
  Pair p{key, ++pairSerial, trigger};
  nextPairs.push_back(p);
  enters.push_back(EventOf(p));
}

// Solid pairs end without a call.
void PhysicsWorld::Impl::EndPair(const Pair& p) {
  if (p.trigger) exits.push_back(EventOf(p));
}

PhysicsWorld::Impl::Pair* PhysicsWorld::Impl::FindLive(uint64_t key, uint32_t serial) {
  auto it = std::lower_bound(pairs.begin(), pairs.end(), key, [](const Pair& p, uint64_t k) { return p.key < k; });
  return it != pairs.end() && it->key == key && it->serial == serial ? &*it : nullptr;
}

// ---------------------------------------------------------------------- calls

// Calls every active component of `obj` (and of the body object above the collider) about `other`.
// Stops when `other` or the pair goes away. Returns false when the pair is gone.
bool PhysicsWorld::Impl::CallObject(SceneObject* obj, Collider* other, Call call, const Event* live) {
  if (!obj || obj->IsDestroyed() || !obj->activeInHierarchy()) return true;
  const std::weak_ptr<char> objAlive = obj->Alive();
  const std::weak_ptr<char> otherAlive = other->Alive();
  const std::size_t count = obj->components().size();
  for (std::size_t i = 0; i < count && i < obj->components().size(); ++i) {
    Component* c = obj->components()[i].get();
    if (c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
    const uint64_t before = pairChanges;
    Invoke(*c, call, *other);
    if (objAlive.expired() || otherAlive.expired()) return false;
    if (live && pairChanges != before && !FindLive(live->key, live->serial)) return false;
  }
  return true;
}

// One side of a pair hears about the other. An object going inactive or destroyed hears nothing
// (CallObject), while a body object above it that stays active does.
bool PhysicsWorld::Impl::CallSide(uint32_t slot, uint32_t gen, uint32_t otherSlot, uint32_t otherGen, Call call,
                                  const Event* live) {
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

// Every exit, then every enter, then every stay (the order physics.h promises).
void PhysicsWorld::Impl::Deliver() {
  ++delivering;
  for (std::size_t i = 0; i < exits.size(); ++i) DeliverExit(exits[i]);
  for (std::size_t i = 0; i < enters.size(); ++i) DeliverEnter(enters[i]);
  for (std::size_t i = 0; i < stays.size(); ++i) DeliverStay(stays[i]);
  EndDelivery();
}

// Only a side that heard the enter hears the exit.
void PhysicsWorld::Impl::DeliverExit(const Event& e) {
  const uint32_t lo = LoSlot(e.key), hi = HiSlot(e.key);
  if (e.enteredLo) CallSide(lo, e.genLo, hi, e.genHi, Call::TriggerExit, nullptr);
  if (e.enteredHi) CallSide(hi, e.genHi, lo, e.genLo, Call::TriggerExit, nullptr);
}

// Each side is marked as entered before it hears, so an exit from inside its call reaches it.
void PhysicsWorld::Impl::DeliverEnter(const Event e) {
  const uint32_t lo = LoSlot(e.key), hi = HiSlot(e.key);
  const Call call = e.trigger ? Call::TriggerEnter : Call::CollisionEnter;
  Pair* p = FindLive(e.key, e.serial);
  if (!p) return;
  p->enteredLo = true;
  if (!CallSide(lo, e.genLo, hi, e.genHi, call, &e)) return;
  p = FindLive(e.key, e.serial);
  if (!p) return;
  p->enteredHi = true;
  CallSide(hi, e.genHi, lo, e.genLo, call, &e);
}

void PhysicsWorld::Impl::DeliverStay(const Event e) {
  const uint32_t lo = LoSlot(e.key), hi = HiSlot(e.key);
  Pair* p = FindLive(e.key, e.serial);
  if (!p) return;
  if (p->enteredLo && !CallSide(lo, e.genLo, hi, e.genHi, Call::TriggerStay, &e)) return;
  p = FindLive(e.key, e.serial);
  if (p && p->enteredHi) CallSide(hi, e.genHi, lo, e.genLo, Call::TriggerStay, &e);
}

void PhysicsWorld::Impl::EndDelivery() {
  if (--delivering == 0) graveyard.clear();
}

// ---------------------------------------------------------------------- leaving pairs early

// The collider leaves every pair now; both sides of its trigger pairs hear OnTriggerExit.
void PhysicsWorld::Impl::DropPairs(ColliderRec* r) {
  if (r->pairCount == 0) return;
  // Calls may drop pairs in turn: each drop delivers only the events it added to `removal`.
  const std::size_t base = removal.size();
  RemovePairsOf(r, &removal);
  const std::size_t end = removal.size();
  ++delivering;
  for (std::size_t i = base; i < end; ++i) {
    const Event e = removal[i];
    DeliverExit(e);
  }
  removal.resize(base);
  EndDelivery();
}

// Removes every pair of the collider; the events of its trigger pairs go to `exitEvents` when given.
void PhysicsWorld::Impl::RemovePairsOf(ColliderRec* r, std::vector<Event>* exitEvents) {
  for (const Pair& p : pairs) {
    if (!HasSlot(p.key, r->slot)) continue;
    if (exitEvents && p.trigger) exitEvents->push_back(EventOf(p));
    const uint32_t lo = LoSlot(p.key), hi = HiSlot(p.key);
    slots[lo == r->slot ? hi : lo].rec->pairCount--;
  }
  std::erase_if(pairs, [slot = r->slot](const Pair& p) { return HasSlot(p.key, slot); });
  r->pairCount = 0;
  ++pairChanges;
}

}  // namespace engine
