// A real ironrace-backend on a loopback port over a fresh SQLite file, and a small HTTP client to it.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "db.h"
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

// A PostgreSQL server for the tests: the one IRONRACE_TEST_POSTGRES names (a libpq address of a database
// whose user may create databases), else one started once per test program in a temporary directory with
// the installed server binaries (as the postgres user when the tests run as root), listening on a Unix
// socket only. Null, with the reason, when there is none.
class TestPostgres {
 public:
  static TestPostgres* Get(std::string& why) {
    static std::unique_ptr<TestPostgres> server = Start(why_);
    why = why_;
    return server.get();
  }
  // A fresh, empty database; its address.
  std::string NewDatabase() {
    static std::atomic<int> n{0};
    const std::string name = "ironrace_test_" + std::to_string(getpid()) + "_" + std::to_string(++n);
    auto admin = ironrace::backend::Database::Open(admin_);
    admin->Read([&](ironrace::backend::Connection& c) { c.Exec("CREATE DATABASE " + name); });
    return WithDatabase(name);
  }
  ~TestPostgres() {
    if (!dir_.empty()) {
      Run("pg_ctl -D " + dir_ + "/data -m immediate stop >/dev/null 2>&1");
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }

 private:
  static inline std::string why_;
  std::string admin_, dir_, bin_, socketQuery_;

  std::string WithDatabase(const std::string& name) const {
    if (!socketQuery_.empty()) return "postgresql:///" + name + socketQuery_;
    // An outside server: the same address with the database swapped.
    const auto slash = admin_.find('/', admin_.find("://") + 3);
    const auto query = admin_.find('?', slash);
    return admin_.substr(0, slash + 1) + name + (query == std::string::npos ? "" : admin_.substr(query));
  }
  int Run(const std::string& command) const {
    const std::string full = bin_.empty() ? command : bin_ + "/" + command;
    return std::system((geteuid() == 0 ? "runuser -u postgres -- " + full : full).c_str());
  }
  static std::unique_ptr<TestPostgres> Start(std::string& why) {
    auto pg = std::unique_ptr<TestPostgres>(new TestPostgres);
    if (const char* url = std::getenv("IRONRACE_TEST_POSTGRES"); url && *url) {
      pg->admin_ = url;
      return pg;
    }
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
      if (std::filesystem::exists(e.path() / "bin/initdb")) pg->bin_ = (e.path() / "bin").string();
    if (pg->bin_.empty()) {
      why = "No PostgreSQL server can be started: its binaries are not installed (scripts/install-deps.sh installs them)";
      return nullptr;
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "ironrace-pg-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return why = "No PostgreSQL server can be started: no temporary directory", nullptr;
    pg->dir_ = tmpl;
    if (geteuid() == 0 && std::system(("chown postgres " + pg->dir_).c_str()) != 0) {
      why = "No PostgreSQL server can be started: no postgres user to run it as";
      return nullptr;
    }
    const std::string port = std::to_string(50000 + getpid() % 10000);  // names the socket file only
    if (pg->Run("initdb -D " + pg->dir_ + "/data -U postgres --auth=trust -E UTF8 --no-sync >/dev/null 2>&1") != 0 ||
        pg->Run("pg_ctl -D " + pg->dir_ + "/data -w -l " + pg->dir_ + "/log -o \"-p " + port + " -k " + pg->dir_ +
                " -c listen_addresses='' -c fsync=off\" start >/dev/null 2>&1") != 0) {
      why = "No PostgreSQL server can be started: initdb or pg_ctl failed (see " + pg->dir_ + "/log)";
      pg->dir_.clear();  // kept for the log
      return nullptr;
    }
    pg->socketQuery_ = "?host=" + pg->dir_ + "&port=" + port + "&user=postgres";
    pg->admin_ = "postgresql:///postgres" + pg->socketQuery_;
    return pg;
  }
};

enum class Store { Sqlite, Postgres };
inline std::string StoreName(const ::testing::TestParamInfo<Store>& info) {
  return info.param == Store::Sqlite ? "SQLite" : "PostgreSQL";
}

// A database of either engine for one test; tests on PostgreSQL skip, saying why, when no server can be
// started.
class BackendFixture : public ::testing::Test {
 protected:
  BackendFixture() { engine::log::SetConsole(false); }

  // False (the test is skipped) when the engine is not there.
  bool OpenStore(Store store) {
    if (store == Store::Sqlite) {
      url_ = "sqlite:" + (dir_.path() / "backend.sqlite").string();
      return true;
    }
    std::string why;
    TestPostgres* pg = TestPostgres::Get(why);
    if (!pg) return false;
    url_ = pg->NewDatabase();
    return true;
  }
  static std::string WhyNoPostgres() {
    std::string why;
    TestPostgres::Get(why);
    return why;
  }

  void StartServer(bool logRequests = false, int threads = 4) {
    ironrace::backend::ServerOptions o;
    o.port = 0;
    o.database = url_;
    o.content = engine::ContentDirectory();
    o.clock = [this] { return now.load(); };
    o.logRequests = logRequests;
    o.threads = threads;
    server.reset();
    server = std::make_unique<ironrace::backend::BackendServer>(o);
    std::string error;
    ASSERT_TRUE(server->Start(error)) << error;
  }
  ApiClient Client() { return ApiClient(server->port()); }

  // One value read straight from the database.
  int64_t SqlInt(const std::string& sql) {
    auto db = ironrace::backend::Database::Open(url_);
    auto rows = db->Read([&](ironrace::backend::Connection& c) { return c.Query(sql); });
    return rows.empty() || rows[0].IsNull(0) ? -1 : rows[0].Int(0);
  }

  // Statements run straight on the database, one after another.
  void SqlExec(const std::vector<std::string>& statements) {
    auto db = ironrace::backend::Database::Open(url_);
    db->Transact([&](ironrace::backend::Connection& c) {
      for (const auto& sql : statements) c.Exec(sql);
    });
  }

  TempDir dir_;
  std::string url_;
  std::atomic<int64_t> now{1'800'000'000};
  std::unique_ptr<ironrace::backend::BackendServer> server;
};

// The service in this process on either engine.
class BackendTest : public BackendFixture, public ::testing::WithParamInterface<Store> {
 protected:
  void SetUp() override {
    if (!OpenStore(GetParam())) GTEST_SKIP() << WhyNoPostgres();
    StartServer();
  }
};

}  // namespace testsupport
