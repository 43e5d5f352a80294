// Records: made when a collider or body first reaches the world, listed while they are active, and
// forgotten when their component goes.
#include <algorithm>
#include <string>

#include "platform/core/log.h"
#include "platform/physics/bullet_memory.h"
#include "platform/physics/world_impl.h"

namespace engine {

using physics_detail::HasSlot;

ObjRec* PhysicsWorld::Impl::ObjectRecord(SceneObject& obj) {
  auto& slot = objects[&obj];
  if (!slot) {
    slot = std::make_unique<ObjRec>();
    slot->world = this;
    slot->obj = &obj;
  }
  return slot.get();
}

ColliderRec* PhysicsWorld::Impl::Record(Collider& c) {
  if (c.impl_) return static_cast<ColliderRec*>(c.impl_);
  const uint32_t slot = TakeSlot();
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

// A free slot, else a new one at the end.
uint32_t PhysicsWorld::Impl::TakeSlot() {
  if (!freeSlots.empty()) {
    const uint32_t slot = freeSlots.back();
    freeSlots.pop_back();
    return slot;
  }
  slots.emplace_back();
  // A collider joins the broadphase as a proxy and a leaf, with a branch above it: room for them now,
  // while the scene is built, for the time every slot's collider is in the world at once.
  bullet_memory::Reserve(sizeof(btDbvtProxy), 1);
  bullet_memory::Reserve(sizeof(btDbvtNode), 2);
  // Every slot may come free at once, during a delivery too: the free lists grow with the slots, not when
  // a collider goes mid-battle.
  if (freeSlots.capacity() < slots.capacity()) {
    freeSlots.reserve(slots.capacity());
    graveyard.reserve(slots.capacity());
    ReserveSolving();
  }
  return static_cast<uint32_t>(slots.size() - 1);
}

BodyRec* PhysicsWorld::Impl::Record(RigidBody& rb) {
  if (rb.impl_) return static_cast<BodyRec*>(rb.impl_);
  ObjRec* o = ObjectRecord(rb.object());
  if (o->body) {
    // A second body on one object: the first one rules, like a second transform would.
    log::Error("RigidBody: '" + rb.object().name + "' already has a rigid body; the second one is ignored");
    return nullptr;
  }
  auto* b = new BodyRec();
  // Every body may be in the world at once: the dynamic list grows with the records (made when a body
  // first reaches the world, which pools do at build), not when a parked body comes back mid-battle.
  ++bodyRecords;
  if (dynamics.capacity() < bodyRecords) {
    dynamics.reserve(std::max(bodyRecords, dynamics.capacity() * 2));
    ReserveSolving();
  }
  b->rb = &rb;
  b->obj = o;
  o->body = b;
  rb.impl_ = b;
  return b;
}

// Objects with something in the world, looked at by every sync.
void PhysicsWorld::Impl::ListActive(ObjRec* o, bool on) {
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

// Dynamic bodies in the world, whose poses every step pulls.
void PhysicsWorld::Impl::ListDynamic(BodyRec* b, bool on) {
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

void PhysicsWorld::Impl::FreeObjectIfEmpty(ObjRec* o) {
  if (!o->colliders.empty() || o->body) return;
  ListActive(o, false);
  std::erase(dirty, o);
  objects.erase(o->obj);
}

void PhysicsWorld::Impl::ColliderOff(ColliderRec* r) {
  if (!r->wanted && !r->inWorld && r->pairCount == 0) return;
  r->wanted = false;
  TakeColliderOut(r);
  MarkDirty(r->obj);
  DropPairs(r);
}

// Forgets the collider. Its pairs must be gone already (ColliderOff), unless it leaves quietly.
void PhysicsWorld::Impl::FreeCollider(ColliderRec* r) {
  TakeColliderOut(r);
  if (r->pairCount > 0) RemovePairsOf(r, nullptr);
  ObjRec* o = r->obj;
  if (o->body && o->body->primary == r) TakeBodyOut(o->body);
  std::erase(o->colliders, r);
  if (!ignored.empty()) std::erase_if(ignored.keys, [slot = r->slot](uint64_t k) { return HasSlot(k, slot); });
  ReleaseSlot(r);  // r is gone from here on
  if (o->body) MarkDirty(o);
  FreeObjectIfEmpty(o);
}

// Unhooks the record from its collider and hands its slot back, with a new generation.
void PhysicsWorld::Impl::ReleaseSlot(ColliderRec* r) {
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
}

void PhysicsWorld::Impl::FreeBody(BodyRec* b) {
  TakeBodyOut(b);
  ObjRec* o = b->obj;
  o->body = nullptr;
  b->rb->impl_ = nullptr;
  delete b;
  --bodyRecords;
  MarkDirty(o);
  FreeObjectIfEmpty(o);
}

}  // namespace engine
