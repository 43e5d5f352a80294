// Particle systems: emit, age and forget particles in frame ticks of game time.
//
// A system runs cycles of `duration` seconds. A looping system plays until stopped; a system that does
// not loop stops emitting after one cycle and stops playing by itself once its last particle has died.
// Play and Stop act on the systems of the child objects too, unless asked not to. Deactivating the
// object stops the system and forgets its particles; with `playOnAwake` it plays again on activation.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/render/light.h"

namespace engine {

struct Particle {
  Vec3 position;     // world space
  Vec3 velocity;     // world units per second
  float age = 0;     // seconds
  float lifetime = 1;
  float size = 1;
  Color color;
};

enum class StopBehavior { StopEmitting, StopEmittingAndClear };

class RenderWorld;

class ParticleSystem : public Component {
 public:
  ~ParticleSystem() override;
  struct Burst {
    float time = 0;  // seconds into each cycle
    int count = 0;
  };

  float duration = 5.0f;     // seconds of one cycle
  bool loop = true;
  bool playOnAwake = false;  // play whenever the object is activated
  float emissionRate = 10;   // particles per second while emitting
  std::vector<Burst> bursts;
  float startLifetime = 1.0f;  // seconds each particle lives
  float startSpeed = 5.0f;     // along the object's forward, within a cone of `spreadAngle`
  float spreadAngle = 25.0f;   // degrees off the forward (a ring: off its plane)
  // Ring: particles fly out in every direction of the plane round the object's up axis, as a shock wave
  // over the ground does, instead of within a cone round its forward.
  bool ring = false;
  float startSize = 1.0f;
  Color startColor = Color::White();
  int maxParticles = 1000;
  Ref<Light> light;  // optional: switched on while the system plays, off when it stops

  void Play(bool withChildren = true);
  void Stop(bool withChildren = true, StopBehavior behavior = StopBehavior::StopEmitting);
  // Forgets every live particle.
  void Clear(bool withChildren = true);
  // Emits `count` particles now, playing or not.
  void Emit(int count);
  // Sizes the particle buffer for the system's busiest moment (a replay while the last cycle's particles
  // still live), so that playing it never allocates. The first Play does it too; a scene calls it at build.
  void Reserve();
  // Reserve() on every particle system of the engine's objects, active or not; or of one object's tree.
  static void ReserveAll(Engine& engine);
  static void ReserveIn(SceneObject& root);

  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  // Playing, or particles still alive.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  float time() const { return time_; }  // seconds into the current cycle
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }

  // Reports that a particle of this system hit `other`: every component of `other` gets
  // OnParticleCollision(this system's object), and every component of this system's object gets
  // OnParticleCollision(other). Only a live system on an active object has particles to hit with;
  // returns whether the hit was delivered.
  bool EmitCollision(SceneObject& other);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void PlaySelf();
  void StopSelf(StopBehavior behavior);
  void SpawnOne();
  void FireBursts(float from, float to, bool cycleStart);
  void SetLight(bool on);

  friend class RenderWorld;
  RenderWorld* world_ = nullptr;  // where it is registered while enabled
  std::vector<Particle> particles_;
  bool playing_ = false;
  bool emitting_ = false;
  float time_ = 0;
  float emit_debt_ = 0;     // fractional particles carried between frames
  Random rng_;
};

}  // namespace engine
