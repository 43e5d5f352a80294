// Where the interface is drawn: the last pass of the GL renderer calls the canvas drawer, if one is set,
// over the finished 3D picture.
#pragma once

namespace engine {

class CanvasDrawer {
 public:
  virtual ~CanvasDrawer() = default;
  // Draws the interface over the whole viewport of `viewportW` x `viewportH` pixels. Called with the
  // default framebuffer bound, the viewport set to it, depth test and face culling off and alpha
  // blending on; whatever state it changes it may leave changed.
  virtual void Draw(int viewportW, int viewportH) = 0;
};

}  // namespace engine
