// The game in a window: a battle drawn by the GL renderer, played with mouse, touch and keyboard (or by
// the pilot), with sound; or one frame of it written as a PNG.
#pragma once

#include <string>

#include "scenes/BattleRunner.h"

namespace ironrace {

struct WindowedOptions {
  BattleRunOptions battle;
  std::string screenshot;  // a PNG file: write frame `frames` there and exit; empty: play until closed
  int frames = 0;          // frames to run (the screenshot's frame); 0: until the window closes
  bool offscreen = false;  // a hidden window, for screenshots without a screen
  bool fullscreen = false;
  int width = 1280;
  int height = 720;
};

enum class WindowedEnd { Done, Failed, NoDisplay };

// Runs the battle in a window. NoDisplay (with `error`) when no window can be opened; Failed with
// `error` when the battle or the drawing cannot start or the screenshot cannot be written.
WindowedEnd RunWindowed(const WindowedOptions& options, std::string& error);

}  // namespace ironrace
