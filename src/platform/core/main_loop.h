// The main loop that drives an engine.
//
// Headless: every frame is the configured fixed frame time and nothing sleeps, so a run replays exactly.
// Windowed: each frame takes the real time since the last one and the loop sleeps to hold the engine's
// target frame rate.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/core/engine.h"

namespace engine {

struct LoopOptions {
  bool headless = true;
  uint64_t maxFrames = 0;                 // 0: until quit is requested
  std::function<bool()> keepGoing;        // checked before each frame when set
};

// Runs frames until the engine asks to quit, `maxFrames` have run or `keepGoing` says stop.
// Returns the number of frames run.
uint64_t RunMainLoop(Engine& engine, const LoopOptions& options);

}  // namespace engine
