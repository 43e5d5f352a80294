// Physics on Bullet: colliders, triggers, rigid bodies and queries.
//
// Colliders are components; each takes its object's layer and tag. A trigger collider reports
// OnTriggerEnter / Stay (every physics step) / Exit to the components of both objects; objects moved by
// code (setting their position each physics step) are tracked like any other. Exit is reported when an
// object inside a trigger is deactivated or destroyed. Queries see only active colliders.
//
// When things happen, within one physics step (PhysicsWorld::PhysicsStep):
//   1. colliders and bodies created, switched on or changed since the last step are built, and the poses
//      of objects moved by code are handed to Bullet;
//   2. Bullet steps; dynamic bodies' new poses are written back to their objects;
//   3. the calls: every OnTriggerExit, then every OnTriggerEnter and OnCollisionEnter, then every
//      OnTriggerStay. A pair that starts touching gets its Enter and its first Stay in the same step.
// Contacts are found at the poses the step starts from (Bullet's order): a tank placed by code in
// FixedUpdate meets the triggers at that place in the same step.
//
// Calls go to the active, enabled components of the collider's object and, when the collider belongs to
// a rigid body on a parent, of the body's object too. A component may deactivate or destroy objects or
// create colliders from any call. Switching a collider off, or deactivating or destroying its object,
// reports OnTriggerExit at once to everything still active that it was inside of or that was inside it
// (never to the object being switched off itself).
//
// Who reports: a pair where at least one collider is a trigger reports trigger calls, whatever moves
// them (two resting colliders that overlap from the start report as well). A pair of solid colliders
// where at least one is a dynamic rigid body collides and reports OnCollisionEnter. Colliders of the same
// object or of the same rigid body never touch each other; nor do pairs turned off by the layer matrix
// or IgnoreCollision.
//
// Units: metres, seconds, kilograms; velocity in m/s, angular velocity in radians/s, force in newtons.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

class PhysicsWorld;

// Layer numbers 0..31 and their names. Masks are bit sets of layers. Names are shared by every world of
// the process; layer 0 is "Default".
namespace layers {
inline constexpr int kDefault = 0;
inline constexpr uint32_t kAll = 0xFFFFFFFFu;
int NameToLayer(std::string_view name);          // -1 when unknown
std::string LayerToName(int layer);              // "" for an unnamed or invalid layer
void SetLayerName(int layer, std::string name);  // the game names its layers at start-up
// The mask of the named layers; an unknown name is logged and adds nothing.
uint32_t Mask(std::initializer_list<std::string_view> names);
inline uint32_t Bit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }
}  // namespace layers

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

// Derive colliders from the four shape classes below, never from Collider itself: the world reads a
// collider's fields by its shape().

// A collider's shape follows its object: position, rotation and (lossy) scale. Shape fields may be set
// right after AddComponent. Later changes to fields (and to the object's layer) are picked up before
// the next physics step; queries see new colliders and moved objects at once.
class Collider : public Component {
 public:
  ~Collider() override;
  bool isTrigger = false;
  Vec3 center{0, 0, 0};  // local offset of the shape (scaled with the object)
  virtual ColliderShape shape() const = 0;
  // Switching a collider off removes it from triggers (with exits) and queries.
  void SetColliderEnabled(bool on);
  bool colliderEnabled() const { return collider_enabled_; }
  // The rigid body this collider moves with: on its own object, else on the nearest parent; or null.
  class RigidBody* attachedRigidBody() const;
  // World-space axis-aligned bounds of the shape (exact, without Bullet's margins).
  void Bounds(Vec3& min, Vec3& max) const;
  // Shorthands for the object's tag and layer.
  const std::string& tag() const;
  bool CompareTag(std::string_view t) const { return tag() == t; }
  int layer() const;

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
  Vec3 size;  // full edge lengths
  ColliderShape shape() const override { return ColliderShape::Box; }
};

class SphereCollider : public Collider {
 public:
  explicit SphereCollider(float radius = 0.5f) : radius(radius) {}
  float radius;  // scaled by the largest axis of the object's scale
  ColliderShape shape() const override { return ColliderShape::Sphere; }
};

// Capsule along the local y axis; height includes both caps (a height below 2 x radius is a sphere).
class CapsuleCollider : public Collider {
 public:
  CapsuleCollider(float radius = 0.5f, float height = 2.0f) : radius(radius), height(height) {}
  float radius, height;
  ColliderShape shape() const override { return ColliderShape::Capsule; }
};

// A static triangle mesh (the ground). Triangles are in local space. It never becomes the shape of a
// dynamic body (it moves with its object like any collider when code moves it). A mesh whose indices
// are out of range or not a multiple of three is refused with an error and stays out of the world.
class MeshCollider : public Collider {
 public:
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;  // three per triangle
  ColliderShape shape() const override { return ColliderShape::Mesh; }
  // A flat rectangle of the given size on the local x-z plane, centred on the origin.
  static void MakePlane(MeshCollider& m, float sizeX, float sizeZ);
  // Call after changing vertices or indices of a mesh already in the world (it is rebuilt at once).
  void MeshChanged();
  uint64_t meshRevision() const { return mesh_revision_; }

 private:
  uint64_t mesh_revision_ = 0;
};

// How AddForce changes a dynamic body's velocity v (mass m, physics step dt):
//   Force          v += f * dt / m, during the next physics step (call it every step for a steady push)
//   Impulse        v += f / m, at once
//   VelocityChange v += f, at once, whatever the mass
enum class ForceMode { Force, Impulse, VelocityChange };

// A body moved by the physics. Dynamic bodies fall and collide; kinematic ones follow their object. Its
// shape is the first solid (else the first trigger) box, sphere or capsule collider on its own object;
// the other colliders of the object and its children move with it. A body without a collider still
// moves, it just touches nothing. A body freezes while its object is inactive and resumes where it was
// set when reactivated, with the velocity it had (or was given while inactive).
class RigidBody : public Component {
 public:
  explicit RigidBody(float mass = 1.0f) : mass(mass) {}
  ~RigidBody() override;
  float mass;  // kg; a value that is not positive is refused with an error (1 is used)
  bool useGravity = true;
  bool isKinematic = false;
  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;
  void SetAngularVelocity(const Vec3& v);
  // Forces on a kinematic body, or on a body whose object is inactive, do nothing.
  void AddForce(const Vec3& f, ForceMode mode = ForceMode::Force);
  void SetUseGravity(bool on);
  void SetKinematic(bool on);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  void* impl_ = nullptr;  // the world's record of this body
  Vec3 pending_velocity_{0};  // velocity while the body is not in the world
  Vec3 pending_angular_{0};
};

struct RaycastHit {
  Vec3 point{0};
  Vec3 normal{0};
  float distance = 0;
  Collider* collider = nullptr;
  SceneObject* object() const { return collider ? &collider->object() : nullptr; }
};

// What the world holds right now (for tests and tools).
struct PhysicsStats {
  std::size_t colliders = 0;         // collider records (active or not)
  std::size_t inWorld = 0;           // Bullet objects in the collision world
  std::size_t broadphasePairs = 0;   // pairs whose bounds overlap (Bullet's narrow phase looks at these)
  std::size_t touchingPairs = 0;     // pairs touching after the last step (triggers and contacts)
};

// The physics world of an engine: Engine::Service<PhysicsWorld>(). It steps in the engine's physics step.
class PhysicsWorld : public EngineSystem {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;
  static PhysicsWorld& Of(Engine& e) { return e.Service<PhysicsWorld>(); }

  Vec3 gravity() const;
  void SetGravity(const Vec3& g);  // (0, -9.81, 0) by default
  // Layer collision matrix: whether colliders on layers a and b touch (both ways). All pairs by default.
  // It applies to triggers as well as to solid contacts; queries use their own masks.
  void SetLayerCollision(int a, int b, bool collide);
  bool LayersCollide(int a, int b) const;
  // Never let these two colliders touch or trigger each other (for as long as both exist). A pair that
  // touches when it is ignored reports its exit in the next step.
  void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
  bool IsIgnored(const Collider* a, const Collider* b) const;

  // Nearest hit along the ray within maxDistance (infinity for unlimited) on the layers of `mask`.
  // Trigger colliders are hit unless `hitTriggers` is false. A collider the ray starts inside is not hit.
  // A zero or invalid direction, or a negative distance, hits nothing.
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance, uint32_t mask = layers::kAll,
                                    bool hitTriggers = true);
  // Every active collider that touches the sphere (distance <= radius), on the layers of `mask`, each
  // once, triggers included.
  std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, uint32_t mask = layers::kAll);
  // As above into a caller's buffer, no allocation once it is large enough; returns the count.
  // kOverlapRoom: what a reused buffer reserves up front, so that a battle's area queries never grow it.
  static constexpr std::size_t kOverlapRoom = 64;
  std::size_t OverlapSphere(const Vec3& center, float radius, uint32_t mask, std::vector<Collider*>& out);

  // Hands new colliders and the poses of objects moved by code to Bullet now. Queries and steps do this
  // themselves.
  void SyncTransforms();
  PhysicsStats stats() const;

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
