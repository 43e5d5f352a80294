// A headless engine with a 1920 x 1080 screen canvas, a temporary content directory for sprites, and a
// canvas builder with its atlases; helpers read back what one widget drew.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/render/canvas/canvas_batch.h"
#include "platform/ui/ui_fixture.h"

namespace canvastest {

using namespace engine;
using namespace engine::canvas;

class CanvasTest : public uitest::UiTest {
 protected:
  CanvasTest() {
    std::filesystem::create_directories(content_.path() / "sprites");
    SetContentDirectory(content_.path());
  }
  ~CanvasTest() override { SetContentDirectory({}); }

  // Writes content/sprites/<name>.svg.
  void WriteSvg(const std::string& name, const std::string& svg) {
    std::ofstream(content_.path() / "sprites" / (name + ".svg")) << svg;
  }
  // A w x h picture of one colour.
  static std::string SolidSvg(int w, int h, const std::string& fill) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(w) + "' height='" + std::to_string(h) +
           "'><rect width='100%' height='100%' fill='" + fill + "'/></svg>";
  }

  const CanvasMesh& Build(int viewportW = 1920, int viewportH = 1080) {
    builder_.Build(engine(), viewportW, viewportH, mesh_);
    return mesh_;
  }
  // The vertices `g` drew (empty when it drew nothing).
  std::vector<CanvasVertex> VerticesOf(const Graphic* g) const {
    const CanvasSpan* s = mesh_.SpanOf(g);
    if (!s) return {};
    return {mesh_.vertices.begin() + s->firstVertex, mesh_.vertices.begin() + s->firstVertex + s->vertexCount};
  }
  // Area of the triangles `g` drew, in viewport pixels, and their area-weighted centre.
  double AreaOf(const Graphic* g, Vec2* centre = nullptr) const {
    const CanvasSpan* s = mesh_.SpanOf(g);
    double area = 0, cx = 0, cy = 0;
    if (s) {
      for (uint32_t i = s->firstIndex; i < s->firstIndex + s->indexCount; i += 3) {
        const Vec2 a = mesh_.vertices[mesh_.indices[i]].position, b = mesh_.vertices[mesh_.indices[i + 1]].position,
                   c = mesh_.vertices[mesh_.indices[i + 2]].position;
        const double t = std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5;
        area += t;
        cx += t * (a.x + b.x + c.x) / 3;
        cy += t * (a.y + b.y + c.y) / 3;
      }
    }
    if (centre && area > 0) *centre = Vec2(static_cast<float>(cx / area), static_cast<float>(cy / area));
    return area;
  }
  // The pixel of a sprite page at texture coordinates (u, v).
  const uint8_t* SpritePixel(int page, float u, float v) const {
    const AtlasPage& p = sprites_.pages()[static_cast<std::size_t>(page)];
    const int x = std::clamp(static_cast<int>(u * p.size()), 0, p.size() - 1);
    const int y = std::clamp(static_cast<int>(v * p.size()), 0, p.size() - 1);
    return &p.pixels()[(static_cast<std::size_t>(y) * p.size() + x) * 4];
  }

  testsupport::TempDir content_;
  SpriteAtlas sprites_;
  GlyphAtlas glyphs_;
  CanvasBuilder builder_{sprites_, glyphs_};
  CanvasMesh mesh_;
};

}  // namespace canvastest
