/*
 * Opens an SDL window with its OpenGL context, collects window events as flags, and moves pictures
 * between the back buffer, memory and PNG files. Create runs in a fixed order: video driver, GL
 * attributes, window, context, version check, swap interval, event watch. From then on SDL calls
 * Watch for events as they enter its queue, and Watch sets flags in events_ that TakeEvents hands
 * over and clears. The GL calls here act on whichever context is current, so this window's context
 * must be current before reading pixels or swapping. The PNG functions at the end need neither a
 * window nor a context.
 */
#include "platform/render/gl_window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/core/log.h"

namespace engine {

namespace {
constexpr int kMaxSide = 16384;

// A variable that is set but empty counts as not set.
bool HasEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// A null driver leaves the choice to SDL. On success `error` is left untouched, so a caller may
// pass a string that already holds an earlier message.
bool StartDriver(const char* driver, std::string& error) {
  if (driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
  const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  // Only for this attempt: a later window must choose afresh.
  if (driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
  if (!ok) error = SDL_GetError();
  return ok;
}

// Starts SDL's video subsystem on a driver that can show the window: a visible window needs a display
// server; a hidden one falls back to the offscreen driver (EGL without a display) when there is none.
bool StartVideo(bool visible, std::string& error) {
  // An explicit SDL_VIDEODRIVER skips the display check below, because the chosen driver may need
  // neither of the two variables.
  const bool chosen = HasEnv("SDL_VIDEODRIVER");
  const bool server = HasEnv("DISPLAY") || HasEnv("WAYLAND_DISPLAY");
  if (!chosen && !server) {
    if (visible) {
      error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
      return false;
    }
    return StartDriver("offscreen", error);
  }
  if (StartDriver(nullptr, error)) {
    const char* d = SDL_GetCurrentVideoDriver();
    const std::string driver = d ? d : "";
    // SDL falls back to drivers that show nothing; a window nobody sees is no window to play in.
    if (!visible || (driver != "offscreen" && driver != "dummy")) return true;
    // The subsystem did start, and SDL counts starts, so this one is taken back before reporting
    // failure; Create makes no window after a false return and so nothing else would stop it.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "only the '" + driver + "' video driver started";
    return false;
  }
  if (visible) return false;
  // The second attempt writes to its own string so that the first reason survives. If both fail,
  // the message reads "<first reason>; offscreen: <second reason>".
  std::string second;
  if (StartDriver("offscreen", second)) return true;
  error += "; offscreen: " + second;
  return false;
}
}  // namespace

std::unique_ptr<GlWindow> GlWindow::Create(const GlWindowOptions& options, std::string& error) {
  if (!StartVideo(options.visible, error)) {
    error = "no display for a window (" + error + ")";
    return nullptr;
  }
  std::unique_ptr<GlWindow> w(new GlWindow());
  w->visible_ = options.visible;
  // SDL keeps GL attributes globally and reads them while creating the window and context, so they
  // are reset first and all set before SDL_CreateWindow.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  // Fullscreen is ignored for a hidden window, which matches SetFullscreen's refusal to switch
  // one.
  if (options.fullscreen && options.visible) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // The clamp turns a width of 0 into 1 and 20000 into 16384. These are window units; on a scaled
  // screen the drawable that Size reports can be larger.
  const int width = std::clamp(options.width, 1, kMaxSide), height = std::clamp(options.height, 1, kMaxSide);
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                flags);
  if (!w->window_) {
    error = std::string("the window cannot be opened (") + SDL_GetError() + ")";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  w->fullscreen_ = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    error = std::string("no OpenGL 3.3 core context (") + SDL_GetError() + ")";
    SDL_DestroyWindow(w->window_);
    w->window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // The version query, the swap interval and the renderer strings below all refer to the current
  // context, so this must come before them.
  SDL_GL_MakeCurrent(w->window_, w->context_);
  // epoxy packs the version as major times ten plus minor: 3.2 gives 32, which fails here and is
  // printed as "3.2" through the division and remainder.
  if (epoxy_gl_version() < 33) {
    error = "OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." + std::to_string(epoxy_gl_version() % 10) +
            " is below the 3.3 the game needs";
    return nullptr;  // the destructor releases the context and the window
  }
  // Tear-free swaps on a screen; a hidden window must never wait for a refresh it does not get.
  SDL_GL_SetSwapInterval(options.visible && options.vsync ? 1 : 0);
  // The watch keeps a raw pointer to the object, which stays valid because the object lives on the
  // heap and only the unique_ptr moves. Registering last means no event reaches a half-built
  // window.
  SDL_AddEventWatch(&GlWindow::Watch, w.get());
  log::Info("Window " + std::to_string(width) + "x" + std::to_string(height) + " on '" + w->driver() + "', " +
            w->glRenderer());
  return w;
}

GlWindow::~GlWindow() {
  // The watch goes first, so that events raised while the window is torn down do not reach an
  // object being destroyed. The context is deleted before the window it draws to.
  SDL_DelEventWatch(&GlWindow::Watch, this);
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Flags are only ever set here, so several events of one kind between two TakeEvents calls appear
// as one. The toggle flag is a request: nothing here switches the mode, the reader of the flags
// has to call SetFullscreen.
int GlWindow::Watch(void* self, SDL_Event* ev) {
  auto* w = static_cast<GlWindow*>(self);
  switch (ev->type) {
    case SDL_QUIT: w->events_.closeRequested = true; break;
    case SDL_WINDOWEVENT:
      // SDL reports the events of every window of the process to the watch; those of other windows
      // are skipped.
      if (ev->window.windowID != SDL_GetWindowID(w->window_)) break;
      switch (ev->window.event) {
        case SDL_WINDOWEVENT_CLOSE: w->events_.closeRequested = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: w->events_.focusLost = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: w->events_.focusGained = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: w->events_.resized = true; break;
        case SDL_WINDOWEVENT_MINIMIZED: w->events_.minimized = true; break;
        case SDL_WINDOWEVENT_RESTORED: w->events_.restored = true; break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
      // Holding the key sends repeated key-down events; without this check the request would be
      // raised again and again during one press.
      if (ev->key.repeat) break;
      if (ev->key.keysym.sym == SDLK_F11 ||
          (ev->key.keysym.sym == SDLK_RETURN && (ev->key.keysym.mod & KMOD_ALT)))
        w->events_.toggleFullscreen = true;
      break;
    default: break;
  }
  // SDL ignores the return value of an event watch, so this does not filter anything from the
  // queue.
  return 1;
}

WindowEvents GlWindow::TakeEvents() {
  WindowEvents out = events_;
  events_ = {};
  return out;
}

// The loop body is empty on purpose: polling makes SDL gather new events, and Watch sees them as
// they are queued, so TakeEvents still works although the events themselves are dropped.
void GlWindow::PumpEvents() {
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
  }
}

void GlWindow::MakeCurrent() { SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)); }

WindowSize GlWindow::Size() const {
  WindowSize s;
  SDL_GL_GetDrawableSize(window_, &s.width, &s.height);
  // Falls back to the window's own size when the drawable has no usable one.
  if (s.width <= 0 || s.height <= 0) SDL_GetWindowSize(window_, &s.width, &s.height);
  return s;
}

void GlWindow::Swap() { SDL_GL_SwapWindow(window_); }

void GlWindow::Resize(int width, int height) {
  SDL_SetWindowSize(window_, std::clamp(width, 1, kMaxSide), std::clamp(height, 1, kMaxSide));
}

void GlWindow::SetFullscreen(bool on) {
  if (!visible_ || on == fullscreen_) return;
  // The cached state changes only when SDL reports success, so after a failure fullscreen() still
  // tells the mode in effect and a later call tries again.
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
  else log::Warning(std::string("Fullscreen could not be switched: ") + SDL_GetError());
}

std::string GlWindow::driver() const {
  const char* d = SDL_GetCurrentVideoDriver();
  return d ? d : "";
}

std::string GlWindow::glRenderer() const {
  const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return std::string(r ? r : "?") + ", OpenGL " + (v ? v : "?");
}

// Needs this window's context to be current. Though const, it changes GL state: the read
// framebuffer stays bound to 0 and the pack alignment stays at 1.
std::vector<uint8_t> GlWindow::ReadPixels() const {
  const WindowSize s = Size();
  std::vector<uint8_t> rgba(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 4);
  if (rgba.empty()) return rgba;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // GL's rows run bottom-up; pictures run top-down.
  const std::size_t row = static_cast<std::size_t>(s.width) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows from the outside in. With a height of 5, rows 0 and 4 then 1 and 3 change places,
  // and row 2 stays where it is.
  for (int y = 0; y < s.height / 2; ++y) {
    uint8_t* a = rgba.data() + static_cast<std::size_t>(y) * row;
    uint8_t* b = rgba.data() + static_cast<std::size_t>(s.height - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  // The picture is opaque whatever the alpha channel collected while blending.
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return rgba;
}

bool GlWindow::WritePng(const std::string& path, std::string& error) const {
  // ReadPixels asks for the size again by itself; should the two answers differ, the length check
  // in WritePngFile reports an error.
  const WindowSize s = Size();
  return WritePngFile(path, s.width, s.height, ReadPixels(), error);
}

bool WritePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                  std::string& error) {
  // libpng is given no buffer length, so this check keeps it from reading past the vector: a 2x2
  // picture must hold exactly 16 bytes.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    error = path + ": no picture to write (" + std::to_string(width) + "x" + std::to_string(height) + ")";
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
    error = path + ": cannot be written (" + image.message + ")";
    return false;
  }
  return true;
}

// On failure width and height keep their old values, but rgba may already have been overwritten.
bool ReadPngFile(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = path + ": cannot be read as PNG (" + image.message + ")";
    return false;
  }
  // The format must be set between the two read steps: PNG_IMAGE_SIZE computes the buffer size
  // from it, and the second step converts the file's pixels to it.
  image.format = PNG_FORMAT_RGBA;
  rgba.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    error = path + ": cannot be read as PNG (" + image.message + ")";
    png_image_free(&image);
    return false;
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}

}  // namespace engine
