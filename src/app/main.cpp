// The game client. Without a window yet it runs headless: scene 0 brings the session up from content/,
// runs a few frames and exits; --battle plays one battle with the built-in pilot.
#include <CLI/CLI.hpp>
#include <rooms/RoomServer.h>  // the room service, for the embedded default (a library beside src/)

#include <atomic>
#include <charconv>
#include <memory>
#include <thread>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/main_loop.h"
#include "scenes/BattleRunner.h"
#include "scenes/GameScenes.h"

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
  app.add_option("--mode", mode, "Mode of the headless battle")
      ->check(CLI::IsMember({"training", "fakemulti", "multi", "friends"}));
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
  app.add_option("--route", route, "Route of the headless battle (0 is the tutorial route)")->transform(WholeNumber(0, 1000));
  CLI11_PARSE(app, argc, argv);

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
    options.roomName = roomNumber;
    options.nickname = nickname;
    options.pace = speed;
    options.tracePath = trace;
    std::unique_ptr<EmbeddedRooms> embedded;
    const bool online = mode == "multi" || mode == "friends";
    if (online && !rooms.empty()) {
      if (!ironrace::rooms::ParseHostPort(rooms, options.roomsHost, options.roomsPort)) {
        std::fprintf(stderr, "ironrace: --rooms %s is not HOST:PORT\n", rooms.c_str());
        return 2;
      }
    } else if (online) {
      embedded = EmbeddedRooms::Start(options.roomsHost, options.roomsPort);
    }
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
