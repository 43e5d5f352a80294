// The game client. Without a window yet it runs headless: scene 0 brings the session up from content/,
// runs a few frames and exits; --battle plays one battle with the built-in pilot.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/main_loop.h"
#include "scenes/BattleRunner.h"
#include "scenes/GameScenes.h"
#include "scenes/SoundExport.h"

namespace {

// A flag's value as a decimal whole number from `lo` to `hi`. The text is rewritten in plain digits
// before CLI11 converts it, since CLI11 alone reads "010" as octal, "-1" as 2^64 - 1 for an unsigned,
// 2^64 as 2^64 - 1, and an empty value as 0.
template <typename T>
CLI::Validator WholeNumber(T lo, T hi) {
  const std::string range = std::to_string(lo) + " to " + std::to_string(hi);
  return CLI::Validator(
      [lo, hi, range](std::string& text) -> std::string {
        const bool negative = !text.empty() && text.front() == '-';
        const std::string digits = negative ? text.substr(1) : text;
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
          return (text.empty() ? std::string("an empty value") : text) + " is not a number";
        T value{};
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
          return text + " is out of range " + range;
        text = std::to_string(value);
        return {};
      },
      "in [" + std::to_string(lo) + " - " + std::to_string(hi) + "]");
}

// A loadout flag: kind names of PowerUpTypes separated by commas; the error names the unknown kind.
CLI::Validator Loadout() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::vector<ironrace::PowerUpTypes> kinds;
        std::string error;
        return ironrace::ParseLoadout(text, kinds, error) ? std::string() : error;
      },
      "KIND,KIND,...");
}

// A flag's value as a finite decimal number from `lo` to `hi`.
CLI::Validator Decimal(double lo, double hi) {
  const std::string range = std::to_string(lo).substr(0, 3) + " to " + std::to_string(hi).substr(0, 3);
  return CLI::Validator(
      [lo, hi, range](std::string& text) -> std::string {
        double value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
          return (text.empty() ? std::string("an empty value") : text) + " is not a number";
        if (value < lo || value > hi) return text + " is out of range " + range;
        return {};
      },
      "in [" + range + "]");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Iron Race"};
  bool headless = false;
  int frames = 120;
  uint64_t seed = 1;
  app.add_flag("--headless", headless, "Run without a window, at a fixed frame time");
  app.add_option("--frames", frames, "Frames to run headless before exiting")->transform(WholeNumber(0, 100000000));
  app.add_option("--seed", seed, "Seed of the random source")
      ->transform(WholeNumber<uint64_t>(0, std::numeric_limits<uint64_t>::max()));
  bool battle = false;
  std::string mode = "training";
  int route = 1;
  app.add_flag("--battle", battle, "With --headless: play one battle with the built-in pilot and print its outcome");
  app.add_option("--mode", mode, "Mode of the headless battle")->check(CLI::IsMember({"training", "fakemulti"}));
  app.add_option("--route", route, "Route of the headless battle (0 is the tutorial route)")->transform(WholeNumber(0, 1000));
  std::string loadout, aiLoadout;
  int cardLevel = 0;
  double difficulty = -1;
  app.add_option("--loadout", loadout, "With --battle: the player's power-ups, KIND,KIND,... (up to six)")
      ->check(Loadout());
  app.add_option("--ai-loadout", aiLoadout, "With --battle: the AI's power-ups, KIND,KIND,... (up to six)")
      ->check(Loadout());
  app.add_option("--card-level", cardLevel, "With --battle: the level of every card of both loadouts")
      ->transform(WholeNumber(1, 100));
  app.add_option("--difficulty", difficulty, "With --battle: the AI's difficulty")->check(Decimal(0, 1.5));
  bool tutorial = false;
  app.add_flag("--tutorial", tutorial, "With --battle: the first-run tutorial battle, its pages answered by the pilot");
  std::string uiDump;
  app.add_option("--ui-dump", uiDump, "With the battle flags: write the interface's widget tree at frame --frames as JSON to this file and exit");
  std::vector<std::string> writeSound;
  app.add_option("--write-sound", writeSound,
                 "Write one sound to a WAV file to listen to: a sound code of the battle or menu table, or a "
                 "clip name, then the file")
      ->expected(2);
  CLI11_PARSE(app, argc, argv);
  // The widget tree is the headless battle's, so it needs no window.
  if (!uiDump.empty()) battle = headless = true;

  if (!writeSound.empty()) return ironrace::WriteSoundFile(writeSound[0], writeSound[1]);

  if (battle) {
    if (!headless) {
      std::fprintf(stderr, "--battle needs --headless\n");
      return 2;
    }
    // Standard output is the one result line; what went wrong on the way (a corrupt settings or
    // notification file) still reaches standard error.
    engine::log::SetConsoleToStandardError(engine::LogLevel::Warning);
    engine::EngineConfig config;
    config.seed = seed;
    engine::Engine eng(config);
    ironrace::BattleRunOptions options;
    ironrace::ParseHeadlessMode(mode, options.mode);
    options.route = route;
    options.seed = seed;
    options.tutorial = tutorial;
    if (!uiDump.empty()) {
      options.uiDump = uiDump;
      options.uiDumpFrame = static_cast<uint64_t>(frames);
    }
    std::string loadoutError;
    if (!loadout.empty()) ironrace::ParseLoadout(loadout, options.loadout, loadoutError);
    if (!aiLoadout.empty()) ironrace::ParseLoadout(aiLoadout, options.aiLoadout, loadoutError);
    if (cardLevel > 0) options.cardLevel = cardLevel;
    if (difficulty >= 0) options.difficulty = static_cast<float>(difficulty);
    ironrace::BattleRunner runner(eng, options);
    std::string error;
    if (!runner.Start(error)) {
      std::fprintf(stderr, "ironrace: %s\n", error.c_str());
      return 1;
    }
    const auto outcome = runner.Run();
    if (!options.uiDump.empty()) {
      if (!runner.dumpError().empty()) {
        std::fprintf(stderr, "ironrace: %s\n", runner.dumpError().c_str());
        return 1;
      }
      return 0;
    }
    std::printf("%s\n", outcome.ToJson(runner.options()).c_str());
    return outcome.ended ? 0 : 3;
  }

  engine::EngineConfig config;
  config.seed = seed;
  engine::Engine eng(config);
  std::string error;
  if (!ironrace::RegisterGameScenes(eng, error)) {
    engine::log::Error("Cannot start: " + error);
    std::fprintf(stderr, "ironrace: %s\n", error.c_str());  // the console log may be off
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
