// Renderers: the things a camera draws. Each is a component on a scene object and reports its bounds
// in world space; a renderer is visible when it is enabled, its object is active and at least one
// active camera whose culling mask holds the object's layer sees its bounds.
//
// Switching a renderer off (SetEnabled(false)) hides it and leaves everything else of its object alone.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/bounds.h"
#include "platform/render/material.h"

namespace engine {

class RenderWorld;

class Renderer : public Component {
 public:
  ~Renderer() override;
  // Subclasses that override these call them too: they keep the renderer on the drawing list.
  void OnEnable() override;
  void OnDisable() override;

  // This renderer's own material instance.
  Material& material() { return material_; }
  const Material& material() const { return material_; }
  void SetMaterial(const Material& m) { material_ = m; }

  // World-space bounds of what this renderer draws.
  virtual Bounds bounds() const = 0;
  // Seen by any active camera this frame (see the top of this file).
  bool isVisible() const;

 private:
  friend class RenderWorld;
  Material material_;
  RenderWorld* world_ = nullptr;  // where it is registered while enabled
};

enum class PrimitiveType { Cube, Sphere, Cylinder, Capsule, Plane, Mesh, Cone, Wedge };

// Draws one primitive shape, or a named mesh (RenderWorld::SetMesh). The usual unit shapes: cube and sphere
// of size 1, cylinder, capsule and cone of diameter 1 and height 2 (along y, the cone's tip up), plane of
// 10 x 10 on the x-z plane, and a wedge: the unit cube cut from its top back edge (-z) to its bottom front
// edge (+z), a ramp rising toward the back.
class MeshRenderer : public Renderer {
 public:
  explicit MeshRenderer(PrimitiveType shape = PrimitiveType::Cube) : primitive(shape) {}
  // A named mesh with its local bounds.
  MeshRenderer(std::string meshName, const Bounds& localMeshBounds)
      : primitive(PrimitiveType::Mesh), mesh(std::move(meshName)), meshBounds(localMeshBounds) {}

  PrimitiveType primitive;
  std::string mesh;                 // name of the mesh when primitive is Mesh
  std::optional<Bounds> meshBounds;  // local bounds of the named mesh; a unit cube when unknown

  Bounds localBounds() const;
  Bounds bounds() const override;
};

// A polyline with widths and colours interpolated from its start to its end.
class LineRenderer : public Renderer {
 public:
  bool useWorldSpace = true;  // points in world space; otherwise in the object's local space
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Color startColor = Color::White();
  Color endColor = Color::White();

  int positionCount() const { return static_cast<int>(points_.size()); }
  // Grows with points at the origin or drops points from the end; a negative count means 0.
  void SetPositionCount(int count);
  // Room for `count` points without changing them: a line first drawn mid-game then grows into it.
  void ReservePositions(int count) { points_.reserve(static_cast<std::size_t>(std::max(count, 0))); }
  // An index outside [0, positionCount) changes nothing and logs a warning.
  void SetPosition(int index, const Vec3& point);
  Vec3 GetPosition(int index) const;  // zero outside the range
  void SetPositions(std::vector<Vec3> points);
  const std::vector<Vec3>& positions() const { return points_; }
  // Point `index` in world space.
  Vec3 WorldPosition(int index) const;
  // Width and colour at a fraction t of the line, 0 at the start and 1 at the end.
  float WidthAt(float t) const;
  Color ColorAt(float t) const;

  Bounds bounds() const override;

 private:
  std::vector<Vec3> points_;
};

// A ribbon left behind a moving object: each late tick it records the object's position when it has
// moved at least `minVertexDistance`, and forgets points older than `time` seconds of game time.
class TrailRenderer : public Renderer {
 public:
  struct Point {
    Vec3 position;
    double birth;  // game time it was recorded
  };

  float time = 0.5f;                // seconds a point lives
  float minVertexDistance = 0.1f;
  float startWidth = 1.0f;          // at the newest point
  float endWidth = 0.0f;            // at the oldest point
  Color startColor = Color::White();
  Color endColor = Color(1, 1, 1, 0);
  bool emitting = true;             // records new points

  // Room for a trail at a high frame rate, made with the renderer: pooled projectiles build theirs before
  // the battle, and a deque would allocate a block every 16 points for as long as the trail moves.
  static constexpr std::size_t kPointRoom = 64;
  TrailRenderer() { points_.reserve(kPointRoom); }

  // Forgets every point, e.g. when a pooled projectile is fired from somewhere else.
  void Clear() { points_.clear(); }
  const std::vector<Point>& points() const { return points_; }  // oldest first
  int positionCount() const { return static_cast<int>(points_.size()); }

  Bounds bounds() const override;
  void LateUpdate() override;
  void OnDisable() override {
    Clear();
    Renderer::OnDisable();
  }

 private:
  void Forget(double now);
  std::vector<Point> points_;
};

}  // namespace engine
