// The sprite atlas of the canvas: pictures of the engine's sprite records (render/sprite.h) rasterised
// into RGBA pages with premultiplied alpha.
//
// SVG files are rasterised at the size they are drawn at, rounded up to a power of two of their own
// size (from 1/16 to 4 times, at most 1024 pixels a side), so an icon stays sharp on any screen and is
// never shrunk more than twice by the GPU; PNG files keep their pixels. A placeholder record, a file that
// cannot be read and a page that is full all give the white texel, so the widget shows as a plain
// rectangle in its colour; the reason is logged once per file.
//
// Nine-slice borders come from sprites/slices.json under the content directory: an object mapping a
// sprite's file name without extension to [left, bottom, right, top] in the sprite's own pixels, or to
// {"border": [left, bottom, right, top], "repeat": "x"} for a picture whose middle column repeats along a
// longer rectangle instead of stretching ("y": its middle row up a taller one; "xy": both), so a
// pattern there (the dashes of a track) keeps its shape at any length.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/canvas/atlas_page.h"
#include "platform/render/sprite.h"

namespace engine::canvas {

// Premultiplied RGBA pixels, rows top-down.
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

// Rasterises an SVG file to `width` x `height` pixels (the drawing stretched to fill them); false with
// `error` set when the file cannot be read or drawn.
bool RasterizeSvg(const std::string& file, int width, int height, RgbaImage& out, std::string& error);

class SpriteAtlas {
 public:
  struct Entry {
    AtlasRegion region;
    Vec2 size{1, 1};          // the sprite's own size in pixels (interface units at scale 1)
    Vec4 border{0, 0, 0, 0};  // nine-slice borders: left, bottom, right, top, in the sprite's pixels
    bool repeatX = false, repeatY = false;  // the middle column (row) repeats instead of stretching
    bool placeholder = false;
  };

  explicit SpriteAtlas(int pageSize = 2048);

  // A white texel: plain rectangles, placeholders.
  const Entry& White() const { return white_; }
  // The picture of `sprite`, good for drawing at `pixelsPerUnit` screen pixels per sprite pixel.
  const Entry& Get(const Sprite& sprite, float pixelsPerUnit);

  const std::deque<AtlasPage>& pages() const { return pages_; }
  std::deque<AtlasPage>& pages() { return pages_; }

 private:
  const Entry& Failed(const std::string& key, const Sprite& sprite, const std::string& why);
  void LoadSlices();

  int page_size_;
  std::deque<AtlasPage> pages_;
  Entry white_;
  std::unordered_map<std::string, Entry> entries_;  // file + "@" + scale step
  struct Slice {
    Vec4 border{0, 0, 0, 0};
    bool repeatX = false, repeatY = false;
  };
  std::map<std::string, Slice, std::less<>> slices_;  // by file stem
  bool slices_loaded_ = false;
};

}  // namespace engine::canvas
