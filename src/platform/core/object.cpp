/*
 * Implements components and the scene tree that carries them. An object owns its components but
 * links to parent and children by plain pointers, and it reports activation changes to the engine,
 * which also runs the routines and scheduled calls. Active state is pushed down the tree as soon
 * as it changes, while world poses are cached: setters store local values and mark the subtree
 * dirty, and the next read recomputes what it needs. Components must be attached before they use
 * the engine, because they reach it through their object.
 */
#include "platform/core/object.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace engine {

// ---------------------------------------------------------------- Component

Component::Component() : alive_(std::make_shared<char>(0)) {}
Component::~Component() = default;

Engine& Component::engine() const { return object_->engine(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled || destroyed_) return;
  enabled_ = enabled;
  // On an inactive object, enabling just stores the flag and reports false;
  // UpdateActiveInHierarchy reads the flag when the object becomes active.
  if (object_) object_->engine().ComponentActivation(this, enabled && object_->activeInHierarchy());
}

RoutineId Component::StartRoutine(Routine routine) { return engine().StartRoutine(this, std::move(routine)); }
void Component::StopRoutine(RoutineId id) { engine().StopRoutine(id); }
void Component::StopAllRoutines() { engine().StopRoutinesOf(this); }

void Component::RegisterCall(std::string name, std::function<void()> call) { calls_[std::move(name)] = std::move(call); }

void Component::Schedule(std::string_view name, float delay) { engine().ScheduleCall(this, name, delay, -1.0f); }
void Component::ScheduleRepeating(std::string_view name, float delay, float interval) {
  // The clamp keeps a negative interval from matching the -1 that Schedule passes for a single
  // call.
  engine().ScheduleCall(this, name, delay, std::max(interval, 0.0f));
}
bool Component::IsScheduled(std::string_view name) const { return object_->engine().HasCall(this, name); }
void Component::CancelSchedule(std::string_view name) {
  // CancelAllSchedules passes an empty name to the same engine call, so an empty name must not get
  // through from here.
  if (!name.empty()) engine().CancelCalls(this, name);
}
void Component::CancelAllSchedules() { engine().CancelCalls(this, {}); }

// ---------------------------------------------------------------- SceneObject

SceneObject::SceneObject(Engine& engine, std::string n)
    : name(std::move(n)), engine_(&engine), alive_(std::make_shared<char>(0)) {}

SceneObject::~SceneObject() = default;

void SceneObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // The back pointer is set before the engine sees the component, since engine() dereferences it.
  raw->object_ = this;
  components_.push_back(std::move(c));
  engine_->RegisterComponent(raw);
  if (destroyed_) return;
  if (active_in_hierarchy_) engine_->ComponentActivation(raw, raw->enabled_);
}

void SceneObject::SetActive(bool active) {
  if (active_self_ == active || destroyed_) return;
  active_self_ = active;
  // A root counts as having an active parent, so its own flag alone decides.
  UpdateActiveInHierarchy(parent_ ? parent_->active_in_hierarchy_ : true);
}

void SceneObject::UpdateActiveInHierarchy(bool parentActive) {
  bool now = parentActive && active_self_;
  // If this object's effective state is unchanged, its descendants' states are too, so the walk
  // stops: a child switched off by itself ignores its parent being toggled.
  if (now == active_in_hierarchy_) return;
  active_in_hierarchy_ = now;
  // Index loops: a callback may add components or children.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_) continue;
    // Routines end when the object goes inactive, before the component is told. SetEnabled makes
    // no such call.
    if (!now) engine_->StopRoutinesOf(c);
    engine_->ComponentActivation(c, now && c->enabled_);
    if (active_in_hierarchy_ != now) return;  // a callback flipped us again; it handled the rest
  }
  engine_->ObjectActivationChanged(*this, now);
  // Passes the field, not the local, because the notification above may have changed the active
  // state again.
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActiveInHierarchy(active_in_hierarchy_);
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
  if (parent == parent_ || parent == this) return;
  // A cycle would make Root loop forever and MarkPoseDirty recurse without end, so the new
  // parent's ancestors are checked before anything changes.
  for (SceneObject* p = parent; p; p = p->parent_)
    if (p == this) {
      log::Error("SetParent: '" + name + "' cannot become a child of its own descendant");
      return;
    }
  // The world pose has to be read before relinking, while it still derives from the old parent.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) {
    if (parent_) {
      Quat pr = parent_->rotation();
      Vec3 ps = parent_->lossyScale();
      local_rotation_ = glm::normalize(math::Inverse(pr) * wr);
      local_position_ = parent_->InverseTransformPoint(wp);
      // Divides per axis: a world scale of 6 under a parent scale of 2 becomes 3. A zero parent
      // axis cannot be divided out, so the world value is kept as the local one.
      local_scale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                          ps.z != 0 ? ws.z / ps.z : ws.z);
    } else {
      local_position_ = wp;
      local_rotation_ = wr;
      local_scale_ = ws;
    }
  }
  MarkPoseDirty();
  UpdateActiveInHierarchy(parent_ ? parent_->active_in_hierarchy_ : true);
}

SceneObject* SceneObject::FindChild(std::string_view n) const {
  for (auto* c : children_)
    if (c->name == n) return c;
  return nullptr;
}

// Depth first: a match deep under the first child wins over the second child itself. The starting
// object is not tested.
SceneObject* SceneObject::FindDescendant(std::string_view n) const {
  for (auto* c : children_) {
    if (c->name == n) return c;
    if (auto* d = c->FindDescendant(n)) return d;
  }
  return nullptr;
}

SceneObject* SceneObject::Root() {
  SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

// Visits the whole subtree even where it is already dirty, so that each descendant's version
// advances with every change above it.
void SceneObject::MarkPoseDirty() {
  world_dirty_ = true;
  ++pose_version_;
  for (auto* c : children_) c->MarkPoseDirty();
}

uint64_t SceneObject::poseVersion() const { return pose_version_; }

void SceneObject::RefreshWorld() const {
  // A clean cache can be trusted without looking at the ancestors, because any change to them
  // marks this object dirty too.
  if (!world_dirty_) return;
  if (parent_) {
    parent_->RefreshWorld();
    world_rotation_ = glm::normalize(parent_->world_rotation_ * local_rotation_);
    world_scale_ = parent_->world_scale_ * local_scale_;
    // Scale, then rotate, then translate: a local (1,0,0) under a parent at (5,0,0) with scale 2
    // and yaw 90 lands at (5,0,-2).
    world_position_ = parent_->world_position_ + parent_->world_rotation_ * (parent_->world_scale_ * local_position_);
  } else {
    world_position_ = local_position_;
    world_rotation_ = local_rotation_;
    world_scale_ = local_scale_;
  }
  world_dirty_ = false;
}

void SceneObject::SetLocalPosition(const Vec3& p) {
  local_position_ = p;
  MarkPoseDirty();
}
void SceneObject::SetLocalRotation(const Quat& q) {
  local_rotation_ = glm::normalize(q);
  MarkPoseDirty();
}
void SceneObject::SetLocalScale(const Vec3& s) {
  local_scale_ = s;
  MarkPoseDirty();
}
Vec3 SceneObject::position() const {
  RefreshWorld();
  return world_position_;
}
Quat SceneObject::rotation() const {
  RefreshWorld();
  return world_rotation_;
}
Vec3 SceneObject::lossyScale() const {
  RefreshWorld();
  return world_scale_;
}
void SceneObject::SetPosition(const Vec3& p) {
  local_position_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  MarkPoseDirty();
}
void SceneObject::SetRotation(const Quat& q) {
  local_rotation_ = parent_ ? glm::normalize(math::Inverse(parent_->rotation()) * q) : glm::normalize(q);
  MarkPoseDirty();
}
// Both setters depend on the parent's pose and not on each other, so their order is free; the pose
// version advances twice.
void SceneObject::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  SetPosition(p);
  SetRotation(q);
}
void SceneObject::LookAt(const Vec3& worldPoint, const Vec3& up) {
  Vec3 d = worldPoint - position();
  // A point this close gives no direction, and LookRotation would return identity, so the current
  // rotation stays.
  if (math::SqrMagnitude(d) < 1e-12f) return;
  SetRotation(math::LookRotation(d, up));
}

Mat4 SceneObject::localToWorld() const {
  RefreshWorld();
  Mat4 m = glm::translate(Mat4(1.0f), world_position_) * glm::mat4_cast(world_rotation_);
  return glm::scale(m, world_scale_);
}

Vec3 SceneObject::TransformPoint(const Vec3& local) const {
  RefreshWorld();
  return world_position_ + world_rotation_ * (world_scale_ * local);
}

Vec3 SceneObject::InverseTransformPoint(const Vec3& world) const {
  RefreshWorld();
  Vec3 v = math::Inverse(world_rotation_) * (world - world_position_);
  // An axis scaled to zero has lost its coordinate, so 0 is returned in place of an infinity or
  // NaN. SetPosition under such a parent therefore stores 0 on that axis.
  auto safe = [](float a, float s) { return s != 0 ? a / s : 0.0f; };
  return {safe(v.x, world_scale_.x), safe(v.y, world_scale_.y), safe(v.z, world_scale_.z)};
}

}  // namespace engine
