// Scene objects and components.
//
// A SceneObject has a name, tag, layer, an active flag, a parent and children, and a local transform.
// Behaviour lives in Components attached to it. Lifecycle calls, in order: Awake (when the component is
// created on an active object, or when its object first becomes active), OnEnable (each activation),
// Start (once, before its first FixedUpdate or Update), FixedUpdate, Update, LateUpdate, OnDisable,
// OnDestroy. Inactive objects and disabled components get no calls.
//
// Objects are owned by the Engine. Hold a Ref<T> where an object may be destroyed under you; a raw
// pointer is fine for anything in your own object tree or owned by the same scene.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>
#include <functional>

#include "platform/core/math.h"
#include "platform/core/routine.h"

namespace engine {

class Engine;
class SceneObject;
class Collider;

// Liveness token shared by weak references; reset when the owner is destroyed.
using AliveToken = std::shared_ptr<char>;

// A weak reference to a SceneObject or Component: null once the target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p), alive_(p ? p->Alive() : std::weak_ptr<char>{}) {}
  T* get() const { return alive_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<char> alive_;
};

class Component {
 public:
  Component();
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  SceneObject& object() const { return *object_; }
  Engine& engine() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and its object active in the hierarchy: the component receives calls.
  bool IsActiveAndEnabled() const { return active_and_enabled_; }
  bool IsDestroyed() const { return destroyed_; }
  std::weak_ptr<char> Alive() const { return alive_; }

  // Timed routines (see routine.h). The routine runs at once up to its first wait.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  // Scheduled calls by name. RegisterCall names an operation; Schedule runs it after `delay` seconds of
  // game time. A later schedule never cancels an earlier one. Calls fire even while the object is
  // inactive, but never after the component is destroyed.
  void RegisterCall(std::string name, std::function<void()> call);
  void Schedule(std::string_view name, float delay);
  void ScheduleRepeating(std::string_view name, float delay, float interval);
  bool IsScheduled(std::string_view name) const;
  void CancelSchedule(std::string_view name);
  void CancelAllSchedules();

  // Lifecycle hooks, see the top of this file.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}

  // Physics calls, delivered to every component of both objects involved.
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(Collider& /*other*/) {}
  virtual void OnParticleCollision(SceneObject& /*other*/) {}

 private:
  friend class SceneObject;
  friend class Engine;
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool active_and_enabled_ = false;
  bool awoken_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  bool start_queued_ = false;
  std::size_t tick_index_ = SIZE_MAX;
  // Looked up by any string view, so that scheduling a call by its name copies no string.
  struct CallNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::function<void()>, CallNameHash, std::equal_to<>> calls_;
  AliveToken alive_;
};

class SceneObject {
 public:
  explicit SceneObject(Engine& engine, std::string name = "Object");
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  Engine& engine() const { return *engine_; }
  std::weak_ptr<char> Alive() const { return alive_; }

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  // Active flags: own, and in the hierarchy (own and every parent's).
  bool activeSelf() const { return active_self_; }
  bool activeInHierarchy() const { return active_in_hierarchy_; }
  void SetActive(bool active);
  bool IsDestroyed() const { return destroyed_; }

  // Hierarchy. SetParent keeps the world pose when `keepWorld` is set.
  SceneObject* parent() const { return parent_; }
  const std::vector<SceneObject*>& children() const { return children_; }
  void SetParent(SceneObject* parent, bool keepWorld = true);
  SceneObject* FindChild(std::string_view name) const;  // direct child by name
  SceneObject* FindDescendant(std::string_view name) const;  // depth-first, self excluded
  SceneObject* Root();

  // Transform. Local values are relative to the parent.
  Vec3 localPosition() const { return local_position_; }
  Quat localRotation() const { return local_rotation_; }
  Vec3 localScale() const { return local_scale_; }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s);
  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  Vec3 eulerAngles() const { return math::ToEuler(rotation()); }
  Vec3 localEulerAngles() const { return math::ToEuler(local_rotation_); }
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  void SetEulerAngles(const Vec3& degrees) { SetRotation(math::Euler(degrees)); }
  void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(math::Euler(degrees)); }
  void SetPositionAndRotation(const Vec3& p, const Quat& q);
  Vec3 forward() const { return math::Forward(rotation()); }
  Vec3 up() const { return math::Up(rotation()); }
  Vec3 right() const { return math::Right(rotation()); }
  void Translate(const Vec3& worldDelta) { SetPosition(position() + worldDelta); }
  void LookAt(const Vec3& worldPoint, const Vec3& up = math::kUp);
  Mat4 localToWorld() const;
  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  Vec3 TransformDirection(const Vec3& local) const { return math::Rotate(rotation(), local); }
  // Bumped whenever this object's world pose may have changed (own or a parent's change).
  uint64_t poseVersion() const;

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Self first, then children depth-first. Inactive objects are skipped unless `includeInactive`.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !active_in_hierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto* ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // Self first, then each parent up to the root.
  template <class T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Engine;
  friend class Component;
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !active_in_hierarchy_) return;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto* ch : children_) ch->CollectInChildren<T>(out, includeInactive);
  }
  void Attach(std::unique_ptr<Component> c);
  void UpdateActiveInHierarchy(bool parentActive);
  void MarkPoseDirty();
  void RefreshWorld() const;

  Engine* engine_;
  bool active_self_ = true;
  bool active_in_hierarchy_ = true;
  bool destroyed_ = false;
  bool survives_load_ = false;
  int scene_ = -1;  // build index of the scene it belongs to
  std::size_t index_ = SIZE_MAX;  // slot in the engine's object list
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec3 local_position_{0};
  Quat local_rotation_{1, 0, 0, 0};
  Vec3 local_scale_{1};
  mutable bool world_dirty_ = true;
  mutable Vec3 world_position_{0};
  mutable Quat world_rotation_{1, 0, 0, 0};
  mutable Vec3 world_scale_{1};
  uint64_t pose_version_ = 0;
  AliveToken alive_;
};

}  // namespace engine
