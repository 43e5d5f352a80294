/*
 * Finds the pixel size of a picture; for bitmaps it reads only the header and decodes no pixels.
 * ReadSpriteFile sends ".svg" files to librsvg and tries the PNG, JPEG and BMP readers in turn on
 * any other file, so bitmaps are told apart by content and not by extension. Each reader gives a
 * size or nothing, and sizes must pass the same range check. LoadSprite hands its path to the
 * current engine's RenderWorld.
 */
#include "platform/render/sprite.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>

#include <librsvg/rsvg.h>

#include "platform/core/engine.h"
#include "platform/render/render_world.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
uint32_t Be16(const unsigned char* p) { return (uint32_t(p[0]) << 8) | p[1]; }
uint32_t Be32(const unsigned char* p) { return (Be16(p) << 16) | Be16(p + 2); }
// The bytes are widened to unsigned before the shift, because moving a byte of 0x80 or more into
// the top of a signed int could overflow.
int32_t Le32(const unsigned char* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

// Pictures larger than this are surely a corrupt header.
constexpr uint32_t kMaxSide = 1u << 15;

// Takes 64-bit values so that an unsigned 32-bit size above INT_MAX stays positive and fails the
// upper limit. A side of 32768 passes, 32769 does not.
bool Plausible(int64_t w, int64_t h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide; }

std::optional<std::pair<int, int>> PngSize(std::ifstream& in) {
  // 8 signature bytes, 4 of chunk length, 4 of chunk type, then width at 16 and height at 20, both
  // big-endian: 00 00 01 00 is 256.
  std::array<unsigned char, 24> h{};
  if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) return std::nullopt;
  static constexpr unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!std::equal(std::begin(kSig), std::end(kSig), h.begin())) return std::nullopt;
  if (std::string_view(reinterpret_cast<const char*>(h.data()) + 12, 4) != "IHDR") return std::nullopt;
  uint32_t w = Be32(h.data() + 16), ht = Be32(h.data() + 20);
  if (!Plausible(w, ht)) return std::nullopt;
  return std::pair{int(w), int(ht)};
}

std::optional<std::pair<int, int>> BmpSize(std::ifstream& in) {
  std::array<unsigned char, 26> h{};
  if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) return std::nullopt;
  if (h[0] != 'B' || h[1] != 'M') return std::nullopt;
  // Held in 64 bits because negating the lowest 32-bit value would overflow an int.
  int64_t w = Le32(h.data() + 18), ht = Le32(h.data() + 22);
  if (ht < 0) ht = -ht;  // top-down rows
  if (!Plausible(w, ht)) return std::nullopt;
  return std::pair{int(w), int(ht)};
}

std::optional<std::pair<int, int>> JpegSize(std::ifstream& in) {
  unsigned char b[2];
  if (!in.read(reinterpret_cast<char*>(b), 2) || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
  // Walk the segments to the first frame header; each names its own length.
  for (int guard = 0; guard < 4096; ++guard) {
    if (!in.read(reinterpret_cast<char*>(b), 2) || b[0] != 0xFF) return std::nullopt;
    unsigned char marker = b[1];
    // Steps back one byte so the second 0xFF can open the next pair: FF FF C0 is read as FF FF,
    // then FF C0.
    if (marker == 0xFF) { in.seekg(-1, std::ios::cur); continue; }  // fill byte
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;      // end, or scan before any frame
    unsigned char len[2];
    if (!in.read(reinterpret_cast<char*>(len), 2)) return std::nullopt;
    uint32_t n = Be16(len);
    if (n < 2) return std::nullopt;
    // C4, C8 and CC lie inside the frame range but are not frame headers, so they are skipped like
    // other segments.
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      unsigned char f[5];
      // The 2 length bytes plus the 5 read here make 7. The first of the five is the sample
      // precision; height comes before width.
      if (n < 7 || !in.read(reinterpret_cast<char*>(f), 5)) return std::nullopt;
      uint32_t ht = Be16(f + 1), w = Be16(f + 3);
      if (!Plausible(w, ht)) return std::nullopt;
      return std::pair{int(w), int(ht)};
    }
    // The length counts its own two bytes, already read: a segment of length 16 has 14 left to
    // skip.
    in.seekg(n - 2, std::ios::cur);
  }
  return std::nullopt;
}

// An SVG file's size in pixels: its width and height, else its view box.
std::optional<std::pair<int, int>> SvgSize(const fs::path& file) {
  RsvgHandle* handle = rsvg_handle_new_from_file(file.c_str(), nullptr);
  if (!handle) return std::nullopt;
  gdouble w = 0, h = 0;
  // Fails when width and height cannot be turned into pixels, as with percentages.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
    gboolean hasViewBox = FALSE;
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, nullptr, nullptr, nullptr, nullptr, &hasViewBox, &viewBox);
    if (hasViewBox) w = viewBox.width, h = viewBox.height;
  }
  g_object_unref(handle);
  // Clamped before the cast, since converting an out-of-range double to an integer is undefined.
  // Rounding up keeps part pixels: 12.3 gives 13.
  const auto iw = static_cast<int64_t>(std::ceil(std::clamp(w, 0.0, 1e6))), ih = static_cast<int64_t>(std::ceil(std::clamp(h, 0.0, 1e6)));
  if (!Plausible(iw, ih)) return std::nullopt;
  return std::pair{int(iw), int(ih)};
}
}  // namespace

// Fills in only the file and size; `name` stays empty for the caller to set.
std::optional<Sprite> ReadSpriteFile(const fs::path& file) {
  std::string ext = file.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".svg") {
    auto size = SvgSize(file);
    if (!size) return std::nullopt;
    Sprite s;
    s.file = file;
    s.width = size->first;
    s.height = size->second;
    return s;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  using Reader = std::optional<std::pair<int, int>> (*)(std::ifstream&);
  for (Reader read : {Reader(PngSize), Reader(JpegSize), Reader(BmpSize)}) {
    // A reader that hit the end of a short file leaves the fail bit set, and seekg would then do
    // nothing.
    in.clear();
    in.seekg(0);
    if (auto size = read(in)) {
      Sprite s;
      s.file = file;
      s.width = size->first;
      s.height = size->second;
      return s;
    }
  }
  return std::nullopt;
}

std::shared_ptr<const Sprite> LoadSprite(std::string_view path) {
  return RenderWorld::Of(Engine::Current()).LoadSprite(path);
}

}  // namespace engine
