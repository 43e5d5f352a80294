// The ironrace-backend program itself: killed with SIGKILL in the middle of a burst it keeps every change
// whose answer arrived; two of its processes on one database serve the same players correctly.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "backend_fixture.h"

extern char** environ;

namespace {

// The program on a loopback port over the database `url`; its port is read from its first line of output.
struct Process {
  pid_t pid = -1;
  int port = 0;
  explicit Process(const std::string& url) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string content = engine::ContentDirectory().string();
    std::vector<std::string> args = {IRONRACE_BACKEND_BIN, "--port", "0", "--db", url,
                                     "--content", content, "--log-level", "error"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    if (f && std::fscanf(f, "listening %d", &port) != 1) port = 0;
    if (f) std::fclose(f);
  }
  void Kill() {
    if (pid > 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~Process() {
    if (pid > 0) kill(pid, SIGTERM), waitpid(pid, nullptr, 0);
  }
};

class Program : public testsupport::BackendFixture, public ::testing::WithParamInterface<testsupport::Store> {
 protected:
  void SetUp() override {
    if (!OpenStore(GetParam())) GTEST_SKIP() << WhyNoPostgres();
  }
};

TEST_P(Program, AKilledServiceLosesNoAnsweredChange) {
  auto server = std::make_unique<Process>(url_);
  ASSERT_GT(server->port, 0) << "the program did not start";
  testsupport::ApiClient c(server->port);
  ASSERT_EQ(c.SignIn("crash").status, 200);
  const int64_t start = c.Balance("SC");

  std::atomic<int> answered{0}, sent{0}, running{3};
  std::vector<std::thread> burst;
  for (int t = 0; t < 3; ++t)
    burst.emplace_back([&, t, ticket = c.ticket, port = server->port] {
      testsupport::ApiClient mine(port);
      mine.ticket = ticket;
      for (int i = 0; i < 400; ++i) {
        ++sent;
        auto r = mine.Call("addCurrency", {{"CurrencyType", "SC"}, {"Amount", 1}}, "k" + std::to_string(t) + "-" + std::to_string(i));
        if (r.status != 200) break;  // the service is gone
        ++answered;
      }
      --running;
    });
  while (answered < 150 && running > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GE(answered, 150) << "the burst ended before the kill";
  server->Kill();
  for (auto& t : burst) t.join();

  server = std::make_unique<Process>(url_);
  ASSERT_GT(server->port, 0);
  testsupport::ApiClient again(server->port);
  ASSERT_EQ(again.SignIn("crash").status, 200);
  const int64_t balance = again.Balance("SC");
  EXPECT_GE(balance, start + answered) << "an answered change was lost";
  EXPECT_LE(balance, start + sent);
  EXPECT_EQ(SqlInt("SELECT SUM(amount) FROM ledger WHERE code = 'SC'"), balance) << "ledger and balance agree";
}

TEST_P(Program, TwoProcessesOnOneDatabaseServeTheSamePlayers) {
  Process first(url_), second(url_);
  ASSERT_GT(first.port, 0);
  ASSERT_GT(second.port, 0);
  // The same device signing in on both at once makes one account.
  std::string ids[2];
  std::thread a([&] { testsupport::ApiClient c(first.port); ids[0] = c.SignIn("shared").body["playerId"]; });
  std::thread b([&] { testsupport::ApiClient c(second.port); ids[1] = c.SignIn("shared").body["playerId"]; });
  a.join(), b.join();
  ASSERT_FALSE(ids[0].empty());
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM players"), 1);

  // A ticket from one process works on the other; changes through both all count, and a retry sent to
  // the other process is still applied once.
  testsupport::ApiClient one(first.port);
  one.SignIn("shared");
  const int64_t start = one.Balance("SC");
  std::vector<std::thread> burst;
  std::atomic<int> ok{0};
  for (int t = 0; t < 4; ++t)
    burst.emplace_back([&, t] {
      testsupport::ApiClient mine(t % 2 ? second.port : first.port);
      mine.ticket = one.ticket;
      for (int i = 0; i < 25; ++i) {
        const std::string id = "m" + std::to_string(t / 2) + "-" + std::to_string(i);  // each id sent to both
        ok += mine.Call("addCurrency", {{"CurrencyType", "SC"}, {"Amount", 1}}, id).status == 200;
      }
    });
  for (auto& t : burst) t.join();
  EXPECT_EQ(ok, 100);
  testsupport::ApiClient other(second.port);
  other.ticket = one.ticket;
  EXPECT_EQ(other.Balance("SC"), start + 50);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM ledger WHERE function = 'addCurrency'"), 50);
}

INSTANTIATE_TEST_SUITE_P(Stores, Program, ::testing::Values(testsupport::Store::Sqlite, testsupport::Store::Postgres),
                         testsupport::StoreName);

}  // namespace
