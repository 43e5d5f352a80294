#include "app/windowed.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/sdl_input.h"
#include "platform/render/canvas/canvas_pass.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/gl_window.h"

namespace ironrace {

namespace {
// A frame longer than this (a breakpoint, a dragged window) counts as this long, so the battle never
// jumps ahead by seconds at once.
constexpr float kMaxFrameSeconds = 0.1f;
}  // namespace

WindowedEnd RunWindowed(const WindowedOptions& options, std::string& error) {
  const bool screenshot = !options.screenshot.empty();
  engine::GlWindowOptions wo;
  wo.width = options.width;
  wo.height = options.height;
  wo.visible = !options.offscreen;
  wo.fullscreen = options.fullscreen;
  auto window = engine::GlWindow::Create(wo, error);
  if (!window) return WindowedEnd::NoDisplay;

  engine::EngineConfig config;
  config.seed = options.battle.seed;
  const engine::WindowSize size = window->Size();
  config.screenWidth = size.width;
  config.screenHeight = size.height;
  engine::Engine eng(config);
  auto renderer = engine::GlRenderer::Create(eng, error);
  if (!renderer) return WindowedEnd::Failed;
  auto canvas = engine::canvas::CanvasPass::Create(eng, error);
  if (!canvas) return WindowedEnd::Failed;
  renderer->SetCanvasDrawer(canvas.get());

  // A screenshot is a replay: scripted input and the fixed frame time, so frame N is always the same.
  engine::SdlInput* sdlInput = nullptr;
  BattleRunOptions battle = options.battle;
  battle.scriptedInput = screenshot;
  if (!screenshot) {
    auto input = std::make_unique<engine::SdlInput>(size.height);
    sdlInput = input.get();
    eng.SetInputSource(std::move(input));
    engine::AudioSystem::Of(eng).UseSdl();
  }
  BattleRunner runner(eng, battle);
  if (!runner.Start(error)) return WindowedEnd::Failed;

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  bool over = false;
  uint64_t frames = 0;
  while (true) {
    float dt = 0;
    if (!screenshot) {
      const auto now = Clock::now();
      dt = std::clamp(std::chrono::duration<float>(now - last).count(), 1e-4f, kMaxFrameSeconds);
      last = now;
    }
    // After the finish the scene runs on, so the person sees how it ended until the window closes.
    if (!over) over = !runner.Step(dt);
    else if (dt > 0) eng.Frame(dt);
    else eng.Frame();
    ++frames;
    if (!sdlInput) window->PumpEvents();

    const engine::WindowEvents ev = window->TakeEvents();
    if (ev.focusLost) eng.SetFocus(false);
    if (ev.focusGained) eng.SetFocus(true);
    if (ev.minimized) eng.SetPaused(true);
    if (ev.restored) eng.SetPaused(false);
    if (ev.toggleFullscreen) window->SetFullscreen(!window->fullscreen());
    if (ev.resized || ev.toggleFullscreen) {
      const engine::WindowSize s = window->Size();
      eng.SetScreenSize(s.width, s.height);
      if (sdlInput) sdlInput->SetScreenHeight(s.height);
    }

    if (screenshot && frames >= static_cast<uint64_t>(std::max(options.frames, 1))) {
      if (!window->WritePng(options.screenshot, error)) return WindowedEnd::Failed;
      engine::log::Info("Frame " + std::to_string(frames) + " written to " + options.screenshot);
      break;
    }
    window->Swap();
    if (ev.closeRequested || eng.quitRequested() || (sdlInput && sdlInput->quitRequested())) break;
    if (!screenshot && options.frames > 0 && frames >= static_cast<uint64_t>(options.frames)) break;
    // Without a synchronised swap, hold the engine's frame rate.
    if (!screenshot && eng.time().targetFrameRate > 0) {
      const auto due = last + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(1.0 / eng.time().targetFrameRate));
      if (Clock::now() < due) std::this_thread::sleep_until(due);
    }
  }
  std::printf("%s\n", runner.Outcome().ToJson(battle).c_str());
  return WindowedEnd::Done;
}

}  // namespace ironrace
