/*
 * Calls the engine's Frame until quit is requested, the frame limit is reached or the callback
 * declines, testing all of these before each frame, so the result can be zero.
 */
#include "platform/core/main_loop.h"

#include <chrono>
#include <thread>

namespace engine {

uint64_t RunMainLoop(Engine& engine, const LoopOptions& options) {
  using Clock = std::chrono::steady_clock;
  uint64_t frames = 0;
  auto last = Clock::now();
  while (!engine.quitRequested() && (options.maxFrames == 0 || frames < options.maxFrames)) {
    if (options.keepGoing && !options.keepGoing()) break;
    if (options.headless) {
      engine.Frame();
    } else {
      auto now = Clock::now();
      float dt = std::chrono::duration<float>(now - last).count();
      last = now;
      engine.Frame(dt);
      int fps = engine.time().targetFrameRate;
      if (fps > 0) {
        // The deadline runs from the frame's start: at 50 fps, 5 ms of work leaves about 15 ms of
        // sleep, and an overrun leaves none.
        auto frameEnd = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
        std::this_thread::sleep_until(frameEnd);
      }
    }
    ++frames;
  }
  return frames;
}

}  // namespace engine
