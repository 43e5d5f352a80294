// A hidden GL window with the renderer on a test engine, and helpers to read the drawn picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/gl_renderer.h"
#include "platform/render/gl_window.h"
#include "support/gl_display.h"

namespace testsupport {

struct Rgb {
  float r, g, b;
};

// A picture read back from the window: RGBA rows, top row first, as a PNG shows it.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;

  // The pixel at (x, y) counted from the top-left corner, each channel 0 to 1.
  Rgb At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f};
  }
  // The share of the pixels within `radius` of (x, y) that pass `test`; 0 when none lies on the picture.
  template <class Test>
  float ShareNear(int x, int y, int radius, Test test) const {
    int hit = 0, all = 0;
    for (int py = y - radius; py <= y + radius; ++py)
      for (int px = x - radius; px <= x + radius; ++px) {
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        ++all;
        if (test(At(px, py))) ++hit;
      }
    return all ? static_cast<float>(hit) / static_cast<float>(all) : 0.0f;
  }
  template <class Test>
  int Count(Test test) const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (test(At(x, y))) ++n;
    return n;
  }
};

// A hidden window of `width` x `height` with a renderer drawing `engine` at that size.
class GlPictureRig {
 public:
  bool Open(engine::Engine& engine, int width, int height, std::string& error) {
    if (!EnsureTestDisplay(error)) return false;
    engine::GlWindowOptions o;
    o.visible = false;
    o.width = width;
    o.height = height;
    window_ = engine::GlWindow::Create(o, error);
    if (!window_) return false;
    engine.SetScreenSize(width, height);
    renderer_ = engine::GlRenderer::Create(engine, error);
    return renderer_ != nullptr;
  }
  // What the last frame drew.
  Picture Read() const {
    Picture p;
    p.width = window_->Size().width;
    p.height = window_->Size().height;
    p.rgba = window_->ReadPixels();
    return p;
  }
  void Save(const std::string& path) const {
    std::string error;
    window_->WritePng(path, error);
  }
  engine::GlRenderer& renderer() { return *renderer_; }
  engine::GlWindow& window() { return *window_; }
  // The renderer goes before the window: its GL objects need the context.
  void Close() {
    renderer_.reset();
    window_.reset();
  }
  ~GlPictureRig() { Close(); }

 private:
  std::unique_ptr<engine::GlWindow> window_;
  std::unique_ptr<engine::GlRenderer> renderer_;
};

// Colour families the tests tell apart.
inline bool Bluish(const Rgb& c) { return c.b > c.r + 0.15f && c.b > 0.35f; }
inline bool Reddish(const Rgb& c) { return c.r > c.g + 0.25f && c.r > c.b + 0.25f; }
inline bool Sandy(const Rgb& c) { return c.r > c.b + 0.12f && c.g > c.b + 0.05f; }

}  // namespace testsupport
