// Cost of synthesising the game's sounds when a scene loads them: every clip and song of content/audio,
// and the parts on their own. The goal is a load that stays well under a second on one core; the
// counters give seconds of sound made per second of work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "platform/audio/synth.h"
#include "platform/core/content.h"

namespace {

const engine::SoundBank& Bank() {
  static const engine::SoundBank bank = [] {
    std::string error;
    auto b = engine::LoadSoundBank(engine::ContentDirectory(), error);
    if (!b) {
      std::fprintf(stderr, "bench_audio: %s\n", error.c_str());
      std::exit(1);
    }
    return *b;
  }();
  return bank;
}

// kind 0: every clip and song; 1: the clips alone; 2: the songs alone.
void BM_SynthesiseContent(benchmark::State& state) {
  const auto& bank = Bank();
  double seconds = 0;
  for (auto _ : state) {
    seconds = 0;
    if (state.range(0) != 2)
      for (const auto& [name, patch] : bank.clips) seconds += engine::RenderPatch(name, patch)->duration;
    if (state.range(0) != 1)
      for (const auto& [name, song] : bank.songs) seconds += engine::RenderSong(name, song)->duration;
    benchmark::DoNotOptimize(seconds);
  }
  state.counters["sound_s"] = seconds;
  state.counters["sound_s_per_s"] = benchmark::Counter(seconds * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SynthesiseContent)->ArgName("all_clips_songs")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
