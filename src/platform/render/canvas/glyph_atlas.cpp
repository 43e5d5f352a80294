/*
 * Renders font glyphs with FreeType on first request and keeps them in shared coverage pages. Get
 * resolves the Font to an opened face through FaceOf, looks up the packed key, and only on a miss
 * sets the size, loads, emboldens and renders the outline, and places the bitmap in a page. Faces
 * and glyphs stay cached until the atlas is destroyed, so returned pointers remain valid until
 * then.
 */
#include "platform/render/canvas/glyph_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>

#include "platform/core/log.h"
#include "platform/ui/font.h"

namespace engine::canvas {

namespace {

constexpr int kPad = 1;
constexpr std::size_t kMaxPages = 16;  // 16 MiB at 1024 a side

// Face number (20 bits), glyph index (32), size (9), bold (1): one word per cached glyph.
uint64_t Key(uint32_t face, uint32_t glyph, int size, bool bold) {
  // Size takes bits 1 to 9, enough for kMaxPixelSize (256). Glyph 5 of face 1 at size 16 in bold
  // gives 1<<42 | 5120 | 32 | 1.
  return (static_cast<uint64_t>(face) << 42) | (static_cast<uint64_t>(glyph) << 10) |
         (static_cast<uint64_t>(size) << 1) | (bold ? 1u : 0u);
}

}  // namespace

GlyphAtlas::GlyphAtlas(int pageSize) : page_size_(std::max(64, pageSize)) { pages_.emplace_back(page_size_, 1); }

GlyphAtlas::~GlyphAtlas() {
  // Faces go before the library, since FT_Done_FreeType also frees the faces it still owns.
  for (auto& [key, f] : faces_)
    if (f.face) FT_Done_Face(static_cast<FT_Face>(f.face));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

GlyphAtlas::Face* GlyphAtlas::FaceOf(const Font& font) {
  auto k = face_keys_.find(&font);
  if (k == face_keys_.end()) k = face_keys_.emplace(&font, font.file() + "#" + std::to_string(font.faceIndex())).first;
  auto it = faces_.find(k->second);
  // A face that failed to open is stored with a null pointer, so the file is not tried again and
  // the error is logged once.
  if (it != faces_.end()) return it->second.face ? &it->second : nullptr;
  Face f;
  // Taken before the insertion, so the numbers run 0, 1, 2 and stay unique as long as no face is
  // erased.
  f.id = static_cast<uint32_t>(faces_.size());
  if (!library_ && !library_failed_) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) == 0) {
      library_ = lib;
    } else {
      library_failed_ = true;
      log::Error("Canvas: FreeType could not start; texts are not drawn");
    }
  }
  if (library_) {
    FT_Face face = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(library_), font.file().c_str(), font.faceIndex(), &face) == 0) f.face = face;
    else log::Error("Canvas: cannot open the font " + font.file() + "; its texts are not drawn");
  }
  auto& stored = faces_.emplace(k->second, f).first->second;
  return stored.face ? &stored : nullptr;
}

const GlyphAtlas::Glyph* GlyphAtlas::Get(const Font& font, uint32_t glyphIndex, int pixelSize, bool bold) {
  if (!font.hasFace()) return nullptr;
  const int size = std::clamp(pixelSize, 1, kMaxPixelSize);
  Face* face = FaceOf(font);
  if (!face) return nullptr;
  const uint64_t key = Key(face->id, glyphIndex, size, bold);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;

  auto ft = static_cast<FT_Face>(face->face);
  // An FT_Face holds one current size, shared by all Fonts with the same file and face index, so
  // it is set again only when it differs.
  if (face->size != size) {
    if (FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(size)) != 0) return nullptr;
    face->size = size;
  }
  Glyph g;
  g.pixelSize = size;
  bool ok = FT_Load_Glyph(ft, glyphIndex, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) == 0;
  if (ok && bold && ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
    FT_Outline_Embolden(&ft->glyph->outline, std::max<FT_Pos>(1, size * 64 / 28));
  ok = ok && FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) == 0;
  if (!ok) {
    if (!face->warned) log::Warning("Canvas: glyph " + std::to_string(glyphIndex) + " of " + font.file() + " cannot be rendered");
    face->warned = true;
    return nullptr;
  }
  const FT_Bitmap& bm = ft->glyph->bitmap;
  g.left = ft->glyph->bitmap_left;
  g.top = ft->glyph->bitmap_top;
  g.width = static_cast<int>(bm.width);
  g.height = static_cast<int>(bm.rows);
  // A glyph without ink skips placement but is still cached below, so a space is loaded once.
  if (g.width > 0 && g.height > 0) {
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.pitch <= 0 ||
        !PlaceInPages(pages_, kMaxPages, kPad, g.width, g.height, bm.buffer, bm.pitch, g.region)) {
      if (!face->warned) log::Warning("Canvas: the glyph atlas is full; some glyphs of " + font.file() + " are not drawn");
      face->warned = true;
      return nullptr;
    }
  }
  return &glyphs_.emplace(key, g).first->second;
}

}  // namespace engine::canvas
