// The battle's effects requested by position: pooled explosions, energy orbs that fly to the player's
// tank and pay out energy, the EMP wave, debris cubes, and the effect missiles of the power-ups.
#pragma once

#include <functional>
#include <vector>

#include "effects/CubeEffectParams.h"
#include "effects/DirectMissle.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace engine {
class Collider;
class ParticleSystem;
}

namespace ironrace {

class Damagable;
class EnergyEffect;
class CubeParticles;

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
  void ShootSniper(Damagable* target);
  void PlasmaAttack(engine::SceneObject* enemyTransform, bool isEnemy, std::function<void()> action);
  void FireAttack(engine::SceneObject* enemyTransform, bool isEnemy, std::function<void()> action);
  void stopSmoke() {}

 private:
  engine::Routine Explode();
  engine::Vec3 NapalmBlast(int i) const;
  void NapalmImpact(int i);
  // Kept between uses so that an impact allocates nothing.
  std::vector<engine::Collider*> hits_;
  std::vector<engine::Ref<Damagable>> targets_;
  engine::Ref<Damagable> sniperTarget_;
};

}  // namespace ironrace
