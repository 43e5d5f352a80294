// The glyph atlas of the canvas: glyphs of the interface fonts (ui/font.h) rendered by FreeType into
// one-channel coverage pages, once per font, glyph, pixel size and weight.
//
// Glyphs are drawn from the same font file the layout measured with, by glyph index, so whatever the
// layout placed (Latin, Arabic presentation forms, symbols) is drawn as measured. Bold text without a
// bold face is emboldened from the regular outline, keeping the advance the layout used. Sizes are
// clamped to 1..256 pixels; larger text is drawn scaled up from the 256-pixel glyphs.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

#include "platform/render/canvas/atlas_page.h"

namespace engine {
class Font;
}

namespace engine::canvas {

class GlyphAtlas {
 public:
  static constexpr int kMaxPixelSize = 256;

  struct Glyph {
    AtlasRegion region;
    int left = 0, top = 0;       // bitmap offset from the pen position, pixels (top: up from the baseline)
    int width = 0, height = 0;   // bitmap size, pixels; 0 for a glyph with no ink (a space)
    int pixelSize = 0;           // the size it was rendered at
  };

  explicit GlyphAtlas(int pageSize = 1024);
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // The glyph at `pixelSize` (clamped, see above); null when the font has no face or the glyph cannot
  // be rendered or stored (logged once per font).
  const Glyph* Get(const Font& font, uint32_t glyphIndex, int pixelSize, bool bold);

  const std::deque<AtlasPage>& pages() const { return pages_; }
  std::deque<AtlasPage>& pages() { return pages_; }

 private:
  struct Face {
    void* face = nullptr;  // FT_Face
    int size = 0;          // pixel size set last
    uint32_t id = 0;       // its number in the glyph keys
    bool warned = false;
  };
  Face* FaceOf(const Font& font);

  void* library_ = nullptr;  // FT_Library
  bool library_failed_ = false;
  int page_size_;
  std::deque<AtlasPage> pages_;
  std::unordered_map<std::string, Face> faces_;     // file + "#" + face index
  std::unordered_map<uint64_t, Glyph> glyphs_;      // see Key() in the source
  std::unordered_map<const Font*, std::string> face_keys_;
};

}  // namespace engine::canvas
