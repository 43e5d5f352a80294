/*
 * Resolves a family name to a shared Font and measures characters with it. Font::Find takes the
 * registry lock, looks in the per-family cache, and on a miss lets fontconfig name a file and
 * FreeType open it. When either step fails, the shared faceless font is used instead. Measuring
 * goes through GlyphOf, which loads a glyph in font units on first use; the public measures then
 * scale those units to the requested size. The registry methods take no lock themselves, so they
 * rely on Find holding it.
 */
#include "platform/ui/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/core/log.h"

namespace engine {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

// Owns FreeType and every font opened. Never destroyed: fonts handed out may outlive any static
// destructor order, and the process ends with them anyway.
struct FontRegistry {
  std::mutex mu;
  FT_Library library = nullptr;
  bool libraryFailed = false;
  bool fcReady = false;
  std::unordered_map<std::string, std::shared_ptr<const Font>> byFamily;  // lower-case family asked
  std::unordered_map<std::string, std::shared_ptr<const Font>> byFile;    // file + "#" + index
  std::shared_ptr<const Font> faceless;

  static FontRegistry& Get() {
    static FontRegistry* r = new FontRegistry;
    return *r;
  }

  // Built on the first failure and shared by every family that cannot be opened. It keeps the
  // default metrics of the class, so layout still gets usable sizes.
  std::shared_ptr<const Font> Faceless() {
    if (!faceless) faceless = std::shared_ptr<const Font>(new Font());
    return faceless;
  }

  // The file and face index fontconfig matches for `family`, and the family it matched.
  bool Match(std::string_view family, std::string& file, int& index, std::string& matched) {
    // Starts fontconfig on the first request. A failed start leaves fcReady false, so the next
    // uncached family tries again.
    if (!fcReady) {
      if (!FcInit()) return false;
      fcReady = true;
      std::atexit(FcFini);  // hands fontconfig's caches back, so leak checkers see a clean exit
    }
    // The view need not end in a null character, which fontconfig's string call requires.
    std::string name(family);
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // Both substitutions must run before the match: the first applies the configured rules, the
    // second fills in the properties still unset.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* found = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!found) return false;
    // These pointers will refer to memory owned by the found pattern, so the strings are copied
    // out before it is destroyed.
    FcChar8* f = nullptr;
    FcChar8* fam = nullptr;
    bool ok = FcPatternGetString(found, FC_FILE, 0, &f) == FcResultMatch && f;
    if (ok) {
      file = reinterpret_cast<const char*>(f);
      // A pattern without an index means the first face of the file.
      if (FcPatternGetInteger(found, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
      if (FcPatternGetString(found, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
        matched = reinterpret_cast<const char*>(fam);
    }
    FcPatternDestroy(found);
    return ok;
  }

  // Families that resolve to the same file and index share one Font, and with it the glyph and
  // kerning caches. Faces of one collection stay apart: "a.ttc#0" and "a.ttc#1" are different
  // keys. Failures are not stored here; Find remembers them per family.
  std::shared_ptr<const Font> Open(const std::string& file, int index) {
    const std::string key = file + "#" + std::to_string(index);
    if (auto it = byFile.find(key); it != byFile.end()) return it->second;
    // A failed start is remembered, so FreeType is tried and the error logged only once.
    if (!library && !libraryFailed) {
      if (FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        libraryFailed = true;
        log::Error("Fonts: FreeType could not start");
      }
    }
    if (!library) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), index, &face) != 0 || !face) {
      log::Error("Fonts: cannot open " + file);
      return nullptr;
    }
    // From here the Font owns the face, and its destructor releases it.
    auto font = std::shared_ptr<Font>(new Font());
    font->face_ = face;
    font->file_ = file;
    font->face_index_ = index;
    font->family_ = face->family_name ? face->family_name : "";
    // A face without scalable outlines keeps the default metrics, so the divisor in Scale cannot
    // become zero.
    if (FT_IS_SCALABLE(face) && face->units_per_EM > 0) {
      font->units_per_em_ = face->units_per_EM;
      font->ascender_ = face->ascender;
      font->descender_ = face->descender;
      font->height_ = face->height;
    }
    font->has_kerning_ = FT_HAS_KERNING(face);
    byFile.emplace(key, font);
    return font;
  }
};

std::shared_ptr<const Font> Font::Find(std::string_view family) {
  if (family.empty()) family = kDefaultFamily;
  FontRegistry& r = FontRegistry::Get();
  std::lock_guard<std::mutex> lock(r.mu);
  const std::string key = Lower(family);
  if (auto it = r.byFamily.find(key); it != r.byFamily.end()) return it->second;

  std::shared_ptr<const Font> font;
  std::string file, matched;
  int index = 0;
  if (r.Match(family, file, index, matched)) {
    // Compared in lower case, so asking for "dejavu sans" and getting "DejaVu Sans" gives no
    // warning.
    if (Lower(matched) != key)
      log::Warning("Fonts: no family \"" + std::string(family) + "\", using \"" + matched + "\"");
    font = r.Open(file, index);
  } else {
    log::Error("Fonts: fontconfig found no font for \"" + std::string(family) + "\"");
  }
  if (!font) font = r.Faceless();
  r.byFamily.emplace(key, font);
  return font;
}

Font::~Font() {
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

// Loads and caches one character. FreeType gives index 0 for a character the face lacks, and the
// advance is then that of the missing-glyph shape. A failed load is cached with advance 0.
const Font::Glyph& Font::GlyphOf(char32_t cp) const {
  auto it = glyphs_.find(cp);
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  if (face_) {
    auto face = static_cast<FT_Face>(face_);
    g.index = FT_Get_Char_Index(face, cp);
    if (FT_Load_Glyph(face, g.index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
      g.advance = static_cast<int32_t>(face->glyph->advance.x);
  } else {
    // Half an em: 500 of the default 1000 units, which is 10 pixels at size 20.
    g.advance = units_per_em_ / 2;
  }
  // References to unordered_map elements survive rehashing, so the returned glyph stays valid as
  // more are added.
  return glyphs_.emplace(cp, g).first->second;
}

bool Font::HasGlyph(char32_t cp) const { return face_ && GlyphOf(cp).index != 0; }
uint32_t Font::GlyphIndex(char32_t cp) const { return GlyphOf(cp).index; }

float Font::Advance(char32_t cp, float size) const { return static_cast<float>(GlyphOf(cp).advance) * Scale(size); }

float Font::Kerning(char32_t left, char32_t right, float size) const {
  if (!has_kerning_ || !face_) return 0;
  const uint32_t a = GlyphOf(left).index, b = GlyphOf(right).index;
  if (a == 0 || b == 0) return 0;
  // The left index fills the high 32 bits, so the pairs (36, 57) and (57, 36) get separate
  // entries.
  const uint64_t key = (static_cast<uint64_t>(a) << 32) | b;
  auto it = kerning_.find(key);
  if (it == kerning_.end()) {
    FT_Vector k{0, 0};
    // A failed lookup is cached as no adjustment.
    if (FT_Get_Kerning(static_cast<FT_Face>(face_), a, b, FT_KERNING_UNSCALED, &k) != 0) k.x = 0;
    it = kerning_.emplace(key, static_cast<int32_t>(k.x)).first;
  }
  return static_cast<float>(it->second) * Scale(size);
}

float Font::LineHeight(float size) const { return static_cast<float>(height_) * Scale(size); }
float Font::Ascender(float size) const { return static_cast<float>(ascender_) * Scale(size); }
float Font::Descender(float size) const { return static_cast<float>(descender_) * Scale(size); }

}  // namespace engine
