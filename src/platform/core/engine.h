// The engine: owns every scene object, runs the frame, time, scenes, routines and scheduled calls.
//
// One frame, in order (Engine::Frame):
//   1. input is read (Input::BeginFrame)
//   2. zero or more physics steps of `fixedDeltaTime` game time, each: pending Starts, FixedUpdate,
//      systems' PhysicsStep (the physics world step, trigger and contact calls), routines waiting for a
//      physics step
//   3. pending Starts, then Update of every active component
//   4. scheduled calls that are due, then routines waiting for seconds, a frame or a condition
//   5. LateUpdate ("after the scene has moved")
//   6. systems' Draw
//   7. routines waiting for the end of the frame
//   8. deferred destruction, then a pending scene load
// Objects created during a phase get their first ticks from the next phase they belong to.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/input.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"

namespace engine {

class Settings;

struct Time {
  float deltaTime = 0;             // game seconds of this frame (scaled)
  float unscaledDeltaTime = 0;     // real seconds of this frame
  float fixedDeltaTime = 0.02f;    // game seconds of one physics step
  double time = 0;                 // game seconds since the engine started (scaled)
  double unscaledTime = 0;         // real seconds since the engine started
  double fixedTime = 0;            // game time of the current physics step
  float timeScale = 1;             // 0 freezes game-time waits and physics steps
  uint64_t frameCount = 0;
  uint64_t physicsStepCount = 0;
  int targetFrameRate = 60;
  bool inPhysicsStep = false;      // inside FixedUpdate / physics calls: deltaTime reads fixedDeltaTime
};

// An engine service that takes part in the frame (physics world, renderer, audio, UI).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void PhysicsStep(float /*dt*/) {}
  virtual void BeforeUpdate() {}
  virtual void Draw() {}
  virtual void ObjectActivationChanged(SceneObject& /*obj*/, bool /*active*/) {}
  virtual void ObjectDestroyed(SceneObject& /*obj*/) {}
  virtual void SceneLoaded(int /*buildIndex*/) {}
};

// A factory that builds a fresh object tree under `root` (already named after the template).
struct Template {
  std::string name;
  std::function<void(SceneObject& root)> build;
  explicit operator bool() const { return static_cast<bool>(build); }
};

class AsyncLoad {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  // Called on the main thread once the scene is loaded; at once if it already is.
  void OnCompleted(std::function<void()> cb);

 private:
  friend class Engine;
  float progress_ = 0;
  bool done_ = false;
  int index_ = -1;
  std::vector<std::function<void()>> callbacks_;
};

struct EngineConfig {
  // Headless runs use a fixed frame time so a run replays exactly.
  float fixedFrameTime = 1.0f / 60.0f;
  uint64_t seed = 1;
  int screenWidth = 1920;
  int screenHeight = 1080;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this thread's game; set by the constructor, cleared by the destructor.
  static Engine& Current();
  static Engine* CurrentOrNull();

  // --- objects ---
  SceneObject* CreateObject(std::string name = "Object", SceneObject* parent = nullptr);
  SceneObject* Instantiate(const Template& t, const Vec3& position, const Quat& rotation,
                           SceneObject* parent = nullptr);
  SceneObject* Instantiate(const Template& t, SceneObject* parent = nullptr);
  // Destroys at the end of the frame (its calls stop at once), or after `delay` seconds of game time.
  // Outside a frame it is freed at once, unless a lifecycle call or routine is running (say, a second
  // singleton destroying itself in Awake): then at the end of the next frame.
  void Destroy(SceneObject* obj, float delay = 0);
  void Destroy(Component* c);
  // Frees at once. Never on an object whose own callback is running; prefer Destroy.
  void DestroyImmediate(SceneObject* obj);
  // Marks a root object (and its tree) to survive scene loads.
  void DontDestroyOnLoad(SceneObject* obj);
  SceneObject* Find(std::string_view name) const;  // first active object with this name
  std::vector<SceneObject*> FindWithTag(std::string_view tag) const;  // active objects
  template <class T>
  T* FindComponent() const {
    for (auto& o : objects_)
      if (o && !o->destroyed_ && o->active_in_hierarchy_)
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  // Every live object, active or not (a scene's build uses it to size what its pools will need).
  template <class F>
  void ForEachObject(F&& f) const {
    for (auto& o : objects_)
      if (o && !o->destroyed_) f(*o);
  }
  std::size_t objectCount() const { return live_objects_; }

  // --- templates by name (networked objects are created by template name) ---
  void RegisterTemplate(Template t);
  const Template* FindTemplate(std::string_view name) const;

  // --- scenes by build index ---
  using SceneBuilder = std::function<void(Engine&)>;
  void RegisterScene(int buildIndex, std::string name, SceneBuilder builder);
  // Loads at the end of the current frame (at once when no frame runs).
  void LoadScene(int buildIndex);
  std::shared_ptr<AsyncLoad> LoadSceneAsync(int buildIndex);
  int activeScene() const { return active_scene_; }
  std::string sceneName(int buildIndex) const;
  uint64_t sceneGeneration() const { return scene_generation_; }

  // --- frame ---
  // Runs one frame of `realSeconds` (scaled by timeScale into game time).
  void Frame(float realSeconds);
  // Runs one frame of the configured fixed frame time.
  void Frame() { Frame(config_.fixedFrameTime); }
  // Runs frames until `seconds` of real (frame) time have passed.
  void RunFor(float seconds);
  void RequestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_; }
  void SetFocus(bool focused);
  void SetPaused(bool paused);

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  const EngineConfig& config() const { return config_; }
  Input& input() { return *input_; }
  void SetInputSource(std::unique_ptr<InputSource> src) { input_->SetSource(std::move(src)); }
  Random& random() { return random_; }
  int screenWidth() const { return config_.screenWidth; }
  int screenHeight() const { return config_.screenHeight; }
  void SetScreenSize(int w, int h) { config_.screenWidth = w; config_.screenHeight = h; }

  void AddSystem(EngineSystem* s);
  void RemoveSystem(EngineSystem* s);
  // A typed service owned by the engine (physics world, renderer state, audio), created on demand.
  template <class T>
  T& Service() {
    auto key = TypeKey<T>();
    auto it = services_.find(key);
    if (it == services_.end()) it = services_.emplace(key, MakeHolder<T>(*this)).first;
    return *static_cast<T*>(it->second.get());
  }
  template <class T>
  T* ServiceIfAny() {
    auto it = services_.find(TypeKey<T>());
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // Work posted from any thread; run on the main thread at the start of the next frame.
  void Post(std::function<void()> fn);

  // --- used by components (public for the routine awaiters) ---
  RoutineId StartRoutine(Component* owner, Routine r);
  void StopRoutine(RoutineId id);
  void StopRoutinesOf(Component* owner);
  void SetRoutineWait(RoutineState* s, WaitKind kind, double seconds, std::function<bool()> cond);
  void ScheduleCall(Component* c, std::string_view name, float delay, float interval);
  void CancelCalls(Component* c, std::string_view name);  // empty name: all
  bool HasCall(const Component* c, std::string_view name) const;
  std::size_t runningRoutines() const;

 private:
  friend class SceneObject;
  friend class Component;
  struct ScheduledCall {
    Component* owner;
    std::weak_ptr<char> alive;
    // The owner's registered name (its map's key: it stays put while the owner lives, and only
    // then is it read), so that a schedule copies no string.
    const std::string* name;
    double due;
    float interval;  // < 0: once
    uint64_t order;
  };
  struct DelayedDestroy {
    Ref<SceneObject> obj;
    double due;
  };
  struct SceneEntry {
    std::string name;
    SceneBuilder builder;
  };
  struct HolderBase { virtual ~HolderBase() = default; };
  template <class T>
  static std::shared_ptr<void> MakeHolder(Engine& e) { return std::make_shared<T>(e); }
  template <class T>
  static const void* TypeKey() { static const char k = 0; return &k; }

  void Register(SceneObject* obj);
  void RegisterComponent(Component* c);
  void ComponentActivation(Component* c, bool nowActive);
  void ObjectActivationChanged(SceneObject& obj, bool active);
  void MarkDestroyed(SceneObject* obj);
  void DestroyComponentNow(Component* c);
  void RunStarts();
  void ResumeRoutines(WaitKind phaseA, WaitKind phaseB = WaitKind::None, WaitKind phaseC = WaitKind::None,
                      WaitKind phaseD = WaitKind::None);
  void Resume(RoutineState& s);
  void RunScheduledCalls();
  void FlushDestroyed();
  void ReleaseFinishedRoutines();
  void DoLoadScene(int index);
  void CompactTickList();
  void DrainPosted();

  EngineConfig config_;
  Time time_;
  std::unique_ptr<Input> input_;
  Random random_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<std::size_t> free_slots_;
  std::size_t live_objects_ = 0;
  std::vector<Component*> ticks_;       // every live component, in creation order; null slots compacted
  bool ticks_dirty_ = false;
  std::vector<Component*> pending_start_;
  std::vector<Component*> starting_;
  std::vector<SceneObject*> pending_destroy_;
  std::vector<SceneObject*> free_stack_, free_order_;  // FlushDestroyed's buffers, kept between calls
  std::vector<DelayedDestroy> delayed_destroy_;
  std::vector<std::unique_ptr<RoutineState>> routines_;
  std::vector<std::unique_ptr<RoutineState>> new_routines_;
  std::vector<std::unique_ptr<RoutineState>> spare_routines_;  // finished states, reused by StartRoutine
  RoutineId next_routine_id_ = 1;
  std::vector<ScheduledCall> calls_;
  uint64_t call_order_ = 0;
  std::unordered_map<std::string, Template> templates_;
  std::unordered_map<int, SceneEntry> scenes_;
  int active_scene_ = -1;
  std::optional<int> pending_load_;
  std::vector<std::shared_ptr<AsyncLoad>> async_loads_;
  uint64_t scene_generation_ = 0;
  std::vector<EngineSystem*> systems_;
  std::unordered_map<const void*, std::shared_ptr<void>> services_;
  double physics_accumulator_ = 0;
  int resume_depth_ = 0;  // routines are running: their frames must not be released
  int callback_depth_ = 0;  // lifecycle calls are running: their objects must not be freed
  // Outside a frame and outside any callback, destroyed objects can be freed at once.
  bool SafeToFree() const { return !in_frame_ && callback_depth_ == 0 && resume_depth_ == 0; }
  bool in_frame_ = false;
  bool quit_ = false;
  bool resuming_ = false;
  struct PostQueue;
  std::unique_ptr<PostQueue> posted_;
};

// Shorthands for the current engine.
inline Time& GetTime() { return Engine::Current().time(); }
inline float DeltaTime() { return Engine::Current().time().deltaTime; }
inline Random& Rng() { return Engine::Current().random(); }

// A scene singleton: Instance() is set when the component wakes and cleared when it is destroyed,
// so it resets with its scene.
template <class T>
class SceneSingleton : public Component {
 public:
  static T* Instance() { return instance_; }
  // Subclasses that override these call them too.
  void Awake() override { instance_ = static_cast<T*>(this); }
  void OnDestroy() override {
    if (instance_ == static_cast<T*>(this)) instance_ = nullptr;
  }

 private:
  static inline T* instance_ = nullptr;
};

}  // namespace engine
