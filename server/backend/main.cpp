// ironrace-backend: the game's backend service over HTTP/1.1 with JSON bodies.
#include <CLI/CLI.hpp>

#include <pthread.h>

#include <csignal>
#include <cstdlib>

#include "ironrace_backend/server.h"
#include "platform/core/content.h"
#include "platform/core/log.h"

// Turns command-line flags and two environment variables into one set of server options, then runs
// the server until the process is told to stop. Options must be complete before the server is
// constructed, since it takes its own copy. Requests are served on the server's threads while this
// one only waits for a signal. A failed start logs its reason and exits with 1.
int main(int argc, char** argv) {
  CLI::App app{"Iron Race backend service"};
  ironrace::backend::ServerOptions options;
  options.content = engine::ContentDirectory();
  std::string content = options.content.string();
  std::string level = "info";
  app.add_option("--address", options.host, "Address to listen on")->capture_default_str();
  app.add_option("--port", options.port, "Port to listen on (0: any free port)")->check(CLI::Range(0, 65535))->capture_default_str();
  app.add_option("--db", options.database, "sqlite:PATH or postgresql://...")->capture_default_str();
  app.add_option("--content", content, "The content directory seeding title data and catalog")->capture_default_str();
  app.add_option("--threads", options.threads, "Request threads (about the players served at once)")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  app.add_option("--keep-alive-requests", options.keepAliveRequests, "Requests one connection carries before it is closed")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  app.add_option("--db-connections", options.dbConnections, "Database connections at most")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  int ticketHours = 7 * 24;
  app.add_option("--ticket-hours", ticketHours, "Hours a sign-in ticket lasts")->check(CLI::Range(1, 24 * 365))->capture_default_str();
  app.add_option("--log-level", level, "info, warning or error")->check(CLI::IsMember({"info", "warning", "error"}));
  // On a bad flag or --help this macro returns from main, so nothing below runs.
  CLI11_PARSE(app, argc, argv);
  options.content = content;
  // The default of 168 hours gives 604800 seconds; the multiplication is done in 64 bits.
  options.ticketSeconds = int64_t{ticketHours} * 3600;
  // A secret is a setting, never a flag that shows in the process list.
  if (const char* key = std::getenv("IRONRACE_GAME_SERVICES_KEY")) options.gameServicesKey = key;
  if (const char* key = std::getenv("IRONRACE_STORE_KEY")) options.storeKey = key;

  engine::log::SetConsoleToStandardError(level == "error"     ? engine::LogLevel::Error
                                         : level == "warning" ? engine::LogLevel::Warning
                                                              : engine::LogLevel::Info);
  options.logRequests = level == "info";
  // SIGINT and SIGTERM are taken by sigwait below, never by a handler running inside a request thread;
  // the mask set here is inherited by every thread the server starts.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // This must come before Start: sigwait needs the signals blocked, and one that arrives during
  // startup stays pending until sigwait takes it.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  ironrace::backend::BackendServer server(options);
  std::string error;
  if (!server.Start(error)) {
    engine::log::Error("ironrace-backend: " + error);
    return 1;
  }
  // With --port 0 the chosen port is known only after Start, so it is asked of the server. The
  // flush matters because piped output is buffered and this thread blocks next.
  std::printf("listening %d\n", server.port());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stopSignals, &signal);
  engine::log::Info("ironrace-backend: stopping");
  server.Stop();
  return 0;
}
