#include "platform/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/particles.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer.h"
#include "platform/render/shader.h"

namespace engine {

namespace {

// Surfaces of the mesh shaders: each is its own program, built with STYLE defined as this number.
enum Style : int { kLit = 0, kGround = 1, kRoad = 2, kUnlit = 3, kDissolve = 4, kShadow = 5 };
constexpr int kStyles = 6;

Style StyleOf(const Material& m) {
  if (m.shader == "Ground") return kGround;
  if (m.shader == "Road") return kRoad;
  if (m.shader == "Unlit") return kUnlit;
  if (m.shader == "Dissolve") return kDissolve;
  return kLit;
}

// Flat surfaces and glowing shots cast none; a dissolving model is half there.
bool CastsShadow(Style s) { return s == kLit; }

// Shadows lie just above the road, which lies just above the ground.
constexpr float kShadowHeight = 0.06f;

// Squashes world points onto the plane y = h along the direction `travel` the light goes.
Mat4 FlattenOnto(float h, Vec3 travel) {
  if (travel.y > -0.1f) travel.y = -0.1f;  // a sun at the horizon would stretch shadows without end
  const float kx = travel.x / travel.y, kz = travel.z / travel.y;
  Mat4 m(1);
  m[1] = glm::vec4(-kx, 0, -kz, 0);
  m[3] = glm::vec4(kx * h, h, kz * h, 1);
  return m;
}

// One instance: world matrix (16), normal matrix as three columns padded to vec4 (12), colour (4),
// parameters (4): dissolve amount, glow.
constexpr int kInstanceFloats = 36;
constexpr GLsizei kInstanceStride = kInstanceFloats * sizeof(float);

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei indexCount = 0;
  uint64_t version = 0;
  void Release() {
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ebo) glDeleteBuffers(1, &ebo);
    vao = vbo = ebo = 0;
  }
};

// How much a bright particle covers what lies behind it (1 covers, 0 only adds its light): flames and
// sparks must stay their colour over the bright sand, and still glow.
constexpr float kGlowCover = 0.85f;

// Vertex layout: position (3), normal (3), colour (4), uv (2).
constexpr int kVertexFloats = 12;

void Upload(GpuMesh& g, const MeshData& m, GLuint instanceBuffer) {
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
  }
  std::vector<float> v;
  v.reserve(m.positions.size() * kVertexFloats);
  for (std::size_t i = 0; i < m.positions.size(); ++i) {
    const Vec3 p = m.positions[i];
    const Vec3 n = i < m.normals.size() ? m.normals[i] : Vec3(0, 1, 0);
    const Color c = i < m.colors.size() ? m.colors[i] : Color::White();
    const Vec2 uv = i < m.uvs.size() ? m.uvs[i] : Vec2(0);
    v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b, c.a, uv.x, uv.y});
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
  const GLsizei stride = kVertexFloats * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(10 * sizeof(float)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)),
               m.indices.data(), GL_STATIC_DRAW);
  g.indexCount = static_cast<GLsizei>(m.indices.size());
  // The per-instance attributes 4 to 12 read the shared instance buffer; each draw points them at its
  // own part of it (BindInstances).
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  for (GLuint a = 4; a <= 12; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
}

// Points the instance attributes of the bound VAO at instance `first` of the bound instance buffer.
void BindInstances(std::size_t first) {
  const std::size_t base = first * kInstanceStride;
  auto at = [&](int floats) { return reinterpret_cast<void*>(base + static_cast<std::size_t>(floats) * sizeof(float)); };
  for (GLuint c = 0; c < 4; ++c) glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, kInstanceStride, at(4 * static_cast<int>(c)));
  for (GLuint c = 0; c < 3; ++c) glVertexAttribPointer(8 + c, 3, GL_FLOAT, GL_FALSE, kInstanceStride, at(16 + 4 * static_cast<int>(c)));
  glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, kInstanceStride, at(28));
  glVertexAttribPointer(12, 4, GL_FLOAT, GL_FALSE, kInstanceStride, at(32));
}

void AppendInstance(std::vector<float>& out, const Mat4& model, const Color& color, float dissolve, float glow) {
  const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(model)));
  const float* m = glm::value_ptr(model);
  out.insert(out.end(), m, m + 16);
  for (int c = 0; c < 3; ++c) out.insert(out.end(), {n[c].x, n[c].y, n[c].z, 0.0f});
  out.insert(out.end(), {color.r, color.g, color.b, color.a, dissolve, glow, 0.0f, 0.0f});
}

Vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

// What a camera sees, in GL's terms. The engine's camera looks along +z; GL's along -z, hence the flip.
struct View {
  Mat4 view{1}, proj{1}, viewProj{1};
  Vec3 position{0}, forward{0, 0, 1}, right{1, 0, 0}, up{0, 1, 0};
};

View ViewOf(const Camera& cam) {
  View v;
  const SceneObject& o = cam.object();
  v.position = o.position();
  v.forward = math::Forward(o.rotation());
  v.right = math::Right(o.rotation());
  v.up = math::Up(o.rotation());
  const Mat4 world = glm::translate(Mat4(1), v.position) * glm::mat4_cast(o.rotation());
  v.view = glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(world);
  const float fov = std::isfinite(cam.fieldOfView) ? std::clamp(cam.fieldOfView, 0.01f, 179.0f) : 60.0f;
  const float nearZ = std::max(std::isfinite(cam.nearClipPlane) ? cam.nearClipPlane : 0.3f, 1e-3f);
  const float farZ = std::max(std::isfinite(cam.farClipPlane) ? cam.farClipPlane : 1000.0f, nearZ * 1.001f);
  v.proj = glm::perspective(glm::radians(fov), cam.aspect(), nearZ, farZ);
  v.viewProj = v.proj * v.view;
  return v;
}

// Whether any ray of the view points above the horizon.
bool SeesSky(const View& v) {
  const Mat4 inv = glm::inverse(v.viewProj);
  for (float x : {-1.0f, 1.0f})
    for (float y : {-1.0f, 1.0f}) {
      const glm::vec4 n = inv * glm::vec4(x, y, -1, 1), f = inv * glm::vec4(x, y, 1, 1);
      if (f.y / f.w - n.y / n.w > 0) return true;
    }
  return false;
}

// Opaque batches in drawing order: objects first, then the road, then the ground, so the large flat
// surfaces lose their hidden pixels to the depth test instead of being shaded and covered.
int DrawRank(Style s) { return s == kGround ? 2 : s == kRoad ? 1 : 0; }

struct Batch {
  GpuMesh* mesh = nullptr;
  Style style = kLit;
  bool shadowOnly = false;  // meshes off screen that cast shadows onto it
  uint64_t key = 0;
  std::vector<float> instances;
};

struct Transparent {
  GpuMesh* mesh;
  Style style;
  float distance;
  std::size_t instance;  // index into the transparent instance list
};

struct ParticleInstance {
  float x, y, z, size, r, g, b, a;
};

struct StripVertex {
  float x, y, z, r, g, b, a;
};

}  // namespace

struct GlRenderer::Impl {
  std::unique_ptr<ShaderProgram> surfaces[kStyles], sky, particle, strip;
  GLuint instanceBuffer = 0;
  GLuint emptyVao = 0;
  GLuint quadVao = 0, quadVbo = 0, particleBuffer = 0;
  GLuint stripVao = 0, stripBuffer = 0;

  GpuMesh primitives[8];
  std::unordered_map<std::string, GpuMesh> named;

  // Scratch kept between frames so that drawing does not allocate once warmed up.
  std::vector<Batch> batches;
  std::unordered_map<uint64_t, std::size_t> batchIndex;
  bool batchesAdded = false;  // a new batch came this frame: the drawing order needs sorting again
  std::vector<float> allInstances;
  std::vector<std::pair<std::size_t, std::size_t>> batchRanges;  // first instance, count
  std::vector<Transparent> transparent;
  std::vector<float> transparentInstances;
  std::vector<ParticleInstance> additive, blended;
  std::vector<StripVertex> strips;
  std::vector<Camera*> cameras;
  std::vector<Vec3> points;
  std::vector<float> widths;
  std::vector<Color> colors;

  Ref<Light> sun;
  uint64_t sunGeneration = ~0ull;


  ~Impl() {
    for (auto& p : primitives) p.Release();
    for (auto& [name, g] : named) g.Release();
    GLuint buffers[] = {instanceBuffer, quadVbo, particleBuffer, stripBuffer};
    glDeleteBuffers(4, buffers);
    GLuint vaos[] = {emptyVao, quadVao, stripVao};
    glDeleteVertexArrays(3, vaos);
  }

  GpuMesh* MeshFor(const MeshRenderer& r, const RenderWorld& world) {
    if (r.primitive != PrimitiveType::Mesh) {
      GpuMesh& g = primitives[static_cast<int>(r.primitive)];
      if (!g.vao) Upload(g, MakePrimitive(r.primitive), instanceBuffer);
      return &g;
    }
    const MeshData* data = world.FindMesh(r.mesh);
    if (!data || data->indices.empty()) return nullptr;
    GpuMesh& g = named[r.mesh];
    if (!g.vao || g.version != data->version) {
      Upload(g, *data, instanceBuffer);
      g.version = data->version;
    }
    return &g;
  }
};

std::unique_ptr<GlRenderer> GlRenderer::Create(Engine& engine, std::string& error) {
  std::unique_ptr<GlRenderer> r(new GlRenderer(engine));
  auto& i = *r->impl_;
  struct Named {
    const char* name;
    std::unique_ptr<ShaderProgram>* slot;
  } shaders[] = {{"sky", &i.sky}, {"particle", &i.particle}, {"strip", &i.strip}};
  for (int style = 0; style < kStyles; ++style) {
    i.surfaces[style] = ShaderProgram::Load("mesh", error, "#define STYLE " + std::to_string(style) + "\n");
    if (!i.surfaces[style]) return nullptr;
  }
  for (auto& s : shaders) {
    *s.slot = ShaderProgram::Load(s.name, error);
    if (!*s.slot) return nullptr;
  }
  glGenBuffers(1, &i.instanceBuffer);
  glGenVertexArrays(1, &i.emptyVao);

  // The particle quad: two triangles with corners from -1 to 1, and the per-particle buffer.
  const float corners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
  glGenVertexArrays(1, &i.quadVao);
  glGenBuffers(1, &i.quadVbo);
  glGenBuffers(1, &i.particleBuffer);
  glBindVertexArray(i.quadVao);
  glBindBuffer(GL_ARRAY_BUFFER, i.quadVbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, i.particleBuffer);
  glEnableVertexAttribArray(1);
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribDivisor(2, 1);

  glGenVertexArrays(1, &i.stripVao);
  glGenBuffers(1, &i.stripBuffer);
  glBindVertexArray(i.stripVao);
  glBindBuffer(GL_ARRAY_BUFFER, i.stripBuffer);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(StripVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(StripVertex), reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);
  return r;
}

GlRenderer::GlRenderer(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {
  // After the render state, so the cameras' pre-render calls have run when this draws.
  RenderWorld::Of(engine_);
  engine_.AddSystem(this);
}

GlRenderer::~GlRenderer() { engine_.RemoveSystem(this); }

void GlRenderer::Draw() {
  DrawScene(engine_.screenWidth(), engine_.screenHeight());
  DrawCanvas(engine_.screenWidth(), engine_.screenHeight());
}

void GlRenderer::DrawCanvas(int width, int height) {
  if (!canvas_ || width <= 0 || height <= 0) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_TRUE);
  canvas_->Draw(width, height);
}

void GlRenderer::DrawScene(int width, int height) {
  stats_ = {};
  Impl& I = *impl_;
  RenderWorld& world = RenderWorld::Of(engine_);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, std::max(width, 1), std::max(height, 1));
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(look_.fog.r, look_.fog.g, look_.fog.b, 1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (width <= 0 || height <= 0) return;

  // The sun: the scene's first directional light, looked up again after each scene load.
  if (I.sunGeneration != engine_.sceneGeneration() || (I.sun && !I.sun.get())) {
    I.sun = {};
    I.sunGeneration = engine_.sceneGeneration();
    for (Light* l = engine_.FindComponent<Light>(); l; l = nullptr)
      if (l->type == LightType::Directional) I.sun = Ref<Light>(l);
  }
  Vec3 sunTravel = math::Normalized(look_.sunDirection);
  Color sunColor = look_.sunColor;
  if (Light* l = I.sun.get(); l && l->IsActiveAndEnabled()) {
    sunTravel = math::Forward(l->object().rotation());
    sunColor = {l->color.r * l->intensity, l->color.g * l->intensity, l->color.b * l->intensity, 1};
  }
  const Vec3 toSun = -sunTravel;

  I.cameras.clear();
  for (Camera* c : world.cameras())
    if (!c->targetTexture) I.cameras.push_back(c);
  std::stable_sort(I.cameras.begin(), I.cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });

  for (std::size_t ci = 0; ci < I.cameras.size(); ++ci) {
    Camera& cam = *I.cameras[ci];
    const Camera::Rect px = cam.pixelRect();
    if (px.width < 1 || px.height < 1) continue;
    const View v = ViewOf(cam);

    // ---- gather: opaque batches by (mesh, surface), transparent meshes with their distance ----
    for (Batch& b : I.batches) b.instances.clear();
    I.transparent.clear();
    I.transparentInstances.clear();
    for (Renderer* r : world.renderers()) {
      auto* mr = dynamic_cast<MeshRenderer*>(r);
      if (!mr) continue;
      const int layer = r->object().layer;
      if (layer < 0 || layer >= 32 || !(cam.cullingMask & (1u << layer))) continue;
      const Material& m = r->material();
      const Style style = StyleOf(m);
      GpuMesh* g = I.MeshFor(*mr, world);
      if (!g) continue;
      const Mat4 model = r->object().localToWorld();
      const Bounds b = mr->bounds();
      const bool seen = cam.IsVisible(b);
      // Meshes off screen still cast shadows onto what is on it.
      const bool casts = CastsShadow(style) &&
                         math::Distance(b.center(), v.position + v.forward * look_.shadowRadius * 0.6f) <
                             look_.shadowRadius * 1.6f + glm::length(b.size());
      if (!seen && !casts) continue;
      const float glow = m.GetFloat("_Glow", 0);
      const float dissolve = style == kDissolve ? m.GetFloat("_Amount", 0) : 0.0f;
      if (seen && (m.color.a < 0.999f || m.shader == "Transparent")) {
        I.transparent.push_back({g, style, math::Distance(b.center(), v.position), I.transparentInstances.size() / kInstanceFloats});
        AppendInstance(I.transparentInstances, model, m.color, dissolve, glow);
        continue;
      }
      const uint64_t key = (reinterpret_cast<uintptr_t>(g) << 3) ^ static_cast<uint64_t>(style) ^ (seen ? 0 : 1ull << 62);
      auto it = I.batchIndex.find(key);
      if (it == I.batchIndex.end()) {
        it = I.batchIndex.emplace(key, I.batches.size()).first;
        I.batches.push_back({g, style, !seen, key, {}});
        I.batchesAdded = true;
      }
      AppendInstance(I.batches[it->second].instances, model, m.color, dissolve, glow);
    }
    // One upload for every opaque instance of this camera, batches in drawing order.
    if (I.batchesAdded) {
      std::stable_sort(I.batches.begin(), I.batches.end(),
                       [](const Batch& a, const Batch& b) {
                         return DrawRank(a.style) != DrawRank(b.style) ? DrawRank(a.style) < DrawRank(b.style)
                                                                       : a.style < b.style;
                       });
      I.batchIndex.clear();
      for (std::size_t k = 0; k < I.batches.size(); ++k) I.batchIndex[I.batches[k].key] = k;
      I.batchesAdded = false;
    }
    I.allInstances.clear();
    I.batchRanges.clear();
    for (Batch& b : I.batches) {
      I.batchRanges.push_back({I.allInstances.size() / kInstanceFloats, b.instances.size() / kInstanceFloats});
      I.allInstances.insert(I.allInstances.end(), b.instances.begin(), b.instances.end());
    }
    glBindBuffer(GL_ARRAY_BUFFER, I.instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(I.allInstances.size() * sizeof(float)),
                 I.allInstances.empty() ? nullptr : I.allInstances.data(), GL_STREAM_DRAW);

    // ---- the camera's clear ----
    const GLint vx = static_cast<GLint>(px.x), vy = static_cast<GLint>(px.y);
    const GLsizei vw = static_cast<GLsizei>(px.width), vh = static_cast<GLsizei>(px.height);
    glViewport(vx, vy, vw, vh);
    bool drawSky = false;
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    glDepthMask(GL_TRUE);
    switch (cam.clearFlags) {
      case Camera::ClearFlags::SolidColor:
        glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        break;
      case Camera::ClearFlags::Skybox: {
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        drawSky = SeesSky(v);
        break;
      }
      case Camera::ClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); break;
      case Camera::ClearFlags::Nothing: break;
    }

    // ---- 1. opaque meshes ----
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    // Mirrored by the z flip of the view, so the engine's counter-clockwise faces arrive clockwise.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    // The camera's light and air, for every surface's program.
    for (auto& program : I.surfaces) {
      ShaderProgram& p = *program;
      p.Use();
      glUniformMatrix4fv(p.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(v.viewProj));
      glUniform3fv(p.Uniform("uSunDir"), 1, glm::value_ptr(toSun));
      glUniform3fv(p.Uniform("uSunColor"), 1, glm::value_ptr(Rgb(sunColor)));
      glUniform3fv(p.Uniform("uSkyAmbient"), 1, glm::value_ptr(Rgb(look_.skyAmbient)));
      glUniform3fv(p.Uniform("uGroundAmbient"), 1, glm::value_ptr(Rgb(look_.groundAmbient)));
      glUniform3fv(p.Uniform("uCameraPos"), 1, glm::value_ptr(v.position));
      glUniform3fv(p.Uniform("uFogColor"), 1, glm::value_ptr(Rgb(look_.fog)));
      glUniform1f(p.Uniform("uFogDensity"), look_.fogDensity);
    }
    int used = -1;  // the surface whose program is in use
    auto use = [&](Style style) {
      if (used != style) I.surfaces[style]->Use();
      used = style;
    };
    glBindBuffer(GL_ARRAY_BUFFER, I.instanceBuffer);
    for (std::size_t bi = 0; bi < I.batches.size(); ++bi) {
      const Batch& b = I.batches[bi];
      const auto [first, count] = I.batchRanges[bi];
      if (!count || b.shadowOnly) continue;
      use(b.style);
      // Flat decals on the ground are seen from above only; everything else from every side it shows.
      if (b.style == kGround || b.style == kRoad) glDisable(GL_CULL_FACE);
      else glEnable(GL_CULL_FACE);
      glBindVertexArray(b.mesh->vao);
      BindInstances(first);
      glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
      ++stats_.drawCalls;
      stats_.meshInstances += static_cast<int>(count);
    }

    // ---- 2. sky: after the opaque meshes, at the far plane, so it shades only the pixels they left ----
    // (a camera looking down on the battle sees none: the clear's fog colour is what the far ground
    // fades into)
    if (drawSky) {
      glDisable(GL_CULL_FACE);
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_FALSE);
      I.sky->Use();
      const Mat4 inv = glm::inverse(v.viewProj);
      glUniformMatrix4fv(I.sky->Uniform("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
      glUniform3fv(I.sky->Uniform("uZenith"), 1, glm::value_ptr(Rgb(look_.zenith)));
      glUniform3fv(I.sky->Uniform("uHorizon"), 1, glm::value_ptr(Rgb(look_.horizon)));
      glUniform3fv(I.sky->Uniform("uFogColor"), 1, glm::value_ptr(Rgb(look_.fog)));
      glUniform3fv(I.sky->Uniform("uSunDir"), 1, glm::value_ptr(toSun));
      glBindVertexArray(I.emptyVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++stats_.drawCalls;
      glDepthMask(GL_TRUE);
      used = -1;
    }

    // ---- 3. shadows: every opaque caster flattened along the sunlight onto the ground ----
    // The battle's ground is flat, so a caster squashed onto it along the light is its exact shadow; the
    // stencil lets each pixel darken once however many casters cover it.
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    // A closed mesh squashed flat covers its shadow twice, once with the faces toward the sun and once
    // with those away from it, in opposite windings: culling one of them halves the pass's pixels.
    glEnable(GL_CULL_FACE);
    use(kShadow);
    ShaderProgram& shadow = *I.surfaces[kShadow];
    glUniform1f(shadow.Uniform("uShadowAlpha"), look_.shadowStrength);
    const Mat4 flatten = FlattenOnto(kShadowHeight, sunTravel);
    glUniformMatrix4fv(shadow.Uniform("uFlatten"), 1, GL_FALSE, glm::value_ptr(flatten));
    for (std::size_t bi = 0; bi < I.batches.size(); ++bi) {
      const Batch& b = I.batches[bi];
      const auto [first, count] = I.batchRanges[bi];
      if (!count || !CastsShadow(b.style)) continue;
      glBindVertexArray(b.mesh->vao);
      BindInstances(first);
      glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
      ++stats_.drawCalls;
    }
    glDisable(GL_STENCIL_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);

    // ---- 4. transparent meshes, back to front ----
    if (!I.transparent.empty()) {
      std::sort(I.transparent.begin(), I.transparent.end(),
                [](const Transparent& a, const Transparent& b) { return a.distance > b.distance; });
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(I.transparentInstances.size() * sizeof(float)),
                   I.transparentInstances.data(), GL_STREAM_DRAW);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      for (const Transparent& t : I.transparent) {
        use(t.style);
        glBindVertexArray(t.mesh->vao);
        BindInstances(t.instance);
        glDrawElementsInstanced(GL_TRIANGLES, t.mesh->indexCount, GL_UNSIGNED_INT, nullptr, 1);
        ++stats_.drawCalls;
        ++stats_.transparentMeshes;
      }
      glDepthMask(GL_TRUE);
    }
    glDisable(GL_CULL_FACE);

    // ---- 5. particles: dark ones (smoke) cover, bright ones also glow ----
    I.additive.clear();
    I.blended.clear();
    for (ParticleSystem* ps : world.particleSystems()) {
      if (ps->particles().empty()) continue;
      const int layer = ps->object().layer;
      if (layer >= 0 && layer < 32 && !(cam.cullingMask & (1u << layer))) continue;
      for (const Particle& p : ps->particles()) {
        const float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
        const Color c = p.color;
        const float luminance = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
        // Grows as it ages and fades out toward its end.
        const float size = p.size * (0.7f + 0.9f * t);
        const float alpha = c.a * (1.0f - t * t);
        const Vec3 to = p.position - v.position;
        if (glm::dot(to, v.forward) < -size) continue;
        (luminance > 0.4f ? I.additive : I.blended).push_back({p.position.x, p.position.y, p.position.z, size, c.r, c.g, c.b, alpha});
      }
    }
    stats_.particles = static_cast<int>(I.additive.size() + I.blended.size());
    if (stats_.particles > 0) {
      ShaderProgram& pp = *I.particle;
      pp.Use();
      glUniformMatrix4fv(pp.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(v.viewProj));
      glUniform3fv(pp.Uniform("uCameraRight"), 1, glm::value_ptr(v.right));
      glUniform3fv(pp.Uniform("uCameraUp"), 1, glm::value_ptr(v.up));
      glUniform3fv(pp.Uniform("uCameraPos"), 1, glm::value_ptr(v.position));
      glUniform3fv(pp.Uniform("uFogColor"), 1, glm::value_ptr(Rgb(look_.fog)));
      glUniform1f(pp.Uniform("uFogDensity"), look_.fogDensity);
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
      glBindVertexArray(I.quadVao);
      glBindBuffer(GL_ARRAY_BUFFER, I.particleBuffer);
      for (int pass = 0; pass < 2; ++pass) {
        auto& list = pass == 0 ? I.blended : I.additive;
        if (list.empty()) continue;
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUniform1f(pp.Uniform("uCover"), pass == 0 ? 1.0f : kGlowCover);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(ParticleInstance)), list.data(), GL_STREAM_DRAW);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), nullptr);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), reinterpret_cast<void*>(4 * sizeof(float)));
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(list.size()));
        ++stats_.drawCalls;
      }
      glDepthMask(GL_TRUE);
    }

    // ---- 6. lines and trails as camera-facing ribbons ----
    I.strips.clear();
    for (Renderer* r : world.renderers()) {
      I.points.clear();
      I.widths.clear();
      I.colors.clear();
      if (auto* line = dynamic_cast<LineRenderer*>(r)) {
        const int n = line->positionCount();
        for (int k = 0; k < n; ++k) {
          const float t = n > 1 ? static_cast<float>(k) / static_cast<float>(n - 1) : 0.0f;
          I.points.push_back(line->WorldPosition(k));
          I.widths.push_back(line->WidthAt(t));
          I.colors.push_back(line->ColorAt(t));
        }
      } else if (auto* trail = dynamic_cast<TrailRenderer*>(r)) {
        const auto& pts = trail->points();
        const int n = static_cast<int>(pts.size());
        // Oldest first; the newest point carries the start width and colour.
        for (int k = 0; k < n; ++k) {
          const float t = n > 1 ? 1.0f - static_cast<float>(k) / static_cast<float>(n - 1) : 0.0f;
          I.points.push_back(pts[static_cast<std::size_t>(k)].position);
          I.widths.push_back(math::LerpUnclamped(trail->startWidth, trail->endWidth, t));
          I.colors.push_back(math::Lerp(trail->startColor, trail->endColor, t));
        }
        if (n > 0 && math::Distance(pts.back().position, trail->object().position()) > 1e-3f) {
          I.points.push_back(trail->object().position());
          I.widths.push_back(trail->startWidth);
          I.colors.push_back(trail->startColor);
        }
      } else {
        continue;
      }
      const int layer = r->object().layer;
      if (layer < 0 || layer >= 32 || !(cam.cullingMask & (1u << layer))) continue;
      if (I.points.size() < 2 || !cam.IsVisible(r->bounds())) continue;
      const Color tint = r->material().color;
      auto side = [&](std::size_t k) {
        const Vec3 prev = I.points[k > 0 ? k - 1 : k], next = I.points[k + 1 < I.points.size() ? k + 1 : k];
        Vec3 dir = next - prev;
        Vec3 s = glm::cross(dir, v.position - I.points[k]);
        const float len = glm::length(s);
        return len > 1e-6f ? s / len * (I.widths[k] * 0.5f) : Vec3(0);
      };
      Vec3 prevSide = side(0);
      for (std::size_t k = 0; k + 1 < I.points.size(); ++k) {
        const Vec3 nextSide = side(k + 1);
        const Vec3 a = I.points[k], b = I.points[k + 1];
        const Color ca = I.colors[k], cb = I.colors[k + 1];
        auto vert = [&](const Vec3& p, const Color& c) {
          I.strips.push_back({p.x, p.y, p.z, c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a});
        };
        vert(a - prevSide, ca); vert(a + prevSide, ca); vert(b + nextSide, cb);
        vert(a - prevSide, ca); vert(b + nextSide, cb); vert(b - nextSide, cb);
        prevSide = nextSide;
        ++stats_.stripSegments;
      }
    }
    if (!I.strips.empty()) {
      ShaderProgram& sp = *I.strip;
      sp.Use();
      glUniformMatrix4fv(sp.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(v.viewProj));
      glUniform3fv(sp.Uniform("uCameraPos"), 1, glm::value_ptr(v.position));
      glUniform3fv(sp.Uniform("uFogColor"), 1, glm::value_ptr(Rgb(look_.fog)));
      glUniform1f(sp.Uniform("uFogDensity"), look_.fogDensity);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      glBindVertexArray(I.stripVao);
      glBindBuffer(GL_ARRAY_BUFFER, I.stripBuffer);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(I.strips.size() * sizeof(StripVertex)), I.strips.data(), GL_STREAM_DRAW);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(I.strips.size()));
      ++stats_.drawCalls;
      glDepthMask(GL_TRUE);
    }
    glDisable(GL_SCISSOR_TEST);
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

}  // namespace engine
