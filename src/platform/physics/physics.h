// Physics on Bullet: colliders, triggers, rigid bodies and queries.
//
// Colliders are components; each takes its object's layer and tag. A trigger collider reports
// OnTriggerEnter / Stay (every physics step) / Exit to the components of both objects; objects moved by
// code (setting their position each physics step) are tracked like any other. Exit is reported when an
// object inside a trigger is deactivated or destroyed. Queries see only active colliders.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

class PhysicsWorld;

// Layer numbers 0..31 and their names. Masks are bit sets of layers.
namespace layers {
inline constexpr int kDefault = 0;
inline constexpr uint32_t kAll = 0xFFFFFFFFu;
int NameToLayer(std::string_view name);          // -1 when unknown
std::string LayerToName(int layer);
void SetLayerName(int layer, std::string name);  // the game names its layers at start-up
uint32_t Mask(std::initializer_list<std::string_view> names);
inline uint32_t Bit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }
}  // namespace layers

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

class Collider : public Component {
 public:
  ~Collider() override;
  bool isTrigger = false;
  Vec3 center{0, 0, 0};  // local offset of the shape
  virtual ColliderShape shape() const = 0;
  // Switching a collider off removes it from triggers (with exits) and queries.
  void SetColliderEnabled(bool on);
  bool colliderEnabled() const { return collider_enabled_; }
  class RigidBody* attachedRigidBody() const;
  // World-space axis-aligned bounds.
  void Bounds(Vec3& min, Vec3& max) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  friend class PhysicsWorld;
  bool collider_enabled_ = true;
  void* impl_ = nullptr;  // the world's record of this collider
};

class BoxCollider : public Collider {
 public:
  explicit BoxCollider(Vec3 size = {1, 1, 1}) : size(size) {}
  Vec3 size;
  ColliderShape shape() const override { return ColliderShape::Box; }
};

class SphereCollider : public Collider {
 public:
  explicit SphereCollider(float radius = 0.5f) : radius(radius) {}
  float radius;
  ColliderShape shape() const override { return ColliderShape::Sphere; }
};

// Capsule along the local y axis; height includes both caps.
class CapsuleCollider : public Collider {
 public:
  CapsuleCollider(float radius = 0.5f, float height = 2.0f) : radius(radius), height(height) {}
  float radius, height;
  ColliderShape shape() const override { return ColliderShape::Capsule; }
};

// A static triangle mesh (the ground). Triangles are in local space.
class MeshCollider : public Collider {
 public:
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;  // three per triangle
  ColliderShape shape() const override { return ColliderShape::Mesh; }
  // A flat rectangle of the given size on the local x-z plane, centred on the origin.
  static void MakePlane(MeshCollider& m, float sizeX, float sizeZ);
};

enum class ForceMode { Force, Impulse, VelocityChange };

// A body moved by the physics. Dynamic bodies fall and collide; kinematic ones follow their object.
// A body freezes while its object is inactive and resumes where it was set when reactivated.
class RigidBody : public Component {
 public:
  explicit RigidBody(float mass = 1.0f) : mass(mass) {}
  ~RigidBody() override;
  float mass;
  bool useGravity = true;
  bool isKinematic = false;
  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;
  void SetAngularVelocity(const Vec3& v);
  void AddForce(const Vec3& f, ForceMode mode = ForceMode::Force);
  void SetUseGravity(bool on);
  void SetKinematic(bool on);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  void* impl_ = nullptr;
  Vec3 pending_velocity_{0};
};

struct RaycastHit {
  Vec3 point{0};
  Vec3 normal{0};
  float distance = 0;
  Collider* collider = nullptr;
  SceneObject* object() const { return collider ? &collider->object() : nullptr; }
};

// The physics world of an engine: Engine::Service<PhysicsWorld>(). It steps in the engine's physics step.
class PhysicsWorld : public EngineSystem {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  static PhysicsWorld& Of(Engine& e) { return e.Service<PhysicsWorld>(); }

  Vec3 gravity() const;
  void SetGravity(const Vec3& g);
  // Layer collision matrix: whether colliders on layers a and b touch (both ways). All pairs by default.
  void SetLayerCollision(int a, int b, bool collide);
  bool LayersCollide(int a, int b) const;
  // Never let these two colliders touch or trigger each other.
  void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);

  // Nearest hit along the ray within maxDistance (infinity for unlimited) on the layers of `mask`.
  // Trigger colliders are hit unless `hitTriggers` is false.
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance, uint32_t mask = layers::kAll,
                                    bool hitTriggers = true);
  // Every active collider that touches the sphere (distance <= radius), on the layers of `mask`.
  std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, uint32_t mask = layers::kAll);
  // As above into a caller's buffer, no allocation once it is large enough; returns the count.
  std::size_t OverlapSphere(const Vec3& center, float radius, uint32_t mask, std::vector<Collider*>& out);

  // EngineSystem
  void PhysicsStep(float dt) override;
  void ObjectActivationChanged(SceneObject& obj, bool active) override;
  void ObjectDestroyed(SceneObject& obj) override;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
