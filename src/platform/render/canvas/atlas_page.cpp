/*
 * Packs pixel blocks into square CPU-side pages and reports where each landed in texture
 * coordinates. PlaceInPages reserves a padded spot with Allocate, copies the pixels with Write,
 * then takes the Region. Write also widens the dirty rows and bumps the version, which an uploader
 * reads before calling MarkUploaded. A new page starts wholly dirty.
 */
#include "platform/render/canvas/atlas_page.h"

#include <algorithm>
#include <cstring>

namespace engine::canvas {

AtlasPage::AtlasPage(int size, int channels)
    : size_(size), channels_(channels), pixels_(static_cast<std::size_t>(size) * size * channels, 0),
      dirty_bottom_(size) {}

void AtlasPage::MarkUploaded() {
  // An inverted range means empty, and lets the min and max in Write take the next block's rows
  // exactly.
  dirty_top_ = size_;
  dirty_bottom_ = 0;
}

bool AtlasPage::Allocate(int w, int h, int pad, int& x, int& y) {
  const int bw = w + 2 * pad, bh = h + 2 * pad;
  if (w <= 0 || h <= 0 || bw > size_ || bh > size_) return false;
  // On a 64-pixel page, 20 x 10 blocks with pad 1 take 22 x 12 each: two fill a shelf, and the
  // third starts the next one at (1, 13).
  if (shelf_x_ + bw > size_) {  // next shelf
    shelf_y_ += shelf_height_;
    shelf_x_ = 0;
    shelf_height_ = 0;
  }
  if (shelf_y_ + bh > size_) return false;
  x = shelf_x_ + pad;
  y = shelf_y_ + pad;
  shelf_x_ += bw;
  shelf_height_ = std::max(shelf_height_, bh);
  return true;
}

void AtlasPage::Write(int x, int y, int w, int h, const uint8_t* src, int stride) {
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > size_ || y + h > size_) return;
  const std::size_t row = static_cast<std::size_t>(w) * channels_;
  for (int r = 0; r < h; ++r)
    std::memcpy(&pixels_[(static_cast<std::size_t>(y + r) * size_ + x) * channels_], src + static_cast<std::size_t>(r) * stride, row);
  dirty_top_ = std::min(dirty_top_, y);
  dirty_bottom_ = std::max(dirty_bottom_, y + h);
  ++version_;
}

AtlasRegion AtlasPage::Region(int page, int x, int y, int w, int h) const {
  const float s = static_cast<float>(size_);
  return {page, static_cast<float>(x) / s, static_cast<float>(y) / s, static_cast<float>(x + w) / s,
          static_cast<float>(y + h) / s};
}

bool PlaceInPages(std::deque<AtlasPage>& pages, std::size_t maxPages, int pad, int w, int h, const uint8_t* src,
                  int stride, AtlasRegion& region) {
  int x = 0, y = 0;
  // Only the last page is tried; room left on earlier ones is not revisited.
  if (!pages.back().Allocate(w, h, pad, x, y)) {
    if (pages.size() >= maxPages) return false;
    pages.emplace_back(pages.back().size(), pages.back().channels());
    if (!pages.back().Allocate(w, h, pad, x, y)) return false;
  }
  const int page = static_cast<int>(pages.size()) - 1;
  pages.back().Write(x, y, w, h, src, stride);
  region = pages.back().Region(page, x, y, w, h);
  return true;
}

}  // namespace engine::canvas
