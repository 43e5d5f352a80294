#include "platform/render/render_world.h"

#include <algorithm>
#include <cctype>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "platform/render/renderer.h"

namespace engine {

namespace {

// The file of a picture: the path as given, else with its first folder in lower case, as content folders
// are named ("Sprites/Heal" is content/sprites/Heal.svg).
std::optional<std::filesystem::path> FindSpriteFile(std::string_view path) {
  static const std::vector<std::string> kExtensions{".svg", ".png", ".jpg", ".jpeg", ".bmp"};
  if (auto file = FindContentFile(path, kExtensions)) return file;
  std::string lower(path);
  for (char& c : lower) {
    if (c == '/') break;
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (lower.find('/') == std::string::npos || lower == path) return std::nullopt;
  return FindContentFile(lower, kExtensions);
}

}  // namespace

RenderWorld::RenderWorld(Engine& engine) : engine_(engine) { engine_.AddSystem(this); }

RenderWorld::~RenderWorld() {
  for (Camera* c : cameras_) c->world_ = nullptr;
  for (Renderer* r : renderers_) r->world_ = nullptr;
  for (ParticleSystem* p : particles_) p->world_ = nullptr;
  engine_.RemoveSystem(this);
}

void RenderWorld::Add(Camera* c) {
  if (c->world_ == this) return;
  c->world_ = this;
  cameras_.push_back(c);
}

void RenderWorld::Remove(Camera* c) {
  std::erase(cameras_, c);
  if (c->world_ == this) c->world_ = nullptr;
}

void RenderWorld::Add(Renderer* r) {
  if (r->world_ == this) return;
  r->world_ = this;
  renderers_.push_back(r);
}

void RenderWorld::Remove(Renderer* r) {
  std::erase(renderers_, r);
  if (r->world_ == this) r->world_ = nullptr;
}

void RenderWorld::Add(ParticleSystem* p) {
  if (p->world_ == this) return;
  p->world_ = this;
  particles_.push_back(p);
}

void RenderWorld::Remove(ParticleSystem* p) {
  std::erase(particles_, p);
  if (p->world_ == this) p->world_ = nullptr;
}

void RenderWorld::SetMesh(const std::string& name, MeshData mesh) {
  auto& slot = meshes_[name];
  const uint64_t version = slot.version + 1;
  slot = std::move(mesh);
  slot.version = version;
}

const MeshData* RenderWorld::FindMesh(std::string_view name) const {
  auto it = meshes_.find(std::string(name));
  return it == meshes_.end() ? nullptr : &it->second;
}

Camera* RenderWorld::mainCamera() const {
  // The first active camera tagged "MainCamera", found without building lists: scripts ask every frame.
  for (Camera* c : cameras_)
    if (c->IsActiveAndEnabled() && c->object().tag == "MainCamera") return c;
  return cameras_.size() == 1 ? cameras_.front() : nullptr;
}

bool RenderWorld::AnyCameraSees(const Renderer& r) const {
  return std::any_of(cameras_.begin(), cameras_.end(), [&](const Camera* c) { return c->Sees(r); });
}

std::shared_ptr<const Sprite> RenderWorld::LoadSprite(std::string_view path) {
  std::string key(path);
  if (auto it = sprites_.find(key); it != sprites_.end()) return it->second;

  std::shared_ptr<Sprite> sprite;
  if (!IsSafeContentPath(path)) {
    log::Warning("Sprite path '" + key + "' leaves the content directory; showing a placeholder");
  } else if (auto file = FindSpriteFile(path)) {
    if (auto read = ReadSpriteFile(*file)) sprite = std::make_shared<Sprite>(*read);
    else log::Warning("Sprite '" + key + "' could not be read from " + file->string() + "; showing a placeholder");
  } else {
    log::Warning("Sprite '" + key + "' not found under " + ContentDirectory().string() + "; showing a placeholder");
  }
  if (!sprite) {
    sprite = std::make_shared<Sprite>();
    sprite->isPlaceholder = true;
  }
  sprite->name = key;
  // Cached either way, so a missing picture is reported once.
  sprites_.emplace(key, sprite);
  return sprite;
}

void RenderWorld::Draw() {
  if (cameras_.empty()) return;
  // A reused buffer and an insertion sort (stable, in place): drawing allocates nothing per frame.
  draw_order_.assign(cameras_.begin(), cameras_.end());
  for (std::size_t i = 1; i < draw_order_.size(); ++i)
    for (std::size_t k = i; k > 0 && draw_order_[k]->depth < draw_order_[k - 1]->depth; --k)
      std::swap(draw_order_[k], draw_order_[k - 1]);
  // Pre-render calls may switch cameras off; skip any that are no longer registered.
  for (Camera* c : draw_order_)
    if (std::find(cameras_.begin(), cameras_.end(), c) != cameras_.end()) c->RunPreRender();
}

}  // namespace engine
