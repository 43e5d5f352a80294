/*
 * Keeps GL textures in step with the sprite and glyph atlas pages and draws a finished canvas mesh
 * through one vertex array and two buffers refilled for each mesh. Create sets up the program,
 * sampler units and vertex layout once. Draw has the builder fill mesh_, then DrawMesh uploads the
 * changed atlas rows and issues the commands. That order matters, because atlas lookups made
 * during a build can write new pixels or add pages that the commands name by index.
 */
#include "platform/render/canvas/canvas_pass.h"

#include <cstddef>

#include "platform/render/shader.h"

namespace engine::canvas {

// The builder refers to this object's own atlases, so the pass has to stay at one address while it
// lives.
CanvasPass::CanvasPass(Engine& engine) : engine_(engine), builder_(sprites_, glyphs_) {}

std::unique_ptr<CanvasPass> CanvasPass::Create(Engine& engine, std::string& error) {
  std::unique_ptr<CanvasPass> pass(new CanvasPass(engine));
  pass->program_ = ShaderProgram::Load("canvas", error);
  if (!pass->program_) return nullptr;
  pass->program_->Use();
  // glUniform1i acts on the program in use, hence Use() first. DrawMesh binds sprite pages to unit
  // 0 and glyph pages to unit 1, matching these values.
  glUniform1i(pass->program_->Uniform("uSprites"), 0);
  glUniform1i(pass->program_->Uniform("uGlyphs"), 1);
  pass->viewport_uniform_ = pass->program_->Uniform("uViewport");

  glGenVertexArrays(1, &pass->vao_);
  glGenBuffers(1, &pass->vbo_);
  glGenBuffers(1, &pass->ebo_);
  // The vertex array records the attribute pointers and the index buffer binding, so both are set
  // while it is bound.
  glBindVertexArray(pass->vao_);
  glBindBuffer(GL_ARRAY_BUFFER, pass->vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pass->ebo_);
  constexpr auto stride = static_cast<GLsizei>(sizeof(CanvasVertex));
  auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(CanvasVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(CanvasVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(CanvasVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(CanvasVertex, glyph)));
  glBindVertexArray(0);
  return pass;
}

// If Create fails on the shaders, the ids are still 0 and the lists empty, so nothing is deleted.
CanvasPass::~CanvasPass() {
  for (auto* list : {&sprite_textures_, &glyph_textures_})
    for (PageTexture& t : *list)
      if (t.id) glDeleteTextures(1, &t.id);
  if (ebo_) glDeleteBuffers(1, &ebo_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

void CanvasPass::Draw(int viewportW, int viewportH) {
  builder_.Build(engine_, viewportW, viewportH, mesh_);
  DrawMesh(mesh_);
}

// Uploads what changed of each page: a new page whole, an old one by the rows written since.
void CanvasPass::Upload(std::deque<AtlasPage>& pages, std::vector<PageTexture>& textures, GLenum format) {
  // Glyph rows take one byte a pixel; GL's default alignment of 4 would skew pages whose side is
  // not a multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    AtlasPage& page = pages[i];
    // textures[i] belongs to pages[i], so pages may be appended but not reordered.
    if (i >= textures.size()) {
      PageTexture t;
      glGenTextures(1, &t.id);
      glBindTexture(GL_TEXTURE_2D, t.id);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexImage2D(GL_TEXTURE_2D, 0, format == GL_RED ? GL_R8 : GL_RGBA8, page.size(), page.size(), 0, format,
                   GL_UNSIGNED_BYTE, page.pixels().data());
      textures.push_back(t);
      page.MarkUploaded();
      continue;
    }
    if (page.dirtyTop() >= page.dirtyBottom()) continue;
    glBindTexture(GL_TEXTURE_2D, textures[i].id);
    // Bytes in one page row. With a 1024 glyph page and dirty rows 10 to 30, the upload starts at
    // byte 10240 and covers 20 full-width rows.
    const std::size_t row = static_cast<std::size_t>(page.size()) * static_cast<std::size_t>(page.channels());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, page.dirtyTop(), page.size(), page.dirtyBottom() - page.dirtyTop(), format,
                    GL_UNSIGNED_BYTE, page.pixels().data() + row * static_cast<std::size_t>(page.dirtyTop()));
    page.MarkUploaded();
  }
}

void CanvasPass::DrawMesh(const CanvasMesh& mesh) {
  Upload(sprites_.pages(), sprite_textures_, GL_RGBA);
  Upload(glyphs_.pages(), glyph_textures_, GL_RED);
  if (mesh.indices.empty()) return;

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // The source factor is GL_ONE because the shader's output is already premultiplied; GL_SRC_ALPHA
  // would apply alpha twice and darken soft edges.
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  program_->Use();
  glUniform2f(viewport_uniform_, static_cast<float>(mesh.viewportWidth), static_cast<float>(mesh.viewportHeight));
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(CanvasVertex)), mesh.vertices.data(),
               GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
               GL_STREAM_DRAW);
  for (const CanvasCommand& c : mesh.commands) {
    if (c.indexCount == 0) continue;
    glActiveTexture(GL_TEXTURE0);
    // Both atlases create page 0 in their constructors, so a command's default page index has a
    // texture even when it uses only one kind.
    glBindTexture(GL_TEXTURE_2D, sprite_textures_[static_cast<std::size_t>(c.spritePage)].id);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, glyph_textures_[static_cast<std::size_t>(c.glyphPage)].id);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<std::size_t>(c.firstIndex) * sizeof(uint32_t)));
  }
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(0);
}

}  // namespace engine::canvas
