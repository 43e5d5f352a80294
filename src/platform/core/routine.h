// Timed routines: C++20 coroutines owned by a component.
//
// A routine body runs at once, up to its first wait, when the component starts it. The engine resumes it
// in the phase of the frame its wait belongs to:
//   WaitForPhysicsStep  after each physics step's trigger calls
//   WaitSeconds / WaitRealSeconds / NextFrame / WaitUntil   after the frame ticks, before the late ticks
//   WaitEndOfFrame      after drawing
// A routine ends when its body returns, when it is stopped, when its component's object is deactivated or
// destroyed, and when the scene it lives in is left. `co_await child()` runs a nested routine to its end.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine {

class Component;
struct RoutineState;

enum class WaitKind : uint8_t { None, Seconds, RealSeconds, Frame, EndOfFrame, PhysicsStep, Until };

class Routine {
 public:
  struct promise_type {
    RoutineState* root = nullptr;                 // the running routine this frame belongs to
    std::coroutine_handle<> continuation;         // parent waiting for this nested routine
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    // Frames come from per-size free lists: a battle starts routines all the time, and once its first
    // ones have run, starting another takes no allocation.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  Handle Release() { return std::exchange(handle_, {}); }
  bool Valid() const { return static_cast<bool>(handle_); }

  // Awaiting a routine runs it as a nested routine of the awaiting one.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
  void await_resume() noexcept {}

 private:
  Handle handle_;
};

// Identifies a running routine so it can be stopped; 0 is never a routine.
using RoutineId = uint64_t;

// Book-keeping of one running (top-level) routine; owned by the engine.
struct RoutineState {
  RoutineId id = 0;
  Component* owner = nullptr;
  Routine::Handle top;                   // the outermost coroutine
  std::coroutine_handle<> current;       // the innermost coroutine, the one that waits
  WaitKind wait = WaitKind::None;
  double until = 0;                      // game or real time at which a seconds wait ends
  uint64_t frame = 0;                    // frame in which a frame wait was set
  uint64_t step = 0;                     // physics step in which a step wait was set
  std::function<bool()> condition;       // WaitUntil
  bool finished = false;
};

namespace detail {
// Sets the wait of the routine that `h` belongs to; implemented by the engine.
void SetWait(Routine::promise_type& p, WaitKind kind, double seconds, std::function<bool()> condition);
}  // namespace detail

struct WaitBase {
  bool await_ready() const noexcept { return false; }
  void await_resume() const noexcept {}
};

// Waits `seconds` of game time (frozen while the time scale is 0).
struct WaitSeconds : WaitBase {
  float seconds;
  explicit WaitSeconds(float s) : seconds(s) {}
  void await_suspend(Routine::Handle h) const { detail::SetWait(h.promise(), WaitKind::Seconds, seconds, {}); }
};
// Waits `seconds` of real (unscaled) time.
struct WaitRealSeconds : WaitBase {
  float seconds;
  explicit WaitRealSeconds(float s) : seconds(s) {}
  void await_suspend(Routine::Handle h) const { detail::SetWait(h.promise(), WaitKind::RealSeconds, seconds, {}); }
};
// Resumes in the next frame.
struct NextFrame : WaitBase {
  void await_suspend(Routine::Handle h) const { detail::SetWait(h.promise(), WaitKind::Frame, 0, {}); }
};
// Resumes after this frame has been drawn.
struct WaitEndOfFrame : WaitBase {
  void await_suspend(Routine::Handle h) const { detail::SetWait(h.promise(), WaitKind::EndOfFrame, 0, {}); }
};
// Resumes after the next physics step (none run while the time scale is 0).
struct WaitForPhysicsStep : WaitBase {
  void await_suspend(Routine::Handle h) const { detail::SetWait(h.promise(), WaitKind::PhysicsStep, 0, {}); }
};
// Resumes in the first frame, from the next one on, in which `condition` holds.
struct WaitUntil : WaitBase {
  std::function<bool()> condition;
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  void await_suspend(Routine::Handle h) { detail::SetWait(h.promise(), WaitKind::Until, 0, std::move(condition)); }
};

}  // namespace engine
