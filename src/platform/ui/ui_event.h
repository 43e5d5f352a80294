// UiEvent: listeners of a widget event (a click, a toggled value, a submitted text).
//
// A listener added while the event runs waits for the next Invoke; one removed while it runs is not
// called. A listener may destroy the widget that owns the event: the running Invoke finishes safely.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;
  using Id = uint64_t;

  Id AddListener(Listener fn) {
    auto e = std::make_shared<Entry>(Entry{next_id_++, std::move(fn), false});
    entries_.push_back(e);
    return e->id;
  }
  void RemoveListener(Id id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->removed = true;
        entries_.erase(it);
        return;
      }
    }
  }
  void RemoveAllListeners() {
    for (auto& e : entries_) e->removed = true;
    entries_.clear();
  }
  std::size_t listenerCount() const { return entries_.size(); }

  void Invoke(Args... args) const {
    // A copy of the entries: they stay alive even if a listener destroys this event's owner.
    const std::vector<std::shared_ptr<Entry>> snapshot = entries_;
    for (const auto& e : snapshot)
      if (!e->removed && e->fn) e->fn(args...);
  }

 private:
  struct Entry {
    Id id;
    Listener fn;
    bool removed;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  Id next_id_ = 1;
};

}  // namespace engine
