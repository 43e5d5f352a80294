// A small multicast event without arguments: subscribers are called in subscription order.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace ironrace {

class Event {
 public:
  using Handle = int;
  Handle Subscribe(std::function<void()> fn) {
    handlers_.emplace_back(++last_, std::move(fn));
    return last_;
  }
  void Unsubscribe(Handle h) {
    std::erase_if(handlers_, [h](const auto& p) { return p.first == h; });
  }
  // A handler may unsubscribe (itself or others) while the event is raised.
  void Raise() const {
    auto copy = handlers_;
    for (auto& [h, fn] : copy)
      if (fn) fn();
  }
  bool HasSubscribers() const { return !handlers_.empty(); }

 private:
  std::vector<std::pair<Handle, std::function<void()>>> handlers_;
  Handle last_ = 0;
};

}  // namespace ironrace
