// Drawing a busy battle frame at 1280 x 720 on Mesa's software renderer (llvmpipe) held to two cores,
// under the Xvfb the tests use: the longest route with every enemy in view, 100 projectiles in flight,
// explosions and burning tanks. The 3D passes and the interface are timed apart, each to glFinish.
//
// Goal: the whole frame under 25 ms. A second case draws what the battle camera itself sees.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <sched.h>

#include <chrono>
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
  std::unique_ptr<ironrace::BattleRunner> runner;
  int enemies = 0;
};

// A battle on the longest route a few seconds in, made busy: shots fly, guns explode, both tanks burn.
bool MakeBusy(Busy& b, bool overview, std::string& error) {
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

  if (overview) {
    // The camera steeply above the route's middle, backed off until every enemy is in its view.
    engine::Camera* cam = engine::Camera::main();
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
  }
  return true;
}

void DrawFrames(benchmark::State& state, bool overview) {
  engine::log::SetConsole(false);
  const auto dataDir = std::filesystem::temp_directory_path() / ("ironrace-bench-render-" + std::to_string(getpid()));
  engine::Settings::SetShared(dataDir / "settings.json");
  HoldToTwoCores();
  Busy b;
  std::string error;
  if (!MakeBusy(b, overview, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  // Warm up: the first frames compile the shaders' variants for this state (once per run).
  const auto w0 = Clock::now();
  for (int i = 0; i < 5; ++i) {
    b.renderer->DrawScene(kWidth, kHeight);
    b.renderer->DrawCanvas(kWidth, kHeight);
    glFinish();
  }
  state.counters["warmup_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - w0).count();
  double sceneMs = 0, canvasMs = 0;
  int64_t n = 0;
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
  const auto& s = b.renderer->stats();
  state.counters["scene_ms"] = n ? sceneMs / static_cast<double>(n) : 0;
  state.counters["interface_ms"] = n ? canvasMs / static_cast<double>(n) : 0;
  state.counters["frame_ms"] = n ? (sceneMs + canvasMs) / static_cast<double>(n) : 0;
  state.counters["enemies"] = b.enemies;
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["mesh_instances"] = s.meshInstances;
  state.counters["particles"] = s.particles;
  std::error_code ec;
  std::filesystem::remove_all(dataDir, ec);
}

void BM_BusyFrameEveryEnemyInView(benchmark::State& state) { DrawFrames(state, true); }
void BM_BusyFrameBattleCamera(benchmark::State& state) { DrawFrames(state, false); }

}  // namespace

BENCHMARK(BM_BusyFrameEveryEnemyInView)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_BusyFrameBattleCamera)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK_MAIN();
