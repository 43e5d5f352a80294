#include "platform/core/routine.h"

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace engine {

namespace {

// Free coroutine frames by size class (multiples of kGrain up to kLargest bytes); larger frames go to the
// heap each time. Per thread: a routine lives and dies on the thread that runs its engine.
constexpr std::size_t kGrain = 64;
constexpr std::size_t kLargest = 4096;
constexpr std::size_t kClasses = kLargest / kGrain;

// Room kept in every list, and frames made ahead for the small classes most routines fall in, so that
// neither a routine's first start nor its end allocates mid-battle.
constexpr std::size_t kListRoom = 32;
constexpr std::size_t kWarmLargest = 1024;
constexpr std::size_t kWarmFrames = 16;  // a battle's busiest moment (every button flashing at once) fits

struct FramePool {
  std::vector<void*> free[kClasses];
  FramePool() {
    for (std::size_t c = 0; c < kClasses; ++c) {
      free[c].reserve(kListRoom);
      if ((c + 1) * kGrain > kWarmLargest) continue;
      for (std::size_t i = 0; i < kWarmFrames; ++i) free[c].push_back(::operator new((c + 1) * kGrain));
    }
  }
  ~FramePool() {
    gone = true;
    for (auto& list : free)
      for (void* p : list) ::operator delete(p);
  }
  static thread_local bool gone;  // frames released during thread exit go straight back to the heap
};
thread_local bool FramePool::gone = false;
thread_local FramePool g_frames;

std::size_t SizeClass(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  if (size == 0 || size > kLargest || FramePool::gone) return ::operator new(size);
  const std::size_t c = SizeClass(size);
  auto& list = g_frames.free[c];
  if (list.empty()) return ::operator new((c + 1) * kGrain);
  void* p = list.back();
  list.pop_back();
  return p;
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  if (!frame) return;
  if (size == 0 || size > kLargest || FramePool::gone) {
    ::operator delete(frame);
    return;
  }
  try {
    g_frames.free[SizeClass(size)].push_back(frame);
  } catch (...) {
    ::operator delete(frame);  // no room to keep it: give it back
  }
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(o.handle_, {});
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  auto& p = h.promise();
  if (p.continuation) {
    if (p.root) p.root->current = p.continuation;
    return p.continuation;
  }
  return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
  // A routine that throws ends; the game goes on.
  try {
    throw;
  } catch (const std::exception& e) {
    log::Error(std::string("Routine ended by an exception: ") + e.what());
  } catch (...) {
    log::Error("Routine ended by an unknown exception");
  }
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
  auto& child = handle_.promise();
  child.root = parent.promise().root;
  child.continuation = parent;
  if (child.root) child.root->current = handle_;
  return handle_;
}

}  // namespace engine
