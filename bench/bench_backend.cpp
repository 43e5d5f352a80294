// ironrace-backend under concurrent clients over loopback: sign-in, inventory read and "gameFinished",
// beside the same server's static JSON answer (/v1/version), the HTTP ceiling of this machine. Each
// benchmark reports requests per second (items_per_second) and the p99 latency of its clients.
// Goal: "gameFinished" at no less than a quarter of the static answer's rate on two cores; the last lines
// print that ratio for each database (on standard error, so a JSON report stays whole).
//
// The database is SQLite in a temporary directory; IRONRACE_BENCH_POSTGRES=postgresql://... runs the
// same benchmarks on that PostgreSQL database as well. "cpu_us" is the CPU time of this process (clients and
// service; not a PostgreSQL server's) per request: with the two cores full, the rate is what it allows.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "ironrace_backend/server.h"
#include "platform/core/log.h"

namespace {

using nlohmann::json;

struct Service {
  std::unique_ptr<ironrace::backend::BackendServer> server;
  std::filesystem::path dir;
  explicit Service(const std::string& database) {
    engine::log::SetConsole(false);
    ironrace::backend::ServerOptions o;
    o.port = 0;
    o.content = IRONRACE_CONTENT_DIR;
    o.logRequests = false;
    if (database.empty()) {
      std::string tmpl = (std::filesystem::temp_directory_path() / "ironrace-bench-XXXXXX").string();
      dir = mkdtemp(tmpl.data());
      o.database = "sqlite:" + (dir / "bench.sqlite").string();
    } else {
      o.database = database;
    }
    server = std::make_unique<ironrace::backend::BackendServer>(o);
    std::string error;
    if (!server->Start(error)) {
      std::fprintf(stderr, "bench_backend: %s\n", error.c_str());
      std::exit(1);
    }
  }
  ~Service() {
    server.reset();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

Service* g_services[2] = {nullptr, nullptr};  // SQLite, PostgreSQL

// User and system CPU of the whole process, in microseconds.
double ProcessCpuUs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}
std::atomic<int> g_device{0};

// Why a request failed, for the benchmark's error line: a refusal's status and body, or the connection's
// error.
std::string Why(const char* what, const httplib::Result& r) {
  return std::string(what) + ": " + (r ? "status " + std::to_string(r->status) + " " + r->body : httplib::to_string(r.error()));
}

enum class Op { Static, SignIn, Inventory, GameFinished };

void Run(benchmark::State& state, int engineIndex, Op op) {
  Service* service = g_services[engineIndex];
  if (!service) {
    state.SkipWithError("no such database (set IRONRACE_BENCH_POSTGRES)");
    return;
  }
  httplib::Client http("127.0.0.1", service->server->port());
  http.set_tcp_nodelay(true);
  http.set_keep_alive(true);
  // Unique across runs, so a database kept from an earlier run (PostgreSQL) never answers a request id
  // as a retry.
  const std::string device = "bench-" + std::to_string(getpid()) + "-" + std::to_string(++g_device);
  const std::string signIn = json{{"deviceId", device}}.dump();
  auto r = http.Post("/v1/auth/device", signIn, "application/json");
  if (!r || r->status != 200) {
    state.SkipWithError(Why("sign-in failed", r).c_str());
    return;
  }
  const httplib::Headers auth = {{"Authorization", "Bearer " + json::parse(r->body)["ticket"].get<std::string>()}};
  std::vector<double> latencies;
  latencies.reserve(1 << 16);
  int64_t n = 0;
  double cpuStart = 0;
  for (auto _ : state) {
    // Taken by one client once every client has signed in (the first iteration starts together).
    if (n == 0 && state.thread_index() == 0) cpuStart = ProcessCpuUs();
    const auto t0 = std::chrono::steady_clock::now();
    auto send = [&]() -> httplib::Result {
      switch (op) {
        case Op::Static: return http.Get("/v1/version");
        case Op::SignIn: return http.Post("/v1/auth/device", signIn, "application/json");
        case Op::Inventory: return http.Get("/v1/inventory", auth);
        case Op::GameFinished: break;
      }
      // Written out rather than built as a JSON value: the client's own work is counted with the
      // service's, and the static answer's client builds nothing.
      const std::string body = std::string(R"({"args":{"AIGame":true,"PlayerWon":)") + ((n & 1) == 0 ? "true" : "false") +
                               R"(,"PlayerSR":0,"OpponentSR":0},"requestId":")" + device + "-" + std::to_string(n) + "\"}";
      return http.Post("/v1/functions/gameFinished", auth, body, "application/json");
    };
    httplib::Result res = send();
    ++n;
    if (!res || res->status != 200) {
      state.SkipWithError(Why("request failed", res).c_str());
      break;
    }
    latencies.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  state.SetItemsProcessed(n);
  // Counters add up over the clients and this one divides by all their requests: only one client sets it.
  if (state.thread_index() == 0) state.counters["cpu_us"] = benchmark::Counter(ProcessCpuUs() - cpuStart, benchmark::Counter::kAvgIterations);
  if (!latencies.empty()) {
    std::sort(latencies.begin(), latencies.end());
    state.counters["p99_ms"] =
        benchmark::Counter(latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)], benchmark::Counter::kAvgThreads);
  }
}

void BM_StaticJson(benchmark::State& s) { Run(s, static_cast<int>(s.range(0)), Op::Static); }
void BM_SignIn(benchmark::State& s) { Run(s, static_cast<int>(s.range(0)), Op::SignIn); }
void BM_Inventory(benchmark::State& s) { Run(s, static_cast<int>(s.range(0)), Op::Inventory); }
void BM_GameFinished(benchmark::State& s) { Run(s, static_cast<int>(s.range(0)), Op::GameFinished); }

// Argument 0: SQLite; 1: PostgreSQL. Eight concurrent clients, each its own connection and player.
#define BACKEND_BENCH(fn) BENCHMARK(fn)->ArgName("postgres")->Arg(0)->Arg(1)->Threads(8)->UseRealTime()->MinTime(1.0)
BACKEND_BENCH(BM_StaticJson);
BACKEND_BENCH(BM_SignIn);
BACKEND_BENCH(BM_Inventory);
BACKEND_BENCH(BM_GameFinished);

// Shows the runs as the chosen format does and keeps each one's rate, for the goal's ratio at the end.
class RatioReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      auto rate = r.counters.find("items_per_second");
      if (r.error_occurred || r.run_type != Run::RT_Iteration || rate == r.counters.end()) continue;
      auto& [sum, n] = rates_[r.run_name.function_name + "/" + r.run_name.args];
      sum += rate->second.value;
      ++n;
    }
    shown_->ReportRuns(runs);
  }
  void Finalize() override {
    shown_->Finalize();
    for (const char* engine : {"postgres:0", "postgres:1"}) {
      const double ceiling = Mean(std::string("BM_StaticJson/") + engine), game = Mean(std::string("BM_GameFinished/") + engine);
      if (ceiling > 0 && game > 0)
        std::fprintf(stderr, "gameFinished / static answer, %s: %.3f (goal: at least 0.25)\n",
                    engine == std::string("postgres:0") ? "SQLite" : "PostgreSQL", game / ceiling);
    }
  }

 private:
  double Mean(const std::string& name) const {
    auto it = rates_.find(name);
    return it == rates_.end() ? 0 : it->second.first / it->second.second;
  }
  std::unique_ptr<benchmark::BenchmarkReporter> shown_{benchmark::CreateDefaultDisplayReporter()};
  std::map<std::string, std::pair<double, int>> rates_;  // sum of the runs' rates, runs
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Service sqlite("");
  g_services[0] = &sqlite;
  std::unique_ptr<Service> postgres;
  if (const char* url = std::getenv("IRONRACE_BENCH_POSTGRES"); url && *url) {
    postgres = std::make_unique<Service>(url);
    g_services[1] = postgres.get();
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
