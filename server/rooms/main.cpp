// ironrace-rooms: the room service of online battles.
#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>

#include "RoomServer.h"
#include "platform/core/log.h"

namespace {
// An atomic can't be copied, so Run works on this very flag and sees the handler's store.
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }
}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"ironrace-rooms: the room service of online battles"};
  ironrace::rooms::ServerConfig config;
  std::string level = "info";
  app.add_option("--address", config.address, "Address to listen on")->capture_default_str();
  app.add_option("--port", config.port, "UDP port to listen on")->capture_default_str()->check(CLI::Range(1, 65535));
  app.add_option("--max-clients", config.maxClients, "Connected clients at most")
      ->capture_default_str()->check(CLI::Range(1, 4095));
  app.add_option("--max-rooms", config.maxRooms, "Open rooms at most")->capture_default_str()->check(CLI::Range(1, 100000));
  app.add_option("--max-players", config.maxPlayersPerRoom, "Players one room may hold at most")
      ->capture_default_str()->check(CLI::Range(1, 16));
  app.add_option("--timeout-ms", config.timeoutMs, "A silent client is dropped after this many milliseconds")
      ->capture_default_str()->check(CLI::Range(500, 600000));
  app.add_option("--log-level", level, "Lowest level logged")
      ->capture_default_str()->check(CLI::IsMember({"info", "warning", "error"}));
  // Must come before the parse, so that a --port on the command line replaces it. The game's
  // embedded room service uses the same number.
  config.port = 27960;
  // For --help or a rejected value this macro returns from main with CLI11's exit code, so no
  // server is built.
  CLI11_PARSE(app, argc, argv);
  // IsMember has already limited level to three words, so the last branch can only mean "info".
  config.logLevel = level == "error" ? engine::LogLevel::Error
                    : level == "warning" ? engine::LogLevel::Warning : engine::LogLevel::Info;

  ironrace::rooms::RoomServer server(config);
  std::string error;
  if (!server.Start(error)) {
    std::fprintf(stderr, "ironrace-rooms: %s\n", error.c_str());
    return 1;
  }
  // Installed only once Start has succeeded; until then either signal keeps its default action and
  // ends the process.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  server.Run(g_stop);
  return 0;
}
