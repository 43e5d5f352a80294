/*
 * Runs the game loop and owns the scene objects, routines, scheduled calls and scenes it works on.
 * Each Frame drains posted functions, takes whole physics steps, then updates, runs due calls,
 * resumes routines, draws, and finally frees what was destroyed and loads scenes. Destruction has
 * two stages: the hooks run and the object is marked at once, while memory is released in
 * FlushDestroyed when no loop or callback can still be using it. Lists that callbacks may grow are
 * walked by index up to a size taken beforehand, and removed entries are nulled or flagged first
 * and compacted later.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/core/log.h"

namespace engine {

namespace {
// One per thread, so engines running on different threads do not see each other.
thread_local Engine* g_current = nullptr;

// Counts nested lifecycle calls: nothing is freed while one of them is on the stack.
struct CallbackScope {
  int& depth;
  explicit CallbackScope(int& d) : depth(d) { ++depth; }
  ~CallbackScope() { --depth; }
};
// A long stall (a breakpoint, a slow load) must not turn into a burst of physics steps.
constexpr float kMaxFrameSeconds = 1.0f / 3.0f;
}  // namespace

struct Engine::PostQueue {
  std::mutex mu;
  std::vector<std::function<void()>> items;
  std::vector<std::function<void()>> running;
};

// A callback added after completion runs at once, inside this call, so a late caller is not left
// waiting.
void AsyncLoad::OnCompleted(std::function<void()> cb) {
  if (done_) {
    cb();
    return;
  }
  callbacks_.push_back(std::move(cb));
}

Engine::Engine(EngineConfig config)
    : config_(config), input_(std::make_unique<Input>()), random_(config.seed), posted_(std::make_unique<PostQueue>()) {
  g_current = this;
  ticks_.reserve(1024);
  routines_.reserve(256);
  spare_routines_.reserve(256);
  calls_.reserve(256);  // scheduled calls pending at once in a busy battle, with room to spare
  // States made ahead: a battle's routines at their busiest fit without allocating mid-race.
  for (int i = 0; i < 64; ++i) spare_routines_.push_back(std::make_unique<RoutineState>());
}

// Order matters: the hooks run while every object still exists, then coroutine frames go, since
// their locals may refer to objects, then the objects, and the services last because components
// may use them until the end.
Engine::~Engine() {
  Engine* previous = g_current;
  g_current = this;  // components' OnDestroy may reach for the engine
  for (auto& o : objects_)
    if (o && !o->parent_) MarkDestroyed(o.get());
  for (auto& r : routines_)
    if (r->top) r->top.destroy();
  routines_.clear();
  for (auto& o : objects_) o.reset();
  objects_.clear();
  services_.clear();
  g_current = previous == this ? nullptr : previous;
}

Engine& Engine::Current() { return *g_current; }
Engine* Engine::CurrentOrNull() { return g_current; }

// ---------------------------------------------------------------- objects

SceneObject* Engine::CreateObject(std::string name, SceneObject* parent) {
  auto obj = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject* raw = obj.get();
  raw->scene_ = active_scene_;
  if (!free_slots_.empty()) {
    raw->index_ = free_slots_.back();
    free_slots_.pop_back();
    objects_[raw->index_] = std::move(obj);
  } else {
    raw->index_ = objects_.size();
    objects_.push_back(std::move(obj));
    // Every slot may come free at once: the free list and the destroy buffers grow with the object list,
    // not at a destroy.
    if (free_slots_.capacity() < objects_.capacity()) {
      free_slots_.reserve(objects_.capacity());
      pending_destroy_.reserve(objects_.capacity());
      free_stack_.reserve(objects_.capacity());
      free_order_.reserve(objects_.capacity());
    }
  }
  ++live_objects_;
  if (parent) raw->SetParent(parent, false);
  return raw;
}

SceneObject* Engine::Instantiate(const Template& t, const Vec3& position, const Quat& rotation, SceneObject* parent) {
  if (!t) {
    log::Error("Instantiate: template '" + t.name + "' has no builder");
    return nullptr;
  }
  SceneObject* root = CreateObject(t.name, parent);
  // The root is attached and placed before the builder runs, so the builder can read its final
  // position.
  root->SetPositionAndRotation(position, rotation);
  t.build(*root);
  return root;
}

SceneObject* Engine::Instantiate(const Template& t, SceneObject* parent) {
  return Instantiate(t, parent ? parent->position() : Vec3(0), parent ? parent->rotation() : math::Identity(), parent);
}

// A delay is measured in game time and therefore stands still while timeScale is 0. Without a
// delay the hooks have run by the time this returns, but the memory may last until the next flush.
void Engine::Destroy(SceneObject* obj, float delay) {
  if (!obj || obj->destroyed_) return;
  if (delay > 0) {
    delayed_destroy_.push_back({Ref<SceneObject>(obj), time_.time + delay});
    return;
  }
  MarkDestroyed(obj);
  pending_destroy_.push_back(obj);
  if (SafeToFree()) FlushDestroyed();
}

void Engine::Destroy(Component* c) {
  if (!c || c->destroyed_) return;
  // Nothing is queued for a lone component: FlushDestroyed finds it by scanning the living objects
  // for destroyed components.
  DestroyComponentNow(c);
  if (SafeToFree()) FlushDestroyed();
}

// Frees without asking SafeToFree, so pointers to the object, its children and its components are
// dangling on return. The caller must not be running inside any of them.
void Engine::DestroyImmediate(SceneObject* obj) {
  if (!obj || obj->destroyed_) return;
  MarkDestroyed(obj);
  pending_destroy_.push_back(obj);
  FlushDestroyed();
}

void Engine::DontDestroyOnLoad(SceneObject* obj) {
  if (!obj) return;
  // The flag goes on the root because DoLoadScene tests only parentless objects; marking a child
  // alone would not save it.
  obj->Root()->survives_load_ = true;
}

// Returns the first match in slot order, which is not creation order once slots have been reused.
// Inactive objects are not found.
SceneObject* Engine::Find(std::string_view name) const {
  for (auto& o : objects_)
    if (o && !o->destroyed_ && o->active_in_hierarchy_ && o->name == name) return o.get();
  return nullptr;
}

std::vector<SceneObject*> Engine::FindWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (auto& o : objects_)
    if (o && !o->destroyed_ && o->active_in_hierarchy_ && o->tag == tag) out.push_back(o.get());
  return out;
}

void Engine::RegisterComponent(Component* c) {
  // The component remembers its slot so that destroying it can clear the entry without a search.
  c->tick_index_ = ticks_.size();
  ticks_.push_back(c);
}

// Brings a component in line with its object's state. Awake runs once, at the first activation;
// OnEnable and OnDisable run at each real change, and a repeated call with the same state does
// nothing.
void Engine::ComponentActivation(Component* c, bool nowActive) {
  if (c->destroyed_) return;
  CallbackScope scope(callback_depth_);
  if (nowActive && !c->active_and_enabled_) {
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
      // Awake may have switched the object off or destroyed it.
      if (c->destroyed_ || !c->object_->active_in_hierarchy_ || !c->enabled_) return;
    }
    c->active_and_enabled_ = true;
    c->OnEnable();
    // OnEnable may have switched the component off again, hence the second look at the flag.
    // start_queued_ keeps a component toggled several times before the next RunStarts from being
    // queued twice.
    if (!c->started_ && !c->start_queued_ && c->active_and_enabled_) {
      c->start_queued_ = true;
      pending_start_.push_back(c);
    }
  } else if (!nowActive && c->active_and_enabled_) {
    c->active_and_enabled_ = false;
    c->OnDisable();
  }
}

void Engine::ObjectActivationChanged(SceneObject& obj, bool active) {
  for (auto* s : systems_) s->ObjectActivationChanged(obj, active);
}

// Runs the closing hooks and cuts every link by which the engine could call the component again.
// OnDestroy is paired with Awake: a component that was never active gets neither.
void Engine::DestroyComponentNow(Component* c) {
  if (c->destroyed_) return;
  CallbackScope scope(callback_depth_);
  if (c->active_and_enabled_) {
    c->active_and_enabled_ = false;
    c->OnDisable();
  }
  StopRoutinesOf(c);
  if (c->awoken_) c->OnDestroy();
  c->destroyed_ = true;
  c->alive_.reset();
  c->calls_.clear();
  // The slot is nulled, not erased, because Frame may be walking ticks_ by index right now;
  // CompactTickList closes the gap later.
  if (c->tick_index_ < ticks_.size() && ticks_[c->tick_index_] == c) ticks_[c->tick_index_] = nullptr;
  ticks_dirty_ = true;
}

void Engine::MarkDestroyed(SceneObject* obj) {
  if (obj->destroyed_) return;
  // Set before any hook runs, so a hook that destroys this object again returns early and
  // live_objects_ drops only once.
  obj->destroyed_ = true;
  --live_objects_;
  bool wasActive = obj->active_in_hierarchy_;
  // Children go before the object's own components. Indexing, unlike iterators, stays valid if a
  // hook adds to the list.
  for (std::size_t i = 0; i < obj->children_.size(); ++i) MarkDestroyed(obj->children_[i]);
  for (std::size_t i = 0; i < obj->components_.size(); ++i) DestroyComponentNow(obj->components_[i].get());
  obj->active_in_hierarchy_ = false;
  if (wasActive)
    for (auto* s : systems_) s->ObjectActivationChanged(*obj, false);
  for (auto* s : systems_) s->ObjectDestroyed(*obj);
  obj->alive_.reset();
}

void Engine::ReleaseFinishedRoutines() {
  if (resume_depth_ > 0) return;  // a routine is on the stack; release later
  if (std::none_of(routines_.begin(), routines_.end(), [](auto& r) { return r->finished; })) return;
  // Finished states are kept for the next routines, so starting one allocates nothing once a battle runs.
  std::size_t kept = 0;
  // Survivors slide down in order, so routines keep resuming in the order they were started.
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    auto& r = routines_[i];
    if (!r->finished) {
      if (kept != i) routines_[kept] = std::move(r);
      ++kept;
      continue;
    }
    if (r->top) r->top.destroy();
    *r = RoutineState{};
    // The state was reset above, so the next StartRoutine gets it without an old owner, condition
    // or handle.
    spare_routines_.push_back(std::move(r));
  }
  routines_.resize(kept);
}

void Engine::FlushDestroyed() {
  // Routines of destroyed components are finished; release their frames before the objects go.
  ReleaseFinishedRoutines();
  // These lists hold raw component pointers, so entries of destroyed components must leave before
  // the components are freed below.
  std::erase_if(pending_start_, [](Component* c) { return c->destroyed_; });
  std::erase_if(calls_, [](const ScheduledCall& s) { return s.alive.expired(); });

  // Components destroyed on their own (their object lives on).
  for (auto& o : objects_) {
    if (!o || o->destroyed_) continue;
    auto& cs = o->components_;
    if (std::any_of(cs.begin(), cs.end(), [](auto& c) { return c->destroyed_; }))
      std::erase_if(cs, [](auto& c) { return c->destroyed_; });
  }

  while (!pending_destroy_.empty()) {
    SceneObject* obj = pending_destroy_.back();
    pending_destroy_.pop_back();
    if (obj->index_ == SIZE_MAX) continue;  // freed with its parent already
    // Free the subtree, children first.
    std::vector<SceneObject*>& stack = free_stack_;
    std::vector<SceneObject*>& order = free_order_;
    stack.assign(1, obj);
    order.clear();
    // Parents enter the order before their descendants, so walking it backwards frees children
    // first. For A with children B and C the order is A, C, B, and they are freed as B, C, A.
    while (!stack.empty()) {
      SceneObject* o = stack.back();
      stack.pop_back();
      order.push_back(o);
      for (auto* ch : o->children_) stack.push_back(ch);
    }
    // Only a surviving parent needs its child list corrected; a destroyed one is freed with its
    // own list.
    if (obj->parent_ && !obj->parent_->destroyed_) {
      auto& sib = obj->parent_->children_;
      sib.erase(std::remove(sib.begin(), sib.end(), obj), sib.end());
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      SceneObject* o = *it;
      std::size_t idx = o->index_;
      o->index_ = SIZE_MAX;
      // Any pending entry for this object must not be visited again.
      for (auto& p : pending_destroy_)
        if (p == o) p = nullptr;
      objects_[idx].reset();
      free_slots_.push_back(idx);
    }
    // A child destroyed before its parent is queued separately but freed with the parent's
    // subtree. Its entry, nulled above, must be gone before the loop takes the next back().
    std::erase(pending_destroy_, nullptr);
  }
  CompactTickList();
}

// Closes the gaps while keeping the tick order, and renews each stored index so that later
// destroys clear the right slot.
void Engine::CompactTickList() {
  if (!ticks_dirty_) return;
  std::size_t w = 0;
  for (std::size_t r = 0; r < ticks_.size(); ++r) {
    if (!ticks_[r]) continue;
    ticks_[w] = ticks_[r];
    ticks_[w]->tick_index_ = w;
    ++w;
  }
  ticks_.resize(w);
  ticks_dirty_ = false;
}

// ---------------------------------------------------------------- templates and scenes

void Engine::RegisterTemplate(Template t) {
  std::string key = t.name;
  templates_[key] = std::move(t);
}

const Template* Engine::FindTemplate(std::string_view name) const {
  auto it = templates_.find(std::string(name));
  return it == templates_.end() ? nullptr : &it->second;
}

void Engine::RegisterScene(int buildIndex, std::string name, SceneBuilder builder) {
  scenes_[buildIndex] = SceneEntry{std::move(name), std::move(builder)};
}

std::string Engine::sceneName(int buildIndex) const {
  auto it = scenes_.find(buildIndex);
  return it == scenes_.end() ? std::string() : it->second.name;
}

void Engine::LoadScene(int buildIndex) {
  if (!scenes_.count(buildIndex)) {
    log::Error("LoadScene: no scene with build index " + std::to_string(buildIndex));
    return;
  }
  if (SafeToFree())
    DoLoadScene(buildIndex);
  else
    pending_load_ = buildIndex;  // at the end of this (or the next) frame
}

std::shared_ptr<AsyncLoad> Engine::LoadSceneAsync(int buildIndex) {
  auto op = std::make_shared<AsyncLoad>();
  op->index_ = buildIndex;
  if (!scenes_.count(buildIndex)) {
    log::Error("LoadSceneAsync: no scene with build index " + std::to_string(buildIndex));
    // An unknown index gives an operation that is already complete, so code waiting on it or
    // calling OnCompleted does not hang.
    op->progress_ = 1;
    op->done_ = true;
    return op;
  }
  async_loads_.push_back(op);
  return op;
}

void Engine::DoLoadScene(int index) {
  auto it = scenes_.find(index);
  if (it == scenes_.end()) return;
  bool wasInFrame = in_frame_;
  in_frame_ = true;  // destruction below is deferred to one flush
  // Only roots are picked, since MarkDestroyed takes their children along.
  for (auto& o : objects_)
    if (o && !o->destroyed_ && !o->parent_ && !o->survives_load_) {
      MarkDestroyed(o.get());
      pending_destroy_.push_back(o.get());
    }
  for (auto& d : delayed_destroy_)
    if (!d.obj) d.due = -1;
  std::erase_if(delayed_destroy_, [](const DelayedDestroy& d) { return d.due < 0; });
  FlushDestroyed();
  active_scene_ = index;
  ++scene_generation_;
  SceneBuilder builder = it->second.builder;  // the builder may register scenes
  if (builder) builder(*this);
  // Systems hear of the scene after its builder has finished, so they find its objects in place.
  for (auto* s : systems_) s->SceneLoaded(index);
  in_frame_ = wasInFrame;
  if (!in_frame_) FlushDestroyed();
}

// ---------------------------------------------------------------- routines

void detail::SetWait(Routine::promise_type& p, WaitKind kind, double seconds, std::function<bool()> condition) {
  // A coroutine has no root until StartRoutine adopts it, and a wait cannot be recorded before
  // that.
  if (!p.root) return;
  Engine::Current().SetRoutineWait(p.root, kind, seconds, std::move(condition));
}

// Runs the routine up to its first wait before returning, so the returned id may belong to one
// that has already finished. 0 means it did not start.
RoutineId Engine::StartRoutine(Component* owner, Routine r) {
  if (!r.Valid()) return 0;
  if (!owner || owner->destroyed_ || !owner->object_->active_in_hierarchy_) {
    log::Warning("StartRoutine: '" + (owner && owner->object_ ? owner->object_->name : std::string("?")) +
                 "' is inactive; the routine does not start");
    return 0;
  }
  std::unique_ptr<RoutineState> state;
  if (!spare_routines_.empty()) {
    state = std::move(spare_routines_.back());
    spare_routines_.pop_back();
  } else {
    state = std::make_unique<RoutineState>();
  }
  RoutineState* s = state.get();
  s->id = next_routine_id_++;
  s->owner = owner;
  s->top = r.Release();
  // Must be set before Resume: the first wait inside the routine is recorded through this pointer.
  s->top.promise().root = s;
  s->current = s->top;
  s->frame = time_.frameCount;
  routines_.push_back(std::move(state));
  Resume(*s);
  return s->id;
}

void Engine::Resume(RoutineState& s) {
  if (s.finished) return;
  // The old wait is cleared first, because the routine records its next one through SetRoutineWait
  // while it runs.
  s.wait = WaitKind::None;
  s.condition = nullptr;
  std::coroutine_handle<> h = s.current;
  ++resume_depth_;
  h.resume();
  --resume_depth_;
  // The coroutine is only flagged here; ReleaseFinishedRoutines destroys its frame once no routine
  // is on the stack.
  if (s.top.done()) s.finished = true;
}

void Engine::SetRoutineWait(RoutineState* s, WaitKind kind, double seconds, std::function<bool()> cond) {
  s->wait = kind;
  // The frame and step stamps let ResumeRoutines demand a later frame or step. The deadline is
  // absolute: waiting 0.5 seconds at time 2.0 gives 2.5, in game time for Seconds and in unscaled
  // time for RealSeconds.
  s->frame = time_.frameCount;
  s->step = time_.physicsStepCount;
  if (kind == WaitKind::Seconds) s->until = time_.time + seconds;
  if (kind == WaitKind::RealSeconds) s->until = time_.unscaledTime + seconds;
  s->condition = std::move(cond);
}

// Marks only, so a routine may stop itself: it runs on to its next suspension and is not resumed
// again.
void Engine::StopRoutine(RoutineId id) {
  for (auto& r : routines_)
    if (r->id == id) r->finished = true;
}

void Engine::StopRoutinesOf(Component* owner) {
  for (auto& r : routines_)
    if (r->owner == owner) r->finished = true;
}

std::size_t Engine::runningRoutines() const {
  return static_cast<std::size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](auto& r) { return !r->finished; }));
}

void Engine::ResumeRoutines(WaitKind a, WaitKind b, WaitKind c, WaitKind d) {
  const std::size_t n = routines_.size();  // routines started meanwhile wait for a later phase
  for (std::size_t i = 0; i < n; ++i) {
    // Refers to the state on the heap, not to the vector's element, so it stays valid when a
    // resumed routine starts others and the vector grows.
    RoutineState& s = *routines_[i];
    if (s.finished) continue;
    WaitKind k = s.wait;
    if (k != a && k != b && k != c && k != d) continue;
    bool ready = false;
    switch (k) {
      // The frame test makes even a wait of 0 seconds last until the next frame.
      case WaitKind::Seconds: ready = time_.frameCount > s.frame && time_.time >= s.until; break;
      case WaitKind::RealSeconds: ready = time_.frameCount > s.frame && time_.unscaledTime >= s.until; break;
      case WaitKind::Frame: ready = time_.frameCount > s.frame; break;
      case WaitKind::Until: ready = time_.frameCount > s.frame && (!s.condition || s.condition()); break;
      // No frame test is needed: each routine is visited once per pass, so one that waits for the
      // end of frame again resumes in the next frame.
      case WaitKind::EndOfFrame: ready = true; break;
      case WaitKind::PhysicsStep: ready = time_.physicsStepCount > s.step; break;
      case WaitKind::None: break;
    }
    if (ready) Resume(s);
  }
  ReleaseFinishedRoutines();
}

// ---------------------------------------------------------------- scheduled calls

void Engine::ScheduleCall(Component* c, std::string_view name, float delay, float interval) {
  if (!c || c->destroyed_) return;
  auto registered = c->calls_.find(name);
  if (registered == c->calls_.end()) {
    log::Error("Schedule: '" + (c->object_ ? c->object_->name : std::string("?")) + "' has no call named '" +
               std::string(name) + "'");
    return;
  }
  // Stores a pointer to the key in the component's own map. It dies with the component, which is
  // why readers check the alive token before following it.
  calls_.push_back({c, c->alive_, &registered->first, time_.time + std::max(delay, 0.0f), interval, call_order_++});
}

void Engine::CancelCalls(Component* c, std::string_view name) {
  // Cancelled entries lose their owner and stay until RunScheduledCalls removes them, so
  // cancelling from inside a call does not shift the list under it. An empty name cancels all of
  // the component's calls.
  for (auto& s : calls_)
    if (s.owner == c && !s.alive.expired() && (name.empty() || *s.name == name)) s.owner = nullptr;
}

bool Engine::HasCall(const Component* c, std::string_view name) const {
  for (auto& s : calls_)
    if (s.owner == c && !s.alive.expired() && (name.empty() || *s.name == name)) return true;
  return false;
}

void Engine::RunScheduledCalls() {
  const std::size_t n = calls_.size();
  bool removed = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!calls_[i].owner || calls_[i].alive.expired()) {
      calls_[i].owner = nullptr;
      removed = true;
      continue;
    }
    if (time_.time < calls_[i].due) continue;
    Component* owner = calls_[i].owner;
    const std::string& name = *calls_[i].name;  // the owner's, not the vector's: the call may move the vector
    if (calls_[i].interval >= 0) {
      // The next time follows from the due time, not from now, so lateness does not add up: a call
      // due at 2.0 every 0.5 seconds that runs at 2.01 is next due at 2.5. An interval of 0 is
      // raised to one fixed step; a negative one means a single run.
      calls_[i].due += std::max(calls_[i].interval, time_.fixedDeltaTime);
    } else {
      // Retired before it runs, so HasCall no longer counts it and the function can schedule the
      // same name afresh.
      calls_[i].owner = nullptr;
      removed = true;
    }
    auto it = owner->calls_.find(name);
    if (it != owner->calls_.end() && it->second) {
      // A copy is called because the function may destroy its owner, which clears the map holding
      // the original.
      auto fn = it->second;
      fn();
    }
  }
  if (removed) std::erase_if(calls_, [](const ScheduledCall& s) { return !s.owner; });
}

// ---------------------------------------------------------------- frame

void Engine::RunStarts() {
  // Two buffers that swap and keep their capacity: starts allocate nothing once the pools have run.
  while (!pending_start_.empty()) {
    starting_.clear();
    starting_.swap(pending_start_);
    for (Component* c : starting_) {
      c->start_queued_ = false;
      if (c->destroyed_ || c->started_ || !c->active_and_enabled_) continue;
      c->started_ = true;
      c->Start();
    }
  }
}

void Engine::Frame(float realSeconds) {
  Engine* previous = g_current;
  g_current = this;
  in_frame_ = true;
  // Posted functions run before the clocks advance, so they still see the previous frame's time
  // and count.
  DrainPosted();

  realSeconds = std::clamp(realSeconds, 0.0f, kMaxFrameSeconds);
  time_.unscaledDeltaTime = realSeconds;
  time_.unscaledTime += realSeconds;
  // A negative time scale counts as paused. The scale applies after the clamp, so at 2 a frame can
  // cover up to 2/3 of a second of game time.
  const float dt = realSeconds * std::max(time_.timeScale, 0.0f);
  ++time_.frameCount;

  input_->BeginFrame();
  for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->BeforeUpdate();

  // Fixed steps: whole steps of game time, the remainder carried to the next frame.
  physics_accumulator_ += dt;
  const float step = time_.fixedDeltaTime;
  // The small tolerance lets a remainder that rounding left just short of a step count as a whole
  // one. With steps of 0.02, a frame of 0.05 takes two steps and carries 0.01 over.
  while (step > 0 && physics_accumulator_ + 1e-6 >= step) {
    physics_accumulator_ -= step;
    ++time_.physicsStepCount;
    time_.fixedTime += step;
    time_.inPhysicsStep = true;
    time_.deltaTime = step;
    RunStarts();
    const std::size_t n = ticks_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = ticks_[i];
      if (c && c->active_and_enabled_ && c->started_) c->FixedUpdate();
    }
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->PhysicsStep(step);
    ResumeRoutines(WaitKind::PhysicsStep);
    time_.inPhysicsStep = false;
  }

  time_.deltaTime = dt;
  // Game time moves only after the physics steps, so inside them time_.time is still the previous
  // frame's; fixedTime is the clock that advances there.
  time_.time += dt;

  RunStarts();
  {
    const std::size_t n = ticks_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = ticks_[i];
      if (c && c->active_and_enabled_ && c->started_) c->Update();
    }
  }
  RunScheduledCalls();
  ResumeRoutines(WaitKind::Seconds, WaitKind::RealSeconds, WaitKind::Frame, WaitKind::Until);
  {
    const std::size_t n = ticks_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = ticks_[i];
      if (c && c->active_and_enabled_ && c->started_) c->LateUpdate();
    }
  }
  for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->Draw();
  ResumeRoutines(WaitKind::EndOfFrame);

  if (!delayed_destroy_.empty()) {
    for (auto& d : delayed_destroy_) {
      if (d.obj && time_.time >= d.due) {
        SceneObject* o = d.obj.get();
        d.due = -1;
        Destroy(o);
      } else if (!d.obj) {
        d.due = -1;
      }
    }
    std::erase_if(delayed_destroy_, [](const DelayedDestroy& d) { return d.due < 0; });
  }
  // ticks_dirty_ catches frames in which only single components were destroyed, which leave
  // nothing in pending_destroy_.
  if (!pending_destroy_.empty() || ticks_dirty_) FlushDestroyed();

  // Asynchronous loads: one frame of progress, then the load at the end of the next frame.
  if (!async_loads_.empty() && !pending_load_) {
    auto op = async_loads_.front();
    if (op->progress_ < 0.9f) {
      op->progress_ = 0.9f;
    } else {
      async_loads_.erase(async_loads_.begin());
      DoLoadScene(op->index_);
      op->progress_ = 1.0f;
      op->done_ = true;
      // The callbacks are moved out after done_ is set, so one that calls OnCompleted again runs
      // its function at once instead of changing the list being walked.
      auto cbs = std::move(op->callbacks_);
      for (auto& cb : cbs) cb();
    }
  }
  if (pending_load_) {
    int idx = *pending_load_;
    // Cleared before loading, so a request made by the scene's builder is kept for a later frame.
    pending_load_.reset();
    DoLoadScene(idx);
  }
  in_frame_ = false;
  g_current = previous ? previous : this;
}

void Engine::RunFor(float seconds) {
  const float ft = config_.fixedFrameTime;
  // Rounds up to whole frames, but the small subtraction keeps a quotient such as 60.00001 at 60
  // instead of 61. With frames of 0.03, 0.1 seconds gives 3.33 and so runs 4.
  int frames = static_cast<int>(std::ceil(seconds / ft - 1e-4f));
  for (int i = 0; i < frames && !quit_; ++i) Frame(ft);
}

void Engine::SetFocus(bool focused) {
  const std::size_t n = ticks_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = ticks_[i];
    if (c && c->active_and_enabled_) c->OnApplicationFocus(focused);
  }
}

void Engine::SetPaused(bool paused) {
  const std::size_t n = ticks_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = ticks_[i];
    if (c && c->active_and_enabled_) c->OnApplicationPause(paused);
  }
}

// Systems are called in the order they were added, and adding one twice has no effect. The engine
// does not own them, so a system must be removed before it is deleted.
void Engine::AddSystem(EngineSystem* s) {
  if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
}

void Engine::RemoveSystem(EngineSystem* s) { std::erase(systems_, s); }

// The lock lets other threads hand work to the engine's thread, where it runs at the start of the
// next Frame.
void Engine::Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(posted_->mu);
  posted_->items.push_back(std::move(fn));
}

void Engine::DrainPosted() {
  {
    std::lock_guard<std::mutex> lock(posted_->mu);
    if (posted_->items.empty()) return;
    // Swapping under the lock and running outside it lets a posted function call Post without
    // deadlock; what it posts waits for the next drain.
    posted_->running.swap(posted_->items);
  }
  for (auto& fn : posted_->running) fn();
  posted_->running.clear();
}

}  // namespace engine
