#include "platform/render/canvas/svg_sprites.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/content.h"
#include "platform/core/log.h"

namespace engine::canvas {

namespace {

constexpr int kPad = 2;          // transparent pixels around each picture, so neighbours never bleed in
constexpr int kMaxSide = 1024;   // largest rasterised side
constexpr int kMinStep = -4;     // 1/16 of the sprite's own size
constexpr int kMaxStep = 2;      // 4 times
constexpr std::size_t kMaxPages = 8;  // 128 MiB at 2048 a side: a bound for pictures of any data

// Copies a cairo ARGB32 surface (premultiplied, native-endian words) to premultiplied RGBA bytes.
void FromCairo(cairo_surface_t* s, RgbaImage& out) {
  // Cairo may hold pending drawing; without the flush the pixel memory could be read before it is
  // complete.
  cairo_surface_flush(s);
  out.width = cairo_image_surface_get_width(s);
  out.height = cairo_image_surface_get_height(s);
  // The stride can be larger than width * 4, so rows are stepped by it while the output is packed
  // tight.
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    uint8_t* dst = &out.pixels[static_cast<std::size_t>(y) * out.width * 4];
    for (int x = 0; x < out.width; ++x) {
      // Reading whole words and shifting works on either byte order: 0x80402010 becomes the bytes
      // 40, 20, 10, 80 (hex), alpha last.
      const uint32_t p = row[x];
      dst[x * 4 + 0] = static_cast<uint8_t>((p >> 16) & 0xFF);
      dst[x * 4 + 1] = static_cast<uint8_t>((p >> 8) & 0xFF);
      dst[x * 4 + 2] = static_cast<uint8_t>(p & 0xFF);
      dst[x * 4 + 3] = static_cast<uint8_t>(p >> 24);
    }
  }
}

bool LoadPng(const std::string& file, RgbaImage& out, std::string& error) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
  // Cairo reports a failed load through the surface's status rather than a null pointer, so the
  // surface is destroyed on both paths.
  const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS &&
                  cairo_image_surface_get_width(s) > 0 && cairo_image_surface_get_height(s) > 0;
  if (ok) {
    if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32 || cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24) {
      FromCairo(s, out);
    } else {
      // Grey or palette pictures: draw them onto an ARGB surface first.
      cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s),
                                                         cairo_image_surface_get_height(s));
      cairo_t* cr = cairo_create(argb);
      cairo_set_source_surface(cr, s, 0, 0);
      cairo_paint(cr);
      cairo_destroy(cr);
      FromCairo(argb, out);
      cairo_surface_destroy(argb);
    }
  } else {
    error = cairo_status_to_string(cairo_surface_status(s));
  }
  cairo_surface_destroy(s);
  return ok;
}

// Compares backwards from the end, lowering only the characters of `s`; the suffix must be given
// in lower case. "ICON.SVG" matches ".svg".
bool EndsWith(const std::string& s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  return std::equal(suffix.rbegin(), suffix.rend(), s.rbegin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

bool RasterizeSvg(const std::string& file, int width, int height, RgbaImage& out, std::string& error) {
  if (width <= 0 || height <= 0 || width > kMaxSide * 4 || height > kMaxSide * 4) {
    error = "bad raster size";
    return false;
  }
  GError* err = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(file.c_str(), &err);
  if (!handle) {
    error = err && err->message ? err->message : "unreadable SVG";
    if (err) g_error_free(err);
    return false;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  // Stretch the document onto the whole raster: the caller picked a size of the document's aspect.
  gdouble dw = 0, dh = 0;
  bool ok = true;
  // A document without a usable pixel size, such as one sized in percentages, gets the raster
  // itself as its viewport, which makes the scale below 1.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &dw, &dh) || !(dw > 0 && dh > 0)) {
    dw = width;
    dh = height;
  }
  // A 24 x 24 document drawn to 96 x 96 is scaled by 4. The viewport rectangle is in document
  // units because this scale is already applied.
  cairo_scale(cr, width / dw, height / dh);
  const RsvgRectangle viewport{0, 0, dw, dh};
  if (!rsvg_handle_render_document(handle, cr, &viewport, &err)) {
    error = err && err->message ? err->message : "SVG could not be drawn";
    if (err) g_error_free(err);
    ok = false;
  }
  cairo_destroy(cr);
  if (ok) FromCairo(surface, out);
  cairo_surface_destroy(surface);
  g_object_unref(handle);
  return ok;
}

SpriteAtlas::SpriteAtlas(int pageSize) : page_size_(std::max(64, pageSize)) {
  pages_.emplace_back(page_size_, 4);
  // A 4x4 white block; its centre texel is sampled, so filtering never reaches the padding.
  int x = 0, y = 0;
  pages_[0].Allocate(4, 4, kPad, x, y);
  const std::vector<uint8_t> white(4 * 4 * 4, 255);
  pages_[0].Write(x, y, 4, 4, white.data(), 16);
  white_.region = pages_[0].Region(0, x + 1, y + 1, 2, 2);
  const float cu = (white_.region.u0 + white_.region.u1) * 0.5f, cv = (white_.region.v0 + white_.region.v1) * 0.5f;
  // Collapsing the region to one point makes every coordinate interpolated across it sample the
  // same white, whatever the size of the rectangle.
  white_.region = {0, cu, cv, cu, cv};
  white_.placeholder = true;
}

void SpriteAtlas::LoadSlices() {
  // Set before anything can fail, so a missing or broken file is not looked up again for each
  // sprite.
  slices_loaded_ = true;
  const auto file = FindContentFile("sprites/slices.json");
  if (!file) return;
  std::string text, error;
  if (!ReadTextFile(*file, text, error)) {
    log::Warning("Sprites: " + error);
    return;
  }
  // With exceptions turned off, malformed text yields a discarded value, which fails the is_object
  // test below.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) {
    log::Warning("Sprites: " + file->string() + " is not a JSON object; no sprite is sliced");
    return;
  }
  for (const auto& [name, entry] : j.items()) {
    // Accepts both the bare array and the object form; an object without "border" falls through as
    // itself and is rejected for not being an array.
    const nlohmann::json& v = entry.is_object() && entry.contains("border") ? entry["border"] : entry;
    const bool ok = v.is_array() && v.size() == 4 &&
                    std::all_of(v.begin(), v.end(), [](const nlohmann::json& n) { return n.is_number() && n.get<double>() >= 0 && n.get<double>() < 1e5; });
    if (!ok) {
      log::Warning("Sprites: slice borders of '" + name + "' must be four numbers of at least 0; ignored");
      continue;
    }
    Slice slice;
    slice.border = Vec4(v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>());
    if (entry.is_object() && entry.contains("repeat")) {
      const nlohmann::json& r = entry["repeat"];
      const std::string axes = r.is_string() ? r.get<std::string>() : "";
      // A wrong repeat drops only the repetition; the borders read above are still stored.
      if (axes != "x" && axes != "y" && axes != "xy") {
        log::Warning("Sprites: the repeat of '" + name + "' must be \"x\", \"y\" or \"xy\"; its middle stretches");
      } else {
        slice.repeatX = axes.find('x') != std::string::npos;
        slice.repeatY = axes.find('y') != std::string::npos;
      }
    }
    slices_[name] = slice;
  }
}

const SpriteAtlas::Entry& SpriteAtlas::Failed(const std::string& key, const Sprite& sprite, const std::string& why) {
  log::Warning("Sprite '" + sprite.name + "' cannot be drawn from " + sprite.file.string() + " (" + why +
               "); showing a placeholder");
  // The white entry has no borders, but it takes the sprite's own size. Storing it under the key
  // means later requests for this file and step neither reopen the file nor log again.
  Entry e = white_;
  e.size = Vec2(static_cast<float>(sprite.width), static_cast<float>(sprite.height));
  return entries_.emplace(key, e).first->second;
}

// The reference points into entries_, an unordered_map, whose elements stay in place when it
// grows.
const SpriteAtlas::Entry& SpriteAtlas::Get(const Sprite& sprite, float pixelsPerUnit) {
  if (sprite.isPlaceholder || sprite.file.empty()) return white_;
  if (!slices_loaded_) LoadSlices();
  const std::string file = sprite.file.string();
  const bool svg = EndsWith(file, ".svg");
  // Pictures of pixels are kept at their own size; drawings at the power-of-two step they are drawn at.
  int step = 0;
  if (svg) {
    const float s = std::isfinite(pixelsPerUnit) && pixelsPerUnit > 0 ? pixelsPerUnit : 1.0f;
    // Rounds up to the next power of two: 1.5 pixels per unit gives step 1 (twice the size), 0.3
    // gives step -1 (half). The small subtraction keeps a scale like 1.0005, a rounding error
    // above 1, at step 0 instead of doubling the raster.
    step = std::clamp(static_cast<int>(std::ceil(std::log2(s) - 1e-3f)), kMinStep, kMaxStep);
    // The longer side then limits the step: a 600-pixel sprite wanted at step 1 would need 1200
    // pixels, over kMaxSide, so it drops to step 0.
    const int side = std::max(sprite.width, sprite.height);
    while (step > kMinStep && std::ldexp(static_cast<double>(side), step) > kMaxSide) --step;
  }
  // The step is part of the key, so one SVG can have several entries at once, while a PNG has a
  // single one at step 0.
  const std::string key = file + "@" + std::to_string(step);
  if (auto it = entries_.find(key); it != entries_.end()) return it->second;

  RgbaImage img;
  std::string error;
  bool ok;
  if (svg) {
    // A side that rounds to 0 is raised to 1, as RasterizeSvg refuses empty sizes: 4 pixels at
    // step -4 is 0.25. The cap in the call below matters for sides still above kMaxSide at the
    // lowest step.
    const int w = std::max(1, static_cast<int>(std::lround(std::ldexp(static_cast<double>(sprite.width), step))));
    const int h = std::max(1, static_cast<int>(std::lround(std::ldexp(static_cast<double>(sprite.height), step))));
    ok = RasterizeSvg(file, std::min(w, kMaxSide), std::min(h, kMaxSide), img, error);
  } else if (EndsWith(file, ".png")) {
    ok = LoadPng(file, img, error);
    // Such a picture would not fit even an empty page once padded; with 2048-pixel pages the limit
    // is 2044 a side.
    if (ok && (img.width > page_size_ - 2 * kPad || img.height > page_size_ - 2 * kPad)) {
      ok = false;
      error = "larger than an atlas page";
    }
  } else {
    ok = false;
    error = "only SVG and PNG pictures are drawn";
  }
  if (!ok) return Failed(key, sprite, error);

  Entry e;
  if (!PlaceInPages(pages_, kMaxPages, kPad, img.width, img.height, img.pixels.data(), img.width * 4, e.region))
    return Failed(key, sprite, "the sprite atlas is full");
  // The size comes from the record, not the raster, so it stays in the same units as the borders
  // at every step.
  e.size = Vec2(static_cast<float>(sprite.width), static_cast<float>(sprite.height));
  // Looked up by file name without directory or extension, so sprites with the same stem in
  // different folders share their borders.
  if (auto s = slices_.find(sprite.file.stem().string()); s != slices_.end()) {
    e.border = s->second.border;
    e.repeatX = s->second.repeatX;
    e.repeatY = s->second.repeatY;
  }
  return entries_.emplace(key, e).first->second;
}

}  // namespace engine::canvas
