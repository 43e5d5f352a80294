// A window with an OpenGL 3.3 core context, on SDL2, with GL functions loaded by libepoxy.
//
// Visible or hidden: a hidden window is a real window that is never shown, so tests and screenshots draw
// exactly what a player would see. Without a display, a hidden window falls back to SDL's offscreen video
// driver (EGL, no display server) when it is there. One window per process: SDL's video subsystem is
// started by the first and stopped by the last.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace engine {

struct GlWindowOptions {
  std::string title = "Iron Race";
  int width = 1280;  // pixels; clamped to [1, 16384]
  int height = 720;
  bool visible = true;      // false: a hidden window for screenshots and tests
  bool fullscreen = false;  // desktop-sized, borderless
  bool resizable = true;
  bool vsync = true;        // swap on the display's refresh (visible windows only)
};

struct WindowSize {
  int width = 0;
  int height = 0;
};

// What happened to the window since the last TakeEvents.
struct WindowEvents {
  bool closeRequested = false;    // the close button, or the system asks the program to quit
  bool focusLost = false;
  bool focusGained = false;
  bool resized = false;
  bool minimized = false;         // hidden from view: the game is paused
  bool restored = false;          // shown again after being minimized
  bool toggleFullscreen = false;  // the fullscreen key (F11, or Alt+Return) was pressed
};

class GlWindow {
 public:
  // Null with `error` saying why (no display, no GL 3.3 core) when the window cannot be made.
  static std::unique_ptr<GlWindow> Create(const GlWindowOptions& options, std::string& error);
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  void MakeCurrent();
  // The drawable size in pixels (the window's size on screens without scaling).
  WindowSize Size() const;
  void Swap();
  // The back buffer as RGBA bytes, rows from the top of the picture down (call before Swap).
  std::vector<uint8_t> ReadPixels() const;
  // Writes the back buffer as a PNG file.
  bool WritePng(const std::string& path, std::string& error) const;

  void Resize(int width, int height);
  void SetFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  bool visible() const { return visible_; }
  // The SDL video driver in use ("x11", "wayland", "offscreen").
  std::string driver() const;
  // The GL renderer's name (e.g. "llvmpipe (LLVM 15.0.7, 256 bits)").
  std::string glRenderer() const;

  // Window events gathered while SDL's event queue was read (SdlInput::Poll reads it each frame).
  WindowEvents TakeEvents();
  // Reads and drops SDL's queued events, for a window whose input comes from elsewhere (a script).
  void PumpEvents();

  SDL_Window* sdl() const { return window_; }

 private:
  GlWindow() = default;
  static int Watch(void* self, SDL_Event* ev);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool fullscreen_ = false;
  bool visible_ = true;
  WindowEvents events_;
};

// Writes RGBA rows (top-down) as a PNG file; false with `error` naming the file when it cannot.
bool WritePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                  std::string& error);
// Reads a PNG file as RGBA rows (top-down); false with `error` when it is missing or not a PNG.
bool ReadPngFile(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba, std::string& error);

}  // namespace engine
