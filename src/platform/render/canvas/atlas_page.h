// One page of a texture atlas: pixels kept on the CPU, regions handed out by a shelf packer, and the rows
// changed since the GL side last uploaded them. Rows run top-down in memory, so texture coordinate v = 0
// is the first row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace engine::canvas {

// A rectangle of a page in texture coordinates: (u0, v0) is the top-left corner, (u1, v1) the bottom-right.
struct AtlasRegion {
  int page = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

class AtlasPage {
 public:
  AtlasPage(int size, int channels);

  int size() const { return size_; }
  int channels() const { return channels_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Bumped by every write, so an uploader can tell a page changed.
  uint64_t version() const { return version_; }
  // Rows written since MarkUploaded, [dirtyTop, dirtyBottom); empty when dirtyTop >= dirtyBottom.
  int dirtyTop() const { return dirty_top_; }
  int dirtyBottom() const { return dirty_bottom_; }
  void MarkUploaded();

  // Finds room for w x h pixels plus `pad` transparent pixels around them; false when the page is full.
  bool Allocate(int w, int h, int pad, int& x, int& y);
  // Copies a w x h block of `channels()` bytes a pixel (rows `stride` bytes apart) to (x, y).
  void Write(int x, int y, int w, int h, const uint8_t* src, int stride);
  // The region of the block at (x, y) of w x h pixels, with the page index it is told.
  AtlasRegion Region(int page, int x, int y, int w, int h) const;

 private:
  int size_;
  int channels_;
  std::vector<uint8_t> pixels_;
  uint64_t version_ = 1;
  int dirty_top_ = 0;
  int dirty_bottom_ = 0;
  // Shelf packing: rows of blocks, each shelf as high as its tallest block.
  int shelf_y_ = 0;
  int shelf_height_ = 0;
  int shelf_x_ = 0;
};

// Writes a w x h block into the last of `pages`, opening a page like it when that one is full (up to
// `maxPages`); false when it fits nowhere. `pages` holds at least one page.
bool PlaceInPages(std::deque<AtlasPage>& pages, std::size_t maxPages, int pad, int w, int h, const uint8_t* src,
                  int stride, AtlasRegion& region);

}  // namespace engine::canvas
