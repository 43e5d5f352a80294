// The game client. Without a window yet it runs headless: scene 0 brings the session up from content/,
// runs a few frames and exits; --battle plays one battle with the built-in pilot.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/main_loop.h"
#include "scenes/BattleRunner.h"
#include "scenes/GameScenes.h"

int main(int argc, char** argv) {
  CLI::App app{"Iron Race"};
  bool headless = false;
  int frames = 120;
  uint64_t seed = 1;
  app.add_flag("--headless", headless, "Run without a window, at a fixed frame time");
  app.add_option("--frames", frames, "Frames to run headless before exiting")->check(CLI::Range(0, 100000000));
  app.add_option("--seed", seed, "Seed of the random source");
  bool battle = false;
  std::string mode = "training";
  int route = 1;
  app.add_flag("--battle", battle, "With --headless: play one battle with the built-in pilot and print its outcome");
  app.add_option("--mode", mode, "Mode of the headless battle")->check(CLI::IsMember({"training", "fakemulti"}));
  app.add_option("--route", route, "Route of the headless battle (0 is the tutorial route)")->check(CLI::Range(0, 1000));
  CLI11_PARSE(app, argc, argv);

  if (battle) {
    if (!headless) {
      std::fprintf(stderr, "--battle needs --headless\n");
      return 2;
    }
    engine::log::SetConsole(false);
    engine::EngineConfig config;
    config.seed = seed;
    engine::Engine eng(config);
    ironrace::BattleRunOptions options;
    ironrace::ParseHeadlessMode(mode, options.mode);
    options.route = route;
    options.seed = seed;
    ironrace::BattleRunner runner(eng, options);
    std::string error;
    if (!runner.Start(error)) {
      std::fprintf(stderr, "ironrace: %s\n", error.c_str());
      return 1;
    }
    const auto outcome = runner.Run();
    std::printf("%s\n", outcome.ToJson(options).c_str());
    return outcome.ended ? 0 : 3;
  }

  engine::EngineConfig config;
  config.seed = seed;
  engine::Engine eng(config);
  std::string error;
  if (!ironrace::RegisterGameScenes(eng, error)) {
    engine::log::Error("Cannot start: " + error);
    return 1;
  }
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
