// The real backend for tests that need one: ironrace-backend on a loopback port over an SQLite file in
// the test's data directory, and the game's HTTP client to it. Answers come back over real sockets, so
// tests step frames until they arrive (StepUntil).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "ironrace_backend/server.h"
#include "platform/core/content.h"
#include "platform/core/engine.h"
#include "platform/services/http_backend.h"

namespace testsupport {

class RealBackend {
 public:
  static constexpr const char* kStoreKey = "test-store-key";
  RealBackend(engine::Engine& e, const std::filesystem::path& dir) {
    ironrace::backend::ServerOptions o;
    o.port = 0;
    o.database = "sqlite:" + (dir / "backend.sqlite").string();
    o.content = engine::ContentDirectory();
    o.logRequests = false;
    o.threads = 2;
    o.storeKey = kStoreKey;
    server_ = std::make_unique<ironrace::backend::BackendServer>(o);
    std::string error;
    started_ = server_->Start(error);
    EXPECT_TRUE(started_) << error;
    client_ = std::make_unique<engine::HttpBackend>(e, server_->url());
  }
  ~RealBackend() {
    client_.reset();
    server_.reset();
  }
  engine::HttpBackend& client() { return *client_; }
  ironrace::backend::BackendServer& server() { return *server_; }

 private:
  bool started_ = false;
  std::unique_ptr<ironrace::backend::BackendServer> server_;
  std::unique_ptr<engine::HttpBackend> client_;
};

// Steps frames until `done` holds or `seconds` of wall time pass; returns whether it held.
inline bool StepUntil(engine::Engine& e, const std::function<bool()>& done, double seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    e.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testsupport
