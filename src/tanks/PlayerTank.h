// PlayerTank: the local player's tank. Adds what the player controls (the turret aimed with a stick and
// snapped onto nearby enemies, the machine gun while the attack button is held, the charged shot, the
// speed button, energy) and what it suffers (the damage multiplier while driving, armour, healing,
// destruction and a respawn on the spot). Feeds the HUD every frame.
//
// Controls, for the HUD and for a headless pilot alike:
//   ApplyMachineGun(stick direction) every frame; StickToward(point) gives the direction that aims at a
//   point; IsAttack / Attack(bool) for the attack button; StartChargedAttack() / ChargedAttack() for the
//   charged-shot button held / released; SpeedUp() / SpeedDown() for the faster button.
#pragma once

#include <vector>

#include "tanks/Tank.h"

namespace engine {
class LineRenderer;
class Collider;
}  // namespace engine

namespace ironrace {

class TrajectoryArc;
class RepoundEffect;
class DisolveEffect;

enum class TankState { Moving = 0, Destroyed = 1, Respawning = 2 };

class PlayerTank : public Tank {
 public:
  TankState tankState = TankState::Moving;
  bool IsMoving() const override { return tankState == TankState::Moving; }

  // --- effects, sounds and objects of the tank (tuning values; BuildTank sets them) ---
  engine::ParticleSystem* SpeedEffect = nullptr;   // its object's audio source is SpeedSound
  engine::ParticleSystem* Dash = nullptr;          // the charged shot leaves
  engine::ParticleSystem* HealParticles = nullptr;
  engine::ParticleSystem* Shield = nullptr;        // its object is shown while armour lasts
  engine::ParticleSystem* Exhaust = nullptr;       // stopped while attacking
  engine::ParticleSystem* SuperAttackParticles = nullptr;
  engine::ParticleSystem* RechargeHeal = nullptr;  // while respawning
  engine::ParticleSystem* BeamUp = nullptr;        // energy collected
  engine::SceneObject* head = nullptr;             // gun head: bullets and the charged shot leave here
  engine::AudioSource* audioSource = nullptr;      // charging sound
  engine::AudioSource* SpeedSound = nullptr;
  RepoundEffect* MuzzleEffect = nullptr;           // gun recoil on every shot
  DisolveEffect* Dissolve = nullptr;               // fades the model back in on respawn
  std::vector<engine::SceneObject*> Tires;         // spun while the tank runs
  engine::SceneObject* Charge = nullptr;           // the charge ball; local x scale is the charge, 0..4
  engine::LineRenderer* lineRenderer = nullptr;    // aiming line of the charged shot
  TrajectoryArc* arc = nullptr;
  engine::Collider* tankCollider = nullptr;        // bullets of this tank never touch it

  // --- tuning ---
  float DamageFactor = 1;        // multiplier of incoming damage (the smoke screen lowers it)
  float machineGunDelay = 0.1f;  // seconds between machine-gun shots
  float SnapAngle = 10;          // degrees within which the turret snaps onto an enemy
  float SnapDistance = 30;       // enemies nearer than this are snap candidates
  float ShootAngel = -45;        // degrees from stick angle to world yaw; the camera keeps it current
  float chargedAttackSpeed = 75; // base speed of the charged shot

  // --- state ---
  float Location = 0;            // progress along the route, 0..1, every frame
  float machineGunTimer = 0;     // seconds until the next shot may leave
  bool IsAttack = false;         // attack button held
  bool IsChargedAttack = false;  // charged-shot button held
  float multiplier = 1;          // incoming-damage multiplier while driving, 1..2
  float hitTime = 0;             // seconds before the multiplier starts to fall back
  bool attacking = false;        // the attack slow-down is in force
  int shotsFired = 0;            // machine-gun shots of this battle
  int chargedShotsFired = 0;     // charged shells of this battle

  using Tank::TakeHit;
  void TakeHit(float amount) override;
  void Die() override;
  void ApplyMachineGun(engine::Vec2 direction) override;
  void StopTank() override;
  void StopTank(float time) override;
  void StartSpeed(float buff) override;
  void TankStarted() override;
  void ControlSpeed(float factor, float time) override;
  void ControlSpeed(float factor) override;
  void NormalSpeed() override;
  // Pays `consumption` energy; plays "Error" and changes nothing when there is too little.
  virtual bool UseEnergy(int consumption);

  void Attack(bool v) { IsAttack = v; }
  void StartChargedAttack();
  // Releases the charge; fires the shell only for a charge above 1.
  void ChargedAttack();
  // Faster button; false (nothing done) while not Moving or while a power-up's speed change is in force.
  bool SpeedUp();
  bool SpeedDown();
  void GotEnergy(int value) override;
  // Refills energy by EnergyFillSpeed x elapsed while below the cap (may end a fraction above it).
  void UpdateEnergy();
  // Replaces the armour pool and shows the shield.
  void GotArmor(float amount);
  void Heal(float value);
  // Halves the machine-gun delay for `time` seconds.
  void StartSuperAttack(float time);

  // The stick direction that turns the turret toward `worldPoint` under the current ShootAngel.
  engine::Vec2 StickToward(const engine::Vec3& worldPoint) const;
  // The charge being built (the charge ball's local x scale), 0 when not charging.
  float ChargeScale() const;
  // Damage each machine-gun bullet carries: BulletDamage grown by the profile's level damage factor.
  int ShotDamage() const;

  void Awake() override;
  void Start() override;
  void Update() override;

 protected:
  void FireMachineGun();
  void GrowCharge(float dt);
  // Fires the charged shell with charge `scale`.
  void FireMissle(float scale);
  void finishSuperAttack();
  engine::Routine Respawn();
  void SetModelVisible(bool visible);

 private:
  float levelDamageFactor_ = 1;  // the profile's damage factor at the player's level, over the base
  std::vector<engine::Vec3> snapBuffer_;  // enemies near the turret, reused every frame
};

}  // namespace ironrace
