// The GL half of the canvas pass: uploads the sprite and glyph atlas pages that changed and draws the
// batch of canvas_batch.h over the picture, one draw call per command. The renderer calls it last in a
// frame as its CanvasDrawer (render/canvas_hook.h).
//
// Needs a current OpenGL 3.3 core context for its whole life (create it after the window, destroy it
// before).
#pragma once

#include <epoxy/gl.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/canvas/canvas_batch.h"
#include "platform/render/canvas_hook.h"

namespace engine {
class ShaderProgram;
}

namespace engine::canvas {

class CanvasPass : public CanvasDrawer {
 public:
  // Null with `error` (naming the shader file and line) when the canvas shaders cannot be built.
  static std::unique_ptr<CanvasPass> Create(Engine& engine, std::string& error);
  ~CanvasPass() override;
  CanvasPass(const CanvasPass&) = delete;
  CanvasPass& operator=(const CanvasPass&) = delete;

  // Builds this frame's batch of every canvas of the engine and draws it.
  void Draw(int viewportW, int viewportH) override;
  // Draws a batch made by this pass's builder.
  void DrawMesh(const CanvasMesh& mesh);

  CanvasBuilder& builder() { return builder_; }
  const CanvasMesh& lastMesh() const { return mesh_; }
  SpriteAtlas& sprites() { return sprites_; }
  GlyphAtlas& glyphs() { return glyphs_; }

 private:
  struct PageTexture {
    GLuint id = 0;
  };
  explicit CanvasPass(Engine& engine);
  void Upload(std::deque<AtlasPage>& pages, std::vector<PageTexture>& textures, GLenum format);

  Engine& engine_;
  SpriteAtlas sprites_;
  GlyphAtlas glyphs_;
  CanvasBuilder builder_;
  CanvasMesh mesh_;
  std::unique_ptr<ShaderProgram> program_;
  GLint viewport_uniform_ = -1;
  GLuint vao_ = 0, vbo_ = 0, ebo_ = 0;
  std::vector<PageTexture> sprite_textures_, glyph_textures_;
};

}  // namespace engine::canvas
