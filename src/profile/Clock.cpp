/*
 * Serves the current UTC time in whole seconds from one replaceable source, falling back to the
 * system clock when none is set.
 */
#include "profile/Clock.h"

namespace ironrace {

namespace {
std::function<UtcTime()>& ClockSource() {
  static std::function<UtcTime()> clock;
  return clock;
}
}  // namespace

UtcTime UtcNow() {
  if (auto& c = ClockSource()) return c();
  return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

void SetUtcClock(std::function<UtcTime()> clock) { ClockSource() = std::move(clock); }

}  // namespace ironrace
