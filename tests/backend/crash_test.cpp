// The ironrace-backend program killed with SIGKILL in the middle of a burst keeps every change whose
// answer arrived.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "backend_fixture.h"

extern char** environ;

namespace {

// The program on a loopback port over `db`; its port is read from its first line of output.
struct Process {
  pid_t pid = -1;
  int port = 0;
  Process(const std::string& db) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string content = engine::ContentDirectory().string();
    std::vector<std::string> args = {IRONRACE_BACKEND_BIN, "--port", "0", "--db", "sqlite:" + db,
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

class Crash : public testsupport::BackendTest {
 protected:
  void SetUp() override {}  // the program, not the in-process server
};

TEST_F(Crash, AKilledServiceLosesNoAnsweredChange) {
  auto server = std::make_unique<Process>(DbPath());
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

  server = std::make_unique<Process>(DbPath());
  ASSERT_GT(server->port, 0);
  testsupport::ApiClient again(server->port);
  ASSERT_EQ(again.SignIn("crash").status, 200);
  const int64_t balance = again.Balance("SC");
  EXPECT_GE(balance, start + answered) << "an answered change was lost";
  EXPECT_LE(balance, start + sent);
  EXPECT_EQ(SqlInt("SELECT SUM(amount) FROM ledger WHERE code = 'SC'"), balance) << "ledger and balance agree";
}

}  // namespace
