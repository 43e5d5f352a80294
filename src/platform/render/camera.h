// Cameras: a view of the scene from an object's position and rotation.
//
// A camera looks along its object's forward (+z) with its up along the object's up. Screen points are
// pixels with the origin at the bottom-left corner and y up, the same as pointer positions; their z is
// the distance in front of the camera along its forward, in world units (negative behind it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/bounds.h"

namespace engine {

class Renderer;
class RenderWorld;

enum class TextureFormat { RGBA8, RGBAHalf, Depth };
enum class FilterMode { Point, Bilinear, Trilinear };

// A picture a camera renders into instead of the screen (drawn by the GL renderer).
struct RenderTexture {
  int width = 0;
  int height = 0;
  int depthBits = 24;
  TextureFormat format = TextureFormat::RGBA8;
  FilterMode filter = FilterMode::Bilinear;
};

class Camera : public Component {
 public:
  // A part of the screen, in fractions of its width and height.
  struct Rect {
    float x = 0, y = 0, width = 1, height = 1;
  };
  enum class ClearFlags { Skybox, SolidColor, Depth, Nothing };

  float fieldOfView = 60.0f;     // vertical, degrees
  float nearClipPlane = 0.3f;    // world units
  float farClipPlane = 1000.0f;  // world units
  Rect rect;                     // viewport on the screen (or on the target texture)
  float depth = 0;               // cameras draw in increasing depth
  uint32_t cullingMask = 0xFFFFFFFFu;  // layers it draws
  ClearFlags clearFlags = ClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
  std::shared_ptr<RenderTexture> targetTexture;  // none: the screen

  // The first active camera tagged "MainCamera"; else the only active camera; else null.
  static Camera* main();
  static Camera* Main(Engine& engine);
  // Every enabled camera on an active object, in the order they were switched on.
  static const std::vector<Camera*>& allCameras();

  // The viewport in pixels of the screen (engine.screenWidth/Height) or of the target texture.
  Rect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;  // width / height

  Vec3 WorldToScreenPoint(const Vec3& world) const;
  // The world point at screen (x, y) and distance z in front of the camera.
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;
  // A ray from the near plane through screen point (x, y) (z is ignored).
  Ray ScreenPointToRay(const Vec3& screen) const;
  Ray ScreenPointToRay(const Vec2& screen) const { return ScreenPointToRay(Vec3(screen, 0)); }
  // Viewport points: (0, 0) bottom-left to (1, 1) top-right of this camera's rect; z as above.
  Vec3 WorldToViewportPoint(const Vec3& world) const;

  // Whether any part of the box lies inside this camera's view (between the near and far planes).
  bool IsVisible(const Bounds& worldBounds) const;
  // Whether this camera, active and drawing the renderer's layer, sees it.
  bool Sees(const Renderer& renderer) const;

  // Takes every setting of another camera (not its position, which is its object's).
  void CopyFrom(const Camera& other);

  // Called just before this camera draws, each frame while it is active.
  using PreRenderCallback = std::function<void(Camera&)>;
  int AddPreRenderCallback(PreRenderCallback cb);
  void RemovePreRenderCallback(int id);
  void RunPreRender();

  void OnEnable() override;
  void OnDisable() override;
  ~Camera() override;

 private:
  // The view in camera space: tangents of the half angles, and the clip planes, sanitised.
  struct View {
    float tanX, tanY, nearZ, farZ;
  };
  View view() const;
  Vec3 ToCamera(const Vec3& world) const;
  Vec3 FromCamera(const Vec3& local) const;

  std::vector<std::pair<int, PreRenderCallback>> pre_render_;
  int next_callback_ = 1;
  RenderWorld* world_ = nullptr;  // where it is registered while active
  friend class RenderWorld;
};

}  // namespace engine
