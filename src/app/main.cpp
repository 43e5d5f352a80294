// The game client. Without a window yet it runs headless: an empty scene for a few frames, then exits.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/main_loop.h"

int main(int argc, char** argv) {
  CLI::App app{"Iron Race"};
  bool headless = false;
  int frames = 120;
  uint64_t seed = 1;
  app.add_flag("--headless", headless, "Run without a window, at a fixed frame time");
  app.add_option("--frames", frames, "Frames to run headless before exiting")->check(CLI::Range(0, 100000000));
  app.add_option("--seed", seed, "Seed of the random source");
  CLI11_PARSE(app, argc, argv);

  engine::EngineConfig config;
  config.seed = seed;
  engine::Engine eng(config);
  eng.RegisterScene(0, "Empty", [](engine::Engine&) {});
  eng.LoadScene(0);

  if (!headless) engine::log::Warning("No window back end yet; running headless");
  engine::LoopOptions loop;
  loop.headless = true;
  loop.maxFrames = static_cast<uint64_t>(frames);
  engine::RunMainLoop(eng, loop);
  engine::log::Info("Iron Race ran " + std::to_string(eng.time().frameCount) + " frames (" +
                    std::to_string(eng.time().time) + " s of game time); bye");
  return 0;
}
