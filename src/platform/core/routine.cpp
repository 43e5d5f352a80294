#include "platform/core/routine.h"

#include <exception>
#include <string>

#include "platform/core/log.h"

namespace engine {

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
