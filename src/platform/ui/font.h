// Fonts for interface texts: found by family name through fontconfig, measured with FreeType.
//
// Metrics are read unhinted in font units and scaled linearly to the pixel size, so a text measured at
// twice the size is exactly twice as wide; that keeps best-fit searches monotonic. A font and its glyph
// advances and kerning pairs are cached for the life of the process. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

class Font {
 public:
  static constexpr std::string_view kDefaultFamily = "DejaVu Sans";

  // The font fontconfig picks for `family` (its closest match when the family is not installed, with a
  // warning). Cached per family name. Never null: when no font file can be opened, a font without a face
  // whose glyphs measure half an em stands in, and the error is logged once.
  static std::shared_ptr<const Font> Find(std::string_view family);
  static std::shared_ptr<const Font> Default() { return Find(kDefaultFamily); }

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The family the face reports (may differ from the one asked for), and where it lives; a renderer opens
  // the same file to draw the glyphs.
  const std::string& family() const { return family_; }
  const std::string& file() const { return file_; }
  int faceIndex() const { return face_index_; }
  bool hasFace() const { return face_ != nullptr; }

  bool HasGlyph(char32_t cp) const;
  uint32_t GlyphIndex(char32_t cp) const;
  // Horizontal advance of `cp` at `size` pixels per em.
  float Advance(char32_t cp, float size) const;
  // Kerning adjustment between two neighbouring characters (negative pulls them together).
  float Kerning(char32_t left, char32_t right, float size) const;
  // Distance between two baselines, and the extents above and below the baseline (descender negative).
  float LineHeight(float size) const;
  float Ascender(float size) const;
  float Descender(float size) const;

 private:
  struct Glyph {
    uint32_t index = 0;
    int32_t advance = 0;  // font units
  };
  Font() = default;
  const Glyph& GlyphOf(char32_t cp) const;
  float Scale(float size) const { return size / static_cast<float>(units_per_em_); }

  friend struct FontRegistry;
  void* face_ = nullptr;  // FT_Face
  std::string family_;
  std::string file_;
  int face_index_ = 0;
  int units_per_em_ = 1000;
  int ascender_ = 800, descender_ = -200, height_ = 1200;  // font units
  bool has_kerning_ = false;
  mutable std::unordered_map<char32_t, Glyph> glyphs_;
  mutable std::unordered_map<uint64_t, int32_t> kerning_;  // by glyph index pair
};

}  // namespace engine
