// The CPU half of the canvas pass: turns the engine's interface widgets (ui/) into one vertex and index
// list with draw commands, ready for the GL half (canvas_pass.h) to upload as is.
//
// Every enabled Graphic of every active canvas is drawn in UiSystem::DrawList() order (later siblings
// and children on top), in colour x tint (Graphic::drawColor, which carries a button's state). Images
// draw their sprite simple, sliced, tiled or filled; a Filled image shows fill() of itself by its fill
// method and origin, and a horizontal or vertical fill of a sprite with slice borders draws the filled
// part sliced, so a bar keeps its rounded ends at every fill. A Text draws the glyphs its own layout placed, each in its glyph colour x the
// widget's colour; the text of a TextField being typed into blinks a caret after its last character
// (half a second on, half off, in real time). Rotation and scale of the widgets' objects apply to everything.
//
// Positions are viewport pixels, origin at the lower left; an engine screen of another size than the
// viewport is stretched onto it. Consecutive triangles share a draw command while they use the same
// sprite page and glyph page, so a whole HUD is usually one command.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/canvas/glyph_atlas.h"
#include "platform/render/canvas/svg_sprites.h"

namespace engine {
class Graphic;
class Image;
class Text;
}  // namespace engine

namespace engine::canvas {

struct CanvasVertex {
  Vec2 position;  // viewport pixels
  Vec2 uv;        // in the sprite page, or in the glyph page when `glyph` is 1
  Color color;    // straight alpha; the shader premultiplies
  float glyph = 0;
};

struct CanvasCommand {
  int spritePage = 0;
  int glyphPage = 0;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

// The vertices one graphic made, for looking at a single widget.
struct CanvasSpan {
  const Graphic* graphic = nullptr;
  uint32_t firstVertex = 0;
  uint32_t vertexCount = 0;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

struct CanvasMesh {
  int viewportWidth = 0, viewportHeight = 0;
  std::vector<CanvasVertex> vertices;
  std::vector<uint32_t> indices;  // triangles
  std::vector<CanvasCommand> commands;
  std::vector<CanvasSpan> spans;  // in draw order

  void Clear();
  // The span of `g`; null when it drew nothing.
  const CanvasSpan* SpanOf(const Graphic* g) const;
};

class CanvasBuilder {
 public:
  CanvasBuilder(SpriteAtlas& sprites, GlyphAtlas& glyphs) : sprites_(sprites), glyphs_(glyphs) {}

  // This frame's mesh of every canvas of `engine`, for a viewport of w x h pixels.
  void Build(Engine& engine, int viewportW, int viewportH, CanvasMesh& out);
  // The mesh of the given graphics, back to front.
  void Build(Engine& engine, const std::vector<Graphic*>& graphics, int viewportW, int viewportH, CanvasMesh& out);

 private:
  struct Target;
  void AddImage(Image& img, Target& t);
  void AddText(Text& text, Target& t);
  void AddCaret(Text& text, Target& t);

  SpriteAtlas& sprites_;
  GlyphAtlas& glyphs_;
};

}  // namespace engine::canvas
