// ironrace-backend as a library: the HTTP service over one database, started by the server's main()
// and, as the game's embedded default, inside the game on a loopback port.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace ironrace::backend {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port (see BackendServer::port)
  std::string database = "sqlite:ironrace-backend.sqlite";  // or postgresql://...
  std::filesystem::path content;   // content/ directory: title data, catalog, economy
  int64_t ticketSeconds = 7 * 24 * 3600;
  std::size_t maxBodyBytes = 64 * 1024;
  // Request threads. A client's connection holds a thread while it is open: from its first request to the
  // keep-alive timeout (two seconds) after its last. Phones keep their connection for a whole session,
  // so this is about the number of players the process serves at once.
  int threads = 64;
  // Requests a connection may carry before the server closes it: enough that a session rarely pays a
  // new handshake, few enough that a busy connection gives its thread to a waiting one now and then.
  int keepAliveRequests = 100;
  // Database connections at most at once; requests beyond wait for one (keep processes × this within
  // the database's own limit).
  int dbConnections = 16;
  // Secret shared with the desktop game-services sign-in service, which signs the codes it hands out.
  // Empty: the game-services sign-in forms are refused.
  std::string gameServicesKey;
  // Key the store's receipts are signed with. Empty: store purchases are refused.
  std::string storeKey;
  bool logRequests = true;
  // The server's clock (seconds since 1970); the system clock when empty. For tests of countdowns.
  std::function<int64_t()> clock;
};

class BackendServer {
 public:
  explicit BackendServer(ServerOptions options);
  ~BackendServer();
  BackendServer(const BackendServer&) = delete;
  BackendServer& operator=(const BackendServer&) = delete;

  // Opens the database, migrates it, seeds the content and starts listening on a thread of its own.
  // False with `error` set when any of that fails.
  bool Start(std::string& error);
  // Serves on the calling thread until Stop (the service's main()).
  void Wait();
  void Stop();
  int port() const;
  std::string url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A code as the desktop game-services sign-in service hands it out: "<account>.<expiry>.<signature>",
// signed with the shared key. For that service and for tests.
std::string SignGameServicesCode(const std::string& key, const std::string& account, int64_t expiresAt);

}  // namespace ironrace::backend
