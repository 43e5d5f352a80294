// Drawing a busy battle frame at 1280 x 720 on Mesa's software renderer (llvmpipe) held to two cores,
// under the Xvfb the tests use: the longest route with every enemy in view, 100 projectiles in flight,
// explosions and burning tanks, and the battle's HUD over it through the real interface canvas. The 3D
// passes and the interface are timed apart, each to glFinish.
//
// Goal: the whole frame under 25 ms, both from the battle camera and from a camera that sees every enemy.
// The busy battle is built once and shared by both cases (building it compiles the shaders' variants,
// which takes llvmpipe seconds); each case only places the camera.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <sched.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "battle/LevelManager.h"
#include "effects/EffectManager.h"
#include "enemies/Enemy.h"
#include "enemies/EnemiesManager.h"
#include "longest_route.h"
#include "platform/core/content.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/render/camera.h"
#include "platform/render/canvas/canvas_pass.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/gl_window.h"
#include "platform/render/particles.h"
#include "scenes/BattleRunner.h"
#include "support/gl_display.h"
#include "tanks/PlayerTank.h"
#include "tanks/Tank.h"
#include "weapons/MachineBullet.h"
#include "weapons/WeaponsPool.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kProjectiles = 100;
constexpr int kExplosions = 6;

// Two cores for the whole process, llvmpipe's rasteriser threads included.
void HoldToTwoCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  cpu_set_t mine;
  if (sched_getaffinity(0, sizeof mine, &mine) == 0) {
    int taken = 0;
    for (int c = 0; c < CPU_SETSIZE && taken < 2; ++c)
      if (CPU_ISSET(c, &mine)) {
        CPU_SET(c, &set);
        ++taken;
      }
    sched_setaffinity(0, sizeof set, &set);
  }
  setenv("LP_NUM_THREADS", "2", 1);
}

struct Busy {
  std::unique_ptr<engine::GlWindow> window;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::GlRenderer> renderer;
  std::unique_ptr<engine::canvas::CanvasPass> canvas;
  std::unique_ptr<ironrace::BattleRunner> runner;
  int enemies = 0;
  // Where the battle's own camera stands, and one above the route that sees every enemy.
  engine::Vec3 battlePosition{0}, overviewPosition{0};
  engine::Quat battleRotation{1, 0, 0, 0}, overviewRotation{1, 0, 0, 0};
  float battleFar = 1000, overviewFar = 1000;
  // The scene's fog, and the overview's: thinned by how much farther away it stands than the battle
  // camera, so that its enemies show on the picture instead of fog only (the per-pixel work is the same).
  float battleFog = 0, overviewFog = 0;
  std::string error;
  double warmupMs = 0;

  ~Busy() {
    // The battle before the GL objects, and those before the window's context.
    runner.reset();
    canvas.reset();
    renderer.reset();
    engine.reset();
    window.reset();
  }
};

// A battle on the longest route a few seconds in, made busy: shots fly, guns explode, both tanks burn.
bool MakeBusy(Busy& b, std::string& error) {
  if (!testsupport::EnsureTestDisplay(error)) return false;
  engine::GlWindowOptions wo;
  wo.visible = false;
  wo.width = kWidth;
  wo.height = kHeight;
  b.window = engine::GlWindow::Create(wo, error);
  if (!b.window) return false;
  engine::EngineConfig config;
  config.seed = 5;
  config.screenWidth = kWidth;
  config.screenHeight = kHeight;
  b.engine = std::make_unique<engine::Engine>(config);
  b.renderer = engine::GlRenderer::Create(*b.engine, error);
  if (!b.renderer) return false;
  b.canvas = engine::canvas::CanvasPass::Create(*b.engine, error);
  if (!b.canvas) return false;
  b.renderer->SetCanvasDrawer(b.canvas.get());
  auto content = ironrace::LoadBattleContent(engine::ContentDirectory(), error);
  if (!content) return false;
  ironrace::BattleRunOptions o;
  o.route = benchsupport::LongestRoute(*content);
  o.seed = 5;
  b.runner = std::make_unique<ironrace::BattleRunner>(*b.engine, o);
  if (!b.runner->Start(error)) return false;
  for (int i = 0; i < 60 * 8; ++i) b.runner->Step();

  auto* level = ironrace::LevelManager::Instance();
  auto* manager = level ? level->enemiesManager : nullptr;
  if (!manager || manager->enemies.empty()) {
    error = "the battle has no enemies";
    return false;
  }
  engine::Bounds area{manager->enemies.front()->object().position(), manager->enemies.front()->object().position()};
  for (auto* e : manager->enemies) area.Encapsulate(e->object().position());
  b.enemies = static_cast<int>(manager->enemies.size());

  // Explosions at the first guns, and both tanks on fire.
  auto* fx = ironrace::EffectManager::Instance();
  for (int i = 0; i < kExplosions && fx && i < static_cast<int>(fx->GunExplodeEffect.size()); ++i) {
    auto* e = manager->enemies[static_cast<std::size_t>(i) % manager->enemies.size()];
    fx->GunExplodeEffect[static_cast<std::size_t>(i)]->object().SetPosition(e->object().position() + engine::Vec3(0, 1, 0));
    fx->GunExplodeEffect[static_cast<std::size_t>(i)]->Play();
  }
  for (ironrace::Tank* t : {static_cast<ironrace::Tank*>(level->PlayerTank), level->OtherTank})
    if (t)
      for (auto* f : t->FireParticles) f->Play();
  for (int i = 0; i < 12; ++i) b.runner->Step();

  // 100 projectiles in the air over the enemies, from the pools.
  auto* pool = ironrace::WeaponsPool::Instance();
  std::vector<engine::SceneObject*> shots;
  for (auto* s : pool->tanksBullets) shots.push_back(&s->object());
  for (auto* s : pool->enemiesBullets) shots.push_back(&s->object());
  for (int i = 0; i < kProjectiles && i < static_cast<int>(shots.size()); ++i) {
    auto* e = manager->enemies[static_cast<std::size_t>(i) % manager->enemies.size()];
    shots[static_cast<std::size_t>(i)]->SetActive(true);
    shots[static_cast<std::size_t>(i)]->SetPosition(e->object().position() +
                                                    engine::Vec3(float(i % 7) - 3, 1.5f + float(i % 3), float(i % 5) - 2));
  }

  engine::Camera* cam = engine::Camera::main();
  if (!cam) {
    error = "the battle has no camera";
    return false;
  }
  b.battlePosition = cam->object().position();
  b.battleRotation = cam->object().rotation();
  b.battleFar = cam->farClipPlane;

  // The overview: steeply above the route's middle, backed off until every enemy is in its view.
  const engine::Vec3 centre = area.center();
  const engine::Quat look = engine::math::Euler(70, 0, 0);
  auto seen = [&] {
    int n = 0;
    for (auto* e : manager->enemies)
      if (cam->IsVisible(engine::Bounds::FromCenterSize(e->object().position() + engine::Vec3(0, 1, 0), engine::Vec3(2)))) ++n;
    return n;
  };
  float distance = 50;
  for (int i = 0; i < 40; ++i, distance *= 1.15f) {
    cam->farClipPlane = distance * 3;
    cam->object().SetPositionAndRotation(centre - engine::math::Forward(look) * distance, look);
    if (seen() == b.enemies) break;
  }
  if (seen() != b.enemies) {
    error = "only " + std::to_string(seen()) + " of " + std::to_string(b.enemies) + " enemies in view";
    return false;
  }
  b.overviewPosition = cam->object().position();
  b.overviewRotation = cam->object().rotation();
  b.overviewFar = cam->farClipPlane;
  b.battleFog = b.renderer->look().fogDensity;
  constexpr float kBattleDistance = 30;  // about how far the battle camera stands from its tank
  b.overviewFog = b.battleFog * std::min(1.0f, kBattleDistance / distance);
  return true;
}

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

void PlaceCamera(const Busy& b, bool overview) {
  engine::Camera* cam = engine::Camera::main();
  cam->farClipPlane = overview ? b.overviewFar : b.battleFar;
  b.renderer->look().fogDensity = overview ? b.overviewFog : b.battleFog;
  cam->object().SetPositionAndRotation(overview ? b.overviewPosition : b.battlePosition,
                                       overview ? b.overviewRotation : b.battleRotation);
}

std::filesystem::path DataDir() {
  return std::filesystem::temp_directory_path() / ("ironrace-bench-render-" + std::to_string(getpid()));
}

// --pictures=DIR: each case also writes its last frame to DIR/<case>.png, to look at what was timed.
std::filesystem::path& PicturesDir() {
  static std::filesystem::path dir;
  return dir;
}

std::unique_ptr<Busy>& Shared() {
  static std::unique_ptr<Busy> busy;
  return busy;
}

// The busy battle, built on first use; null with the reason in `error` when it cannot be.
Busy* SharedBusy(std::string& error) {
  auto& busy = Shared();
  if (!busy) {
    engine::log::SetConsole(false);
    engine::Settings::SetShared(DataDir() / "settings.json");
    HoldToTwoCores();
    busy = std::make_unique<Busy>();
    if (!MakeBusy(*busy, busy->error)) {
      busy->runner.reset();
      busy->canvas.reset();
      busy->renderer.reset();
    } else {
      // Warm up: the first frames compile the shaders' variants for this state.
      using Clock = std::chrono::steady_clock;
      const auto w0 = Clock::now();
      for (bool overview : {false, true}) {
        PlaceCamera(*busy, overview);
        for (int i = 0; i < 3; ++i) {
          busy->renderer->DrawScene(kWidth, kHeight);
          busy->renderer->DrawCanvas(kWidth, kHeight);
          glFinish();
        }
      }
      busy->warmupMs = std::chrono::duration<double, std::milli>(Clock::now() - w0).count();
    }
  }
  error = busy->error;
  return busy->renderer ? busy.get() : nullptr;
}

void DrawFrames(benchmark::State& state, bool overview) {
  std::string error;
  Busy* busy = SharedBusy(error);
  if (!busy) {
    state.SkipWithError(error.c_str());
    return;
  }
  Busy& b = *busy;
  PlaceCamera(b, overview);
  using Clock = std::chrono::steady_clock;
  double sceneMs = 0, canvasMs = 0;
  int64_t n = 0;
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state) {
    const auto t0 = Clock::now();
    b.renderer->DrawScene(kWidth, kHeight);
    glFinish();
    const auto t1 = Clock::now();
    b.renderer->DrawCanvas(kWidth, kHeight);
    glFinish();
    const auto t2 = Clock::now();
    b.window->Swap();
    sceneMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    canvasMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    ++n;
  }
  const double cpuMs = ProcessCpuMs() - cpu0;
  if (!PicturesDir().empty()) {
    std::string why;
    const auto file = PicturesDir() / (std::string(overview ? "every_enemy" : "battle_camera") + ".png");
    b.renderer->DrawScene(kWidth, kHeight);
    b.renderer->DrawCanvas(kWidth, kHeight);
    if (!b.window->WritePng(file.string(), why)) state.SkipWithError(why.c_str());
  }
  const auto& s = b.renderer->stats();
  const auto& ui = b.canvas->lastMesh();
  state.counters["warmup_ms"] = b.warmupMs;
  state.counters["scene_ms"] = n ? sceneMs / static_cast<double>(n) : 0;
  state.counters["interface_ms"] = n ? canvasMs / static_cast<double>(n) : 0;
  state.counters["frame_ms"] = n ? (sceneMs + canvasMs) / static_cast<double>(n) : 0;
  // The work of every thread, llvmpipe's rasterisers included: steadier than the wall clock on a busy machine.
  state.counters["all_threads_cpu_ms"] = n ? cpuMs / static_cast<double>(n) : 0;
  state.counters["enemies"] = b.enemies;
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["mesh_instances"] = s.meshInstances;
  state.counters["particles"] = s.particles;
  state.counters["ui_draws"] = static_cast<double>(ui.commands.size());
  state.counters["ui_triangles"] = static_cast<double>(ui.indices.size() / 3);
}

void BM_BusyFrameEveryEnemyInView(benchmark::State& state) { DrawFrames(state, true); }
void BM_BusyFrameBattleCamera(benchmark::State& state) { DrawFrames(state, false); }

}  // namespace

BENCHMARK(BM_BusyFrameEveryEnemyInView)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_BusyFrameBattleCamera)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

int main(int argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.rfind("--pictures=", 0) == 0) PicturesDir() = std::string(arg.substr(11));
    else argv[kept++] = argv[i];
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Shared().reset();
  std::error_code ec;
  std::filesystem::remove_all(DataDir(), ec);
  return 0;
}
