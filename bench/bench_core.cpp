// Frame cost of the engine core: per-component tick cost and heap allocations per steady frame.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

using namespace engine;

namespace {

class Spinner : public Component {
 public:
  float angle = 0;
  void Update() override { angle += 90.0f * DeltaTime(); }
};

// A component that keeps a routine and a repeating scheduled call alive, as game objects do.
class Pulser : public Component {
 public:
  int pulses = 0, beats = 0;
  void Awake() override { RegisterCall("Beat", [this] { ++beats; }); }
  void Start() override {
    StartRoutine(Pulse());
    ScheduleRepeating("Beat", 0.5f, 0.5f);
  }
  Routine Pulse() {
    for (;;) {
      co_await WaitSeconds(0.25f);
      ++pulses;
      co_await NextFrame();
    }
  }
};

void BuildScene(Engine& e, int components) {
  for (int i = 0; i < components; ++i) {
    SceneObject* o = e.CreateObject("spinner");
    o->AddComponent<Spinner>();
  }
}

// Frame time divided by the component count: the per-component cost of a frame tick.
void BM_FrameTickPerComponent(benchmark::State& state) {
  log::SetConsole(false);
  const int n = static_cast<int>(state.range(0));
  Engine e;
  BuildScene(e, n);
  e.Frame();
  for (auto _ : state) e.Frame();
  state.counters["seconds_per_component"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameTickPerComponent)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Heap allocations per frame once a scene runs: spinners, routines and scheduled calls.
void BM_AllocationsPerSteadyFrame(benchmark::State& state) {
  log::SetConsole(false);
  Engine e;
  BuildScene(e, 10000);
  for (int i = 0; i < 200; ++i) e.CreateObject("pulser")->AddComponent<Pulser>();
  for (int i = 0; i < 120; ++i) e.Frame();  // let everything start and settle
  uint64_t frames = 0;
  uint64_t before = benchsupport::Allocations();
  for (auto _ : state) {
    e.Frame();
    ++frames;
  }
  uint64_t allocs = benchsupport::Allocations() - before;
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
}
BENCHMARK(BM_AllocationsPerSteadyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
