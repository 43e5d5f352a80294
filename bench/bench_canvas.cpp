// Cost of the interface canvas for a full battle HUD (race bar, tank panel, banner, stick, tank and
// power-up buttons: 66 widgets, 14 texts) on a 1280 x 720 screen:
// - Build: the CPU batch of a frame once the atlases hold everything (the steady state of a battle).
// - Draw: batch, upload and GL draw of a frame in a hidden window on Mesa's software renderer, under the
//   test display (its own Xvfb); skipped with the reason when there is none.
// - FirstFrame: the same with fresh atlases, so every SVG is rasterised and every glyph rendered.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include "alloc_counter.h"
#include "platform/core/log.h"
#include "platform/render/canvas/canvas_pass.h"
#include "platform/render/gl_window.h"
#include "platform/render/canvas/canvas_demo.h"
#include "support/gl_display.h"

using namespace engine;

namespace {

struct HudScene {
  HudScene() {
    log::SetConsole(false);
    EngineConfig config;
    config.screenWidth = 1280;
    config.screenHeight = 720;
    engine = std::make_unique<Engine>(config);
    engine->SetInputSource(std::make_unique<ScriptedInput>());
    hud = canvasdemo::BuildDemoHud(*engine);
    engine->Frame();
  }
  // Moves every bar a little, as a battle does each frame, so text and fills are laid out afresh.
  void Animate(int frame) {
    for (std::size_t i = 0; i < hud.fills.size(); ++i)
      hud.fills[i]->fillAmount = 0.5f + 0.4f * std::sin(static_cast<float>(frame + static_cast<int>(i)) * 0.1f);
  }
  std::unique_ptr<Engine> engine;
  canvasdemo::DemoHud hud;
};

void BM_CanvasBuild(benchmark::State& state) {
  HudScene scene;
  canvas::SpriteAtlas sprites;
  canvas::GlyphAtlas glyphs;
  canvas::CanvasBuilder builder(sprites, glyphs);
  canvas::CanvasMesh mesh;
  builder.Build(*scene.engine, 1280, 720, mesh);  // fills the atlases
  int frame = 0;
  const uint64_t before = benchsupport::Allocations();
  for (auto _ : state) {
    scene.Animate(frame++);
    builder.Build(*scene.engine, 1280, 720, mesh);
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
  state.counters["vertices"] = static_cast<double>(mesh.vertices.size());
  state.counters["commands"] = static_cast<double>(mesh.commands.size());
  state.counters["allocs/frame"] =
      static_cast<double>(benchsupport::Allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CanvasBuild)->Unit(benchmark::kMicrosecond);

struct GlScene {
  bool Open(benchmark::State& state) {
    std::string error;
    if (!testsupport::EnsureTestDisplay(error)) {
      state.SkipWithError(("no display: " + error).c_str());
      return false;
    }
    GlWindowOptions o;
    o.visible = false;
    window = GlWindow::Create(o, error);
    if (!window) {
      state.SkipWithError(error.c_str());
      return false;
    }
    return true;
  }
  void Frame(canvas::CanvasPass& pass) {
    glViewport(0, 0, 1280, 720);
    glClear(GL_COLOR_BUFFER_BIT);
    pass.Draw(1280, 720);
    glFinish();
  }
  std::unique_ptr<GlWindow> window;
};

void BM_CanvasDraw(benchmark::State& state) {
  GlScene gl;
  if (!gl.Open(state)) return;
  HudScene scene;
  std::string error;
  auto pass = canvas::CanvasPass::Create(*scene.engine, error);
  if (!pass) return state.SkipWithError(error.c_str());
  gl.Frame(*pass);
  int frame = 0;
  for (auto _ : state) {
    scene.Animate(frame++);
    gl.Frame(*pass);
  }
}
BENCHMARK(BM_CanvasDraw)->Unit(benchmark::kMillisecond);

void BM_CanvasFirstFrame(benchmark::State& state) {
  GlScene gl;
  if (!gl.Open(state)) return;
  HudScene scene;
  for (auto _ : state) {
    std::string error;
    auto pass = canvas::CanvasPass::Create(*scene.engine, error);
    if (!pass) return state.SkipWithError(error.c_str());
    gl.Frame(*pass);
  }
}
BENCHMARK(BM_CanvasFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
