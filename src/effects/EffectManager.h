// The battle's effects requested by position: pooled explosions, energy orbs that fly to the player's
// tank and pay out energy, the EMP wave, debris cubes, and the effect missiles of the power-ups.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace engine {
class ParticleSystem;
class RigidBody;
}

namespace ironrace {

class Enemy;
class EnergyEffect;
class CubeParticles;

// An effect missile: flies at 40 units per second to its aim, calls back on impact, plays its blast and
// shrinks away. Held and ticked by EffectManager, not a component.
struct DirectMissle {
  engine::SceneObject* Missle = nullptr;   // the body, hidden while idle
  engine::ParticleSystem* Blast = nullptr; // impact effect (napalm: also the aim point)
  float Speed = 3;                         // shrink rate after impact, scale units per second
  int State = 0;                           // 0 idle, 1 flying, 2 fading
  std::function<void()> onCollide;
  engine::Ref<engine::SceneObject> Target;
  engine::Vec3 staticPosition{0};
  bool isTarget = false;

  // Follows `enemyTransform` (never cleared once set).
  void Play(engine::SceneObject* enemyTransform, std::function<void()> action);
  // Flies to a fixed point from 20 above and 5, 5 beside it.
  void Play(const engine::Vec3& markedPosition, std::function<void()> action);
  void Update();
};

struct CubeEffectParams {
  int Numbers = 0;
  float MinSize = 1, MaxSize = 1;
  float MinLifeTime = 1, MaxLifeTime = 1;
  std::vector<engine::Color> Colors;
};

class EffectManager : public engine::Component {
 public:
  static EffectManager* Instance();

  std::vector<engine::ParticleSystem*> GunExplodeEffect;  // explosion pool, round-robin
  int ExpodeIndex = 0;
  std::vector<EnergyEffect*> Energy;                       // energy-orb pool, round-robin
  int EnergyIndex = 0;
  engine::SceneObject* SmokeScreen = nullptr;
  engine::ParticleSystem* Nova = nullptr;
  DirectMissle AirStrikeMissle;
  CubeParticles* cube = nullptr;
  DirectMissle PlasmaMissle;        // aimed at the local player's tank
  DirectMissle PlasmaMissleEnemy;   // aimed at the opponent
  engine::SceneObject* Napalm = nullptr;
  std::vector<DirectMissle> NapalmMissle;
  DirectMissle FireMissle;
  DirectMissle EnemyFireMissle;
  std::vector<DirectMissle*> ActiveMissles;
  DirectMissle Sniper;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void GunExploded(const engine::Vec3& position);
  void ShowEnergy(const engine::Vec3& position, int energy);
  void PlayNova(const engine::Vec3& playerTank);
  void GenerateCubes(const engine::Vec3& position, const engine::Vec3& direction, const CubeEffectParams& effectParams);
  void PlayAirStrike(const engine::Vec3& position, std::function<void()> action);
  void ShowNapalmEffect(const engine::Vec3& start, const engine::Vec3& rotation);
  void FireNapalm(int i);
  void ShootSniper(Enemy* target);
  void PlasmaAttack(engine::SceneObject* enemyTransform, bool isEnemy, std::function<void()> action);
  void FireAttack(engine::SceneObject* enemyTransform, bool isEnemy, std::function<void()> action);
  void stopSmoke() {}

 private:
  engine::Routine Explode();
};

// One energy orb: grows and spins for 0.7 s, then flies to the player's tank and pays its energy once.
class EnergyEffect : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> target;     // the player's tank, found when the orb first starts
  bool once = false;
  engine::Vec3 original{0};
  float timer = 0;
  engine::ParticleSystem* particles = nullptr;
  int energy = 0;

  void Awake() override;
  void Start() override;
  void Update() override;
  void PlayEffect(const engine::Vec3& start, int energy);
  void Disable();
};

// The debris pool: child cubes with rigid bodies, thrown and parked again after their life time.
class CubeParticles : public engine::Component {
 public:
  std::vector<engine::SceneObject*> cubes;
  int currentIndex = 0;
  float LifeTime = 3;

  void Start() override;
  void Emit(const engine::Vec3& position, const engine::Vec3& direction, const CubeEffectParams& effectParams);
  engine::Routine RemoveParticles(int index, float time);
};

}  // namespace ironrace
