// The render state of an engine: Engine::Service<RenderWorld>(). It knows the active cameras, caches
// loaded pictures and, at the drawing moment of each frame, runs the cameras' pre-render calls in
// increasing depth.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/mesh_data.h"
#include "platform/render/sprite.h"

namespace engine {

class Camera;
class Renderer;
class ParticleSystem;

class RenderWorld : public EngineSystem {
 public:
  explicit RenderWorld(Engine& engine);
  ~RenderWorld() override;
  RenderWorld(const RenderWorld&) = delete;
  RenderWorld& operator=(const RenderWorld&) = delete;
  static RenderWorld& Of(Engine& e) { return e.Service<RenderWorld>(); }

  // Enabled cameras on active objects, in the order they were switched on.
  const std::vector<Camera*>& cameras() const { return cameras_; }
  Camera* mainCamera() const;
  // Some active camera sees the renderer.
  bool AnyCameraSees(const Renderer& r) const;

  // Enabled renderers and particle systems on active objects, for whoever draws them.
  const std::vector<Renderer*>& renderers() const { return renderers_; }
  const std::vector<ParticleSystem*>& particleSystems() const { return particles_; }

  // Meshes made at run time (a road along a route, say), drawn by MeshRenderers that name them. Setting
  // a name again replaces its shape; version() tells a drawer that has a copy that it changed.
  void SetMesh(const std::string& name, MeshData mesh);
  const MeshData* FindMesh(std::string_view name) const;

  // A picture by path, loaded once per engine; a placeholder when it cannot be found (see sprite.h).
  std::shared_ptr<const Sprite> LoadSprite(std::string_view path);

  void Draw() override;

 private:
  friend class Camera;
  friend class Renderer;
  friend class ParticleSystem;
  void Add(Camera* c);
  void Remove(Camera* c);
  void Add(Renderer* r);
  void Remove(Renderer* r);
  void Add(ParticleSystem* p);
  void Remove(ParticleSystem* p);

  Engine& engine_;
  std::vector<Camera*> cameras_;
  std::vector<Renderer*> renderers_;
  std::vector<ParticleSystem*> particles_;
  std::unordered_map<std::string, MeshData> meshes_;
  std::vector<Camera*> draw_order_;  // scratch of Draw, kept to avoid a per-frame allocation
  std::unordered_map<std::string, std::shared_ptr<const Sprite>> sprites_;
};

}  // namespace engine
