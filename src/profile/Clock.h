// The current UTC time as chest timers see it; tests replace the source.
#pragma once

#include <chrono>
#include <functional>

namespace ironrace {

using UtcTime = std::chrono::sys_seconds;

UtcTime UtcNow();
// Replaces the clock (an empty function restores the system clock).
void SetUtcClock(std::function<UtcTime()> clock);

}  // namespace ironrace
