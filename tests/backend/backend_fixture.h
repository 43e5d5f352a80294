// A real ironrace-backend on a loopback port over a fresh SQLite file, and a small HTTP client to it.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ironrace_backend/server.h"
#include "platform/core/content.h"
#include "platform/core/log.h"
#include "support/engine_fixture.h"

namespace testsupport {

struct Reply {
  int status = 0;
  nlohmann::json body;
};

// Requests to one server, with the ticket of the player signed in last.
class ApiClient {
 public:
  explicit ApiClient(int port) : http_("127.0.0.1", port) { http_.set_tcp_nodelay(true); }
  Reply Send(const std::string& method, const std::string& path, const std::string& body = "",
             const std::string& ticket = "") {
    httplib::Headers headers;
    if (!ticket.empty()) headers.emplace("Authorization", "Bearer " + ticket);
    httplib::Result r = method == "GET"   ? http_.Get(path.c_str(), headers)
                        : method == "PUT" ? http_.Put(path.c_str(), headers, body, "application/json")
                                          : http_.Post(path.c_str(), headers, body, "application/json");
    Reply out;
    if (!r) return out;
    out.status = r->status;
    out.body = nlohmann::json::parse(r->body, nullptr, false);
    return out;
  }
  Reply Get(const std::string& path) { return Send("GET", path, "", ticket); }
  Reply Post(const std::string& path, const nlohmann::json& body) { return Send("POST", path, body.dump(), ticket); }
  // Signs in with a device id and keeps the ticket.
  Reply SignIn(const std::string& deviceId) {
    Reply r = Send("POST", "/v1/auth/device", nlohmann::json{{"deviceId", deviceId}}.dump());
    if (r.status == 200) ticket = r.body["ticket"], player = r.body["playerId"];
    return r;
  }
  Reply Call(const std::string& function, const nlohmann::json& args, const std::string& requestId = "") {
    static std::atomic<int> next{0};
    const std::string id = requestId.empty() ? "req" + std::to_string(++next) : requestId;
    return Post("/v1/functions/" + function, {{"args", args}, {"requestId", id}});
  }
  int64_t Balance(const std::string& code) { return Get("/v1/inventory").body["currencies"][code].get<int64_t>(); }

  std::string ticket, player;

 private:
  httplib::Client http_;
};

class BackendTest : public ::testing::Test {
 protected:
  BackendTest() { engine::log::SetConsole(false); }
  void SetUp() override { StartServer(); }

  void StartServer() {
    ironrace::backend::ServerOptions o;
    o.port = 0;
    o.database = "sqlite:" + DbPath();
    o.content = engine::ContentDirectory();
    o.clock = [this] { return now.load(); };
    o.logRequests = false;
    o.threads = 4;
    server = std::make_unique<ironrace::backend::BackendServer>(o);
    std::string error;
    ASSERT_TRUE(server->Start(error)) << error;
  }
  std::string DbPath() const { return (dir_.path() / "backend.sqlite").string(); }
  ApiClient Client() { return ApiClient(server->port()); }

  // One value read straight from the database file.
  int64_t SqlInt(const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    int64_t v = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
  }

  TempDir dir_;
  std::atomic<int64_t> now{1'800'000'000};
  std::unique_ptr<ironrace::backend::BackendServer> server;
};

}  // namespace testsupport
