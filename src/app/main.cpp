// The game client. By default it opens a window on a Training battle on a random route of 1 to 6 for the
// person at the mouse, touch screen and keyboard; --battle picks the battle, --pilot lets the built-in
// pilot drive it, --screenshot writes one frame as PNG. --headless runs without a window: scene 0 brings
// the session up from content/ and runs a few frames, or --battle plays one battle with the pilot.
#include <CLI/CLI.hpp>
#include <rooms/RoomServer.h>  // the room service, for the embedded default (a library beside src/)

#include <atomic>
#include <charconv>
#include <cmath>
#include <chrono>
#include <memory>
#include <thread>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/main_loop.h"
#include "app/windowed.h"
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

// The embedded default of online play: a room service on loopback, inside this process, at the port
// every game uses by default, so two games on one machine meet. When another game has it already, this
// one plays through that one's.
class EmbeddedRooms {
 public:
  static constexpr uint16_t kPort = 27960;
  static std::unique_ptr<EmbeddedRooms> Start(std::string& host, uint16_t& port) {
    host = "127.0.0.1";
    port = kPort;
    ironrace::rooms::ServerConfig config;
    config.address = host;
    config.port = kPort;
    config.logLevel = engine::LogLevel::Warning;
    auto e = std::make_unique<EmbeddedRooms>(config);
    std::string error;
    if (!e->server_.Start(error)) {
      engine::log::Info("Room service: " + error + "; using the one already there");
      return nullptr;
    }
    e->thread_ = std::thread([raw = e.get()] { raw->server_.Run(raw->stop_); });
    return e;
  }
  explicit EmbeddedRooms(const ironrace::rooms::ServerConfig& config) : server_(config) {}
  ~EmbeddedRooms() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  ironrace::rooms::RoomServer server_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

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

// One battle without a window, played by the pilot; prints its outcome as one line.
int RunHeadlessBattle(const ironrace::BattleRunOptions& options) {
  // Standard output is the one result line; what went wrong on the way (a corrupt settings or
  // notification file) still reaches standard error.
  engine::log::SetConsoleToStandardError(engine::LogLevel::Warning);
  engine::EngineConfig config;
  config.seed = options.seed;
  engine::Engine eng(config);
  ironrace::BattleRunner runner(eng, options);
  std::string error;
  if (!runner.Start(error)) {
    std::fprintf(stderr, "ironrace: %s\n", error.c_str());
    return 1;
  }
  const auto outcome = runner.Run();
  if (!options.uiDump.empty()) {
    // The widget tree goes to its file; there is no result line for a battle stopped part way.
    if (!runner.dumpError().empty()) {
      std::fprintf(stderr, "ironrace: %s\n", runner.dumpError().c_str());
      return 1;
    }
    return 0;
  }
  std::printf("%s\n", outcome.ToJson(runner.options()).c_str());
  return outcome.ended ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Iron Race"};
  bool headless = false;
  int frames = 120;
  uint64_t seed = 1;
  app.add_flag("--headless", headless, "Run without a window, at a fixed frame time");
  app.add_option("--frames", frames, "Frames to run before exiting (headless, or the frame --screenshot writes)")->transform(WholeNumber(0, 100000000));
  app.add_option("--seed", seed, "Seed of the random source")
      ->transform(WholeNumber<uint64_t>(0, std::numeric_limits<uint64_t>::max()));
  bool battle = false;
  std::string mode = "training";
  int route = 1;
  app.add_flag("--battle", battle, "Play one battle: in the window, or with --headless by the pilot, printing its outcome");
  app.add_option("--mode", mode, "Mode of the battle")->check(CLI::IsMember({"training", "fakemulti", "multi", "friends"}));
  app.add_option("--route", route, "Route of the battle (0 is the tutorial route)")->transform(WholeNumber(0, 1000));
  bool pilot = false;
  app.add_flag("--pilot", pilot, "In the window: the built-in pilot drives the player's tank, to watch it");
  std::string screenshot;
  app.add_option("--screenshot", screenshot, "Write frame --frames of the battle to this PNG file and exit");
  bool offscreen = false;
  app.add_flag("--offscreen", offscreen, "Draw in a hidden window (for --screenshot without a screen)");
  bool fullscreen = false;
  app.add_flag("--fullscreen", fullscreen, "Open the window fullscreen (F11 or Alt+Return toggles it)");
  int width = 1280, height = 720;
  app.add_option("--width", width, "Width of the window in pixels")->transform(WholeNumber(16, 16384));
  app.add_option("--height", height, "Height of the window in pixels")->transform(WholeNumber(16, 16384));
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
  ironrace::GameSceneOptions sceneOptions;
  app.add_option("--backend", sceneOptions.backendUrl,
                 "Backend service address (http://host:port); without it the game runs its own on loopback");
  std::string rooms;
  std::string roomNumber;
  std::string nickname = "Pilot";
  float speed = 1;
  app.add_option("--rooms", rooms, "Room service HOST:PORT of online battles; without it the game runs one on "
                                   "loopback itself (or uses the one another game started there)");
  app.add_option("--room", roomNumber, "With --mode friends: the private room's four-digit number")
      ->check(CLI::Validator(
          [](std::string& t) {
            return t.size() == 4 && t.find_first_not_of("0123456789") == std::string::npos
                       ? std::string() : t + " is not a four-digit room number";
          },
          "NNNN"));
  app.add_option("--name", nickname, "Player name shown to the online opponent")
      ->check(CLI::Validator(
          [](std::string& t) {
            return !t.empty() && t.size() <= 32 && t.find(',') == std::string::npos
                       ? std::string() : "a name is 1 to 32 characters without a comma";
          },
          "NAME"));
  std::string trace;
  app.add_option("--trace", trace, "Online: write each frame's wall-clock time, own and ghost position to this file");
  app.add_option("--speed", speed, "Online: game seconds per real second both peers hold")->check(CLI::Range(0.1f, 20.0f));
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

  ironrace::BattleRunOptions options;
  ironrace::ParseHeadlessMode(mode, options.mode);
  options.route = route;
  options.seed = seed;
  options.tutorial = tutorial;
  if (!uiDump.empty()) {
    options.uiDump = uiDump;
    options.uiDumpFrame = static_cast<uint64_t>(frames);
  }
  std::string loadoutError;  // both were checked when the flags were read
  std::vector<ironrace::PowerUpTypes> kinds;
  if (app.count("--loadout") && ironrace::ParseLoadout(loadout, kinds, loadoutError)) options.loadout = kinds;
  if (app.count("--ai-loadout") && ironrace::ParseLoadout(aiLoadout, kinds, loadoutError)) options.aiLoadout = kinds;
  if (cardLevel > 0) options.cardLevel = cardLevel;
  if (difficulty >= 0) options.difficulty = static_cast<float>(difficulty);
  options.roomName = roomNumber;
  options.nickname = nickname;
  options.pace = speed;
  options.tracePath = trace;
  std::unique_ptr<EmbeddedRooms> embedded;  // lives as long as the battle that plays through it
  const bool online = mode == "multi" || mode == "friends";
  if (online && !rooms.empty()) {
    if (!ironrace::rooms::ParseHostPort(rooms, options.roomsHost, options.roomsPort)) {
      std::fprintf(stderr, "ironrace: --rooms %s is not HOST:PORT\n", rooms.c_str());
      return 2;
    }
  } else if (online) {
    embedded = EmbeddedRooms::Start(options.roomsHost, options.roomsPort);
  }
  if (battle && headless) return RunHeadlessBattle(options);

  if (!headless) {
    // Until the menus exist, the game is a Training battle against the AI on a random route of 1 to 6.
    if (!battle) {
      std::random_device device;
      if (!app.count("--route")) options.route = std::uniform_int_distribution<int>(1, 6)(device);
      if (!app.count("--seed")) options.seed = device();
    }
    // Standard output keeps the battle's result line; the log goes to standard error.
    engine::log::SetConsoleToStandardError(engine::LogLevel::Info);
    ironrace::WindowedOptions w;
    w.battle = options;
    w.battle.pilot = pilot;
    w.screenshot = screenshot;
    w.frames = app.count("--frames") || !screenshot.empty() ? frames : 0;
    w.offscreen = offscreen;
    w.fullscreen = fullscreen;
    w.width = width;
    w.height = height;
    std::string error;
    switch (ironrace::RunWindowed(w, error)) {
      case ironrace::WindowedEnd::Done: return 0;
      case ironrace::WindowedEnd::Failed:
        std::fprintf(stderr, "ironrace: %s\n", error.c_str());
        return 1;
      case ironrace::WindowedEnd::NoDisplay:
        if (!screenshot.empty()) {
          std::fprintf(stderr, "ironrace: %s; no screenshot\n", error.c_str());
          return 1;
        }
        std::fprintf(stderr, "ironrace: %s; playing the battle headless\n", error.c_str());
        return RunHeadlessBattle(options);
    }
  }

  engine::EngineConfig config;
  config.seed = seed;
  engine::Engine eng(config);
  std::string error;
  if (!ironrace::RegisterGameScenes(eng, error, sceneOptions)) {
    engine::log::Error("Cannot start: " + error);
    std::fprintf(stderr, "ironrace: %s\n", error.c_str());  // the console log may be off
    return 1;
  }
  eng.LoadScene(0);

  engine::LoopOptions loop;
  loop.headless = true;
  loop.maxFrames = static_cast<uint64_t>(frames);
  // The session talks to the backend service over real sockets, so its frames keep real time: otherwise
  // a run would end before the sign-in's answers could arrive.
  const auto frameTime = std::chrono::duration<double>(eng.config().fixedFrameTime);
  auto next = std::chrono::steady_clock::now();
  loop.keepGoing = [&] {
    next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(frameTime);
    std::this_thread::sleep_until(next);
    return true;
  };
  engine::RunMainLoop(eng, loop);
  engine::log::Info("Iron Race ran " + std::to_string(eng.time().frameCount) + " frames (" +
                    std::to_string(eng.time().time) + " s of game time); bye");
  return 0;
}
