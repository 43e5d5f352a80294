/*
 * Converts points between world, viewport and screen space, and decides which boxes and renderers
 * a camera sees. Conversions pass through camera space and use the sanitised angles and planes
 * that view() derives from the public fields on each call. pixelRect() feeds both the aspect ratio
 * and the screen mapping, so the two agree when the viewport or target changes. Enabling registers
 * the camera with the engine's RenderWorld, which the static lookups read.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/render/render_world.h"
#include "platform/render/renderer.h"

namespace engine {

namespace {
constexpr float kMinDepth = 1e-6f;
}

Camera* Camera::main() { return Main(Engine::Current()); }

Camera* Camera::Main(Engine& engine) { return RenderWorld::Of(engine).mainCamera(); }

const std::vector<Camera*>& Camera::allCameras() { return RenderWorld::Of(Engine::Current()).cameras(); }

Camera::~Camera() {
  if (world_) world_->Remove(this);
}

void Camera::OnEnable() {
  RenderWorld::Of(engine()).Add(this);
}

void Camera::OnDisable() {
  if (world_) world_->Remove(this);
}

Camera::Rect Camera::pixelRect() const {
  float w = static_cast<float>(targetTexture ? targetTexture->width : engine().screenWidth());
  float h = static_cast<float>(targetTexture ? targetTexture->height : engine().screenHeight());
  // Clip the viewport to the screen, as a camera cannot draw outside it.
  float x0 = math::Clamp01(rect.x), y0 = math::Clamp01(rect.y);
  // Both edges are clamped before subtracting, so a viewport hanging off the left loses width
  // instead of sliding: x = -0.25 with width 1 gives edges 0 and 0.75.
  float x1 = math::Clamp01(rect.x + rect.width), y1 = math::Clamp01(rect.y + rect.height);
  return {x0 * w, y0 * h, std::max(x1 - x0, 0.0f) * w, std::max(y1 - y0, 0.0f) * h};
}

int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().width)); }
int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().height)); }

float Camera::aspect() const {
  Rect r = pixelRect();
  return r.width > 0 && r.height > 0 ? r.width / r.height : 1.0f;
}

Camera::View Camera::view() const {
  float fov = std::isfinite(fieldOfView) ? math::Clamp(fieldOfView, 0.01f, 179.0f) : 60.0f;
  float tanY = std::tan(fov * 0.5f * math::kDeg2Rad);
  float nearZ = std::isfinite(nearClipPlane) ? std::max(nearClipPlane, 1e-4f) : 0.3f;
  // Far is kept beyond near, so the depth range stays open even when the two fields are equal or
  // swapped.
  float farZ = std::isfinite(farClipPlane) ? std::max(farClipPlane, nearZ * 1.0001f) : 1000.0f;
  return {tanY * aspect(), tanY, nearZ, farZ};
}

Vec3 Camera::ToCamera(const Vec3& world) const {
  return math::Rotate(math::Inverse(object().rotation()), world - object().position());
}

Vec3 Camera::FromCamera(const Vec3& local) const {
  return object().position() + math::Rotate(object().rotation(), local);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
  const View v = view();
  Vec3 c = ToCamera(world);
  // A point in the camera's own plane has no projection; keep the numbers finite.
  float z = std::fabs(c.z) < kMinDepth ? std::copysign(kMinDepth, c.z) : c.z;
  float nx = c.x / (z * v.tanX), ny = c.y / (z * v.tanY);
  // The unadjusted depth is returned, so callers can tell a point behind the camera by its
  // negative z; its x and y come out mirrored by the division.
  return {(nx + 1) * 0.5f, (ny + 1) * 0.5f, c.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  Rect r = pixelRect();
  Vec3 vp = WorldToViewportPoint(world);
  return {r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z};
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
  const View v = view();
  Rect r = pixelRect();
  // Maps pixels to -1..1 across the viewport: x = 600 in one 800 wide starting at 0 gives 0.5,
  // which at z = 10 with tanX = 1 lands 5 units to the right. An empty viewport uses its centre.
  float nx = r.width > 0 ? (screen.x - r.x) / r.width * 2 - 1 : 0;
  float ny = r.height > 0 ? (screen.y - r.y) / r.height * 2 - 1 : 0;
  return FromCamera({nx * v.tanX * screen.z, ny * v.tanY * screen.z, screen.z});
}

Ray Camera::ScreenPointToRay(const Vec3& screen) const {
  const View v = view();
  Vec3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, v.nearZ});
  return {nearPoint, math::Normalized(nearPoint - object().position())};
}

bool Camera::IsVisible(const Bounds& b) const {
  const View v = view();
  Vec3 corners[8];
  for (int i = 0; i < 8; ++i)
    corners[i] = ToCamera({(i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z});
  // Culled when every corner lies outside one and the same plane of the view (conservative near edges).
  auto allOutside = [&](auto outside) {
    for (const Vec3& c : corners)
      if (!outside(c)) return false;
    return true;
  };
  if (allOutside([&](const Vec3& c) { return c.z < v.nearZ; })) return false;
  if (allOutside([&](const Vec3& c) { return c.z > v.farZ; })) return false;
  // Multiplying by the depth instead of dividing keeps the side tests valid for corners behind the
  // camera. A huge box can surround the view with no corner inside it, and is kept because no
  // single plane has all eight outside.
  if (allOutside([&](const Vec3& c) { return c.x > c.z * v.tanX; })) return false;
  if (allOutside([&](const Vec3& c) { return c.x < -c.z * v.tanX; })) return false;
  if (allOutside([&](const Vec3& c) { return c.y > c.z * v.tanY; })) return false;
  if (allOutside([&](const Vec3& c) { return c.y < -c.z * v.tanY; })) return false;
  return true;
}

bool Camera::Sees(const Renderer& r) const {
  if (!IsActiveAndEnabled() || !r.IsActiveAndEnabled()) return false;
  const int layer = r.object().layer;
  // The range check comes first because shifting a 32-bit value by a negative count or by 32 or
  // more is undefined.
  if (layer < 0 || layer >= 32 || !(cullingMask & (1u << layer))) return false;
  return IsVisible(r.bounds());
}

void Camera::CopyFrom(const Camera& o) {
  fieldOfView = o.fieldOfView;
  nearClipPlane = o.nearClipPlane;
  farClipPlane = o.farClipPlane;
  rect = o.rect;
  depth = o.depth;
  cullingMask = o.cullingMask;
  clearFlags = o.clearFlags;
  backgroundColor = o.backgroundColor;
  // The texture is shared, so both cameras then target the same one; pre-render callbacks are not
  // copied.
  targetTexture = o.targetTexture;
}

int Camera::AddPreRenderCallback(PreRenderCallback cb) {
  int id = next_callback_++;
  pre_render_.emplace_back(id, std::move(cb));
  return id;
}

void Camera::RemovePreRenderCallback(int id) {
  std::erase_if(pre_render_, [id](const auto& p) { return p.first == id; });
}

void Camera::RunPreRender() {
  // A callback may add or remove callbacks; run those present when drawing began.
  auto callbacks = pre_render_;
  // Because this is a copy, a callback removed partway still runs this time.
  for (auto& [id, cb] : callbacks)
    if (cb) cb(*this);
}

}  // namespace engine
