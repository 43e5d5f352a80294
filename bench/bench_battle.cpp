// A whole headless battle on the longest route, with the built-in pilot, both sides firing power-ups all
// race: wall time per simulated second, per frame (median and p99), and heap allocations per frame once
// the battle runs, charged-shell frames apart.
//
// Goals: at least 500 simulated seconds per wall second on one core, p99 frame under 1 ms, and no
// allocation in a frame once the battle runs, charged-shell frames included (shells are pooled).
//
// To look for allocations the default battle never meets, these override its set-up:
// IRONRACE_BENCH_ROUTE=N, IRONRACE_BENCH_SEED=N, IRONRACE_BENCH_LOADOUT=KIND,... and
// IRONRACE_BENCH_AI_LOADOUT=KIND,... (kind names as in the game's --loadout).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "platform/core/content.h"
#include "alloc_counter.h"
#include "longest_route.h"
#include "platform/physics/bullet_memory.h"
#include "battle/LevelManager.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "scenes/BattlePilot.h"
#include "scenes/BattleRunner.h"

namespace {

void BM_HeadlessBattleLongestRoute(benchmark::State& state) {
  engine::log::SetConsole(false);
  const auto dataDir = std::filesystem::temp_directory_path() / ("ironrace-bench-" + std::to_string(getpid()));
  engine::Settings::SetShared(dataDir / "settings.json");

  std::string error;
  auto content = ironrace::LoadBattleContent(engine::ContentDirectory(), error);
  if (!content) {
    state.SkipWithError(error.c_str());
    return;
  }
  int route = benchsupport::LongestRoute(*content);
  uint64_t seed = 99;
  using K = ironrace::PowerUpTypes;
  // The ground-targeted kinds and the wall for the pilot; the attacks, heal and armour for the AI.
  std::vector<K> loadout{K::AirStrike, K::Napalm, K::SmokeScreen, K::Decoy, K::Plasma, K::Block};
  std::vector<K> aiLoadout{K::Fire, K::SlowDownOther, K::Plasma, K::Block, K::Heal, K::Armor};
  if (const char* v = std::getenv("IRONRACE_BENCH_ROUTE")) route = std::atoi(v);
  if (const char* v = std::getenv("IRONRACE_BENCH_SEED")) seed = std::strtoull(v, nullptr, 10);
  const char* loadoutText = std::getenv("IRONRACE_BENCH_LOADOUT");
  const char* aiLoadoutText = std::getenv("IRONRACE_BENCH_AI_LOADOUT");
  if ((loadoutText && !ironrace::ParseLoadout(loadoutText, loadout, error)) ||
      (aiLoadoutText && !ironrace::ParseLoadout(aiLoadoutText, aiLoadout, error))) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (route < 0 || route >= static_cast<int>(content->routes.size())) {
    state.SkipWithError("IRONRACE_BENCH_ROUTE names no route of the content");
    return;
  }

  // IRONRACE_ALLOC_TRACE=1: a backtrace of every allocation in a counted frame goes to standard error, and
  // of every request of Bullet's that reaches the system heap (its allocator bypasses operator new).
  const bool trace = std::getenv("IRONRACE_ALLOC_TRACE") != nullptr;
  if (trace)
    engine::bullet_memory::SetFreshHook([](std::size_t size) {
      char line[64];
      std::snprintf(line, sizeof line, "bullet heap request of %zu bytes:\n", size);
      benchsupport::TraceHere(line);
    });
  std::vector<double> frameUs;
  double simSeconds = 0, wallSeconds = 0;
  uint64_t bulletFresh = 0, frames = 0, countedFrames = 0, endFrameAllocs = 0, allocs = 0, allocFrames = 0, shotFrames = 0, shotAllocs = 0, maxAllocs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine::EngineConfig config;
    config.seed = seed;
    engine::Engine eng(config);
    ironrace::BattleRunOptions options;
    options.route = route;
    options.mode = ironrace::GameModes::FakeMulti;
    options.seed = seed;
    options.loadout = loadout;
    options.aiLoadout = aiLoadout;
    ironrace::BattleRunner runner(eng, options);
    if (!runner.Start(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.ResumeTiming();

    bool more = true;
    while (more) {
      const int shotsBefore = runner.pilot()->chargedShots;
      const bool started = ironrace::LevelManager::Instance() && ironrace::LevelManager::Instance()->IsStarted();
      if (trace && started) benchsupport::TraceAllocations(true);
      const uint64_t a0 = benchsupport::Allocations();
      const uint64_t b0 = engine::bullet_memory::Read().fresh;
      const auto t0 = std::chrono::steady_clock::now();
      more = runner.Step();
      const auto t1 = std::chrono::steady_clock::now();
      const uint64_t a = benchsupport::Allocations() - a0;
      if (trace && started) {
        benchsupport::TraceAllocations(false);
        if (a) std::fprintf(stderr, "^^ frame %llu: %llu allocations\n", static_cast<unsigned long long>(frames),
                            static_cast<unsigned long long>(a));
      }
      const uint64_t b = engine::bullet_memory::Read().fresh - b0;
      const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
      frameUs.push_back(us);
      wallSeconds += us * 1e-6;
      simSeconds += eng.time().deltaTime;
      ++frames;
      if (!started) continue;  // the start-up frames build and fill everything once
      // The frame that decides the race ends the battle: it books the result with the backend and opens
      // the result screen. Counted apart, not as a battle frame.
      if (auto* lm = ironrace::LevelManager::Instance(); !lm || !lm->IsStarted()) {
        endFrameAllocs += a;
        continue;
      }
      const bool shot = runner.pilot()->chargedShots != shotsBefore;
      // Charged-shell frames count with the rest: the goal covers them too. allocs_per_shell tells them apart.
      if (shot) {
        ++shotFrames;
        shotAllocs += a;
      }
      ++countedFrames;
      allocs += a;
      bulletFresh += b;
      if (a) ++allocFrames;
      maxAllocs = std::max(maxAllocs, a);
    }
    const auto outcome = runner.Outcome();
    state.counters["battle_s"] = outcome.battleTime;
    int uses = 0, aiUses = 0;
    for (int n : outcome.playerUses) uses += n;
    for (int n : outcome.opponentUses) aiUses += n;
    state.counters["player_powerups"] = uses;
    state.counters["ai_powerups"] = aiUses;
  }
  std::sort(frameUs.begin(), frameUs.end());
  auto pct = [&](double p) { return frameUs.empty() ? 0.0 : frameUs[static_cast<std::size_t>(p * (frameUs.size() - 1))]; };
  state.counters["route"] = route;
  state.counters["sim_s_per_wall_s"] = wallSeconds > 0 ? simSeconds / wallSeconds : 0;
  state.counters["wall_ms_per_sim_s"] = simSeconds > 0 ? wallSeconds * 1e3 / simSeconds : 0;
  state.counters["frame_median_us"] = pct(0.5);
  state.counters["frame_p99_us"] = pct(0.99);
  state.counters["frame_max_us"] = frameUs.empty() ? 0 : frameUs.back();
  // Per frame from the start until the race is decided (the frame that decides it is end_frame_allocs).
  state.counters["allocs_per_frame"] =
      countedFrames ? static_cast<double>(allocs) / static_cast<double>(countedFrames) : 0;
  // Bullet's own requests that reached the system heap (its recycling allocator serves the rest).
  state.counters["bullet_heap_allocs_per_frame"] =
      countedFrames ? static_cast<double>(bulletFresh) / static_cast<double>(countedFrames) : 0;
  state.counters["frames_with_allocs"] = static_cast<double>(allocFrames);
  state.counters["max_allocs_in_a_frame"] = static_cast<double>(maxAllocs);
  state.counters["end_frame_allocs"] = static_cast<double>(endFrameAllocs) / static_cast<double>(state.iterations());
  state.counters["shell_frames"] = static_cast<double>(shotFrames);
  state.counters["allocs_per_shell"] = shotFrames ? static_cast<double>(shotAllocs) / static_cast<double>(shotFrames) : 0;
  engine::bullet_memory::SetFreshHook(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(dataDir, ec);
}

BENCHMARK(BM_HeadlessBattleLongestRoute)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
