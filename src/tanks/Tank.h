// Tank: the base of the player's tank and the AI opponent. Drives the battle's route (one physics step at
// a time, straight at the next turn point, turning as it goes), counts nested stops, applies speed changes,
// burns when set on fire, rocks when knocked, and reports the finish to the battle driver.
//
// Turn points ("Section") and the finish line ("Finish") are met through trigger volumes: the tank needs a
// collider on its own object (BuildTank gives it one, tagged "Tank").
#pragma once

#include <vector>

#include "battle/core/TankTarget.h"
#include "platform/core/routine.h"
#include "tanks/Route.h"

namespace engine {
class ParticleSystem;
class AudioSource;
class Collider;
}  // namespace engine

namespace ironrace {

class Battle;

class Tank : public TankTarget {
 public:
  // --- tuning values ---
  float MoveSpeed = 7;     // units per second at speed factor 1
  float rotSpeed = 90;     // degrees per second at speed factor 1
  int MaxEnergy = 200;     // the battle driver overwrites it from the battle tuning
  float EnergyFillSpeed = 10;  // energy per second; overwritten from the battle tuning
  int BulletDamage = 20;   // damage of each machine-gun bullet the tank fires
  float ArmorMax = 500;    // armour pool size that shades the shield
  int level = 1;           // gun level handed to the charged shell

  // --- scene references (set by BuildTank or the scene) ---
  engine::SceneObject* UpperBody = nullptr;  // the turret that turns to aim
  Battle* levelManager = nullptr;            // fetched from Battle::Instance() at start when unset
  engine::ParticleSystem* Explosion = nullptr;
  engine::ParticleSystem* SlowDownEffect = nullptr;
  std::vector<engine::ParticleSystem*> FireParticles;
  engine::AudioSource* FireSound = nullptr;

  // --- state ---
  float MaxHealth = 0;     // set from Health when the tank starts
  int stop = 0;            // nesting count of stops; stopped while below 0
  Route* CurrentRoute = nullptr;
  engine::Vec3 TargetPosition{0, 0, 0};  // the next turn point
  float Energy = 0;
  bool speedControlled = false;  // a power-up's speed change is in force; own speed controls locked
  int currentTurn = 0;     // index of the next turn point
  float armor = 0;
  float fireTimer = 0;     // seconds of burning left
  float fireBuff = 0;      // strength of the current fire
  bool isPlayer = false;
  float speedFactor = 1;   // multiplier of speed and turn rate
  bool hitForce = false;   // a knock is playing
  float moveTimer = 0;     // phase of the knock, 0..pi (a knock lasts 0.5 s)
  engine::Vec3 originalPosition{0, 0, 0};  // pose when the knock began
  engine::Vec3 originalRot{0, 0, 0};

  int CurrentTurn() const { return currentTurn; }
  void SetCurrentTurn(int turn) { currentTurn = turn; }
  float Armor() const { return armor; }
  bool IsPlayer() const { return isPlayer; }
  float SpeedFactor() const { return speedFactor; }
  void SetSpeedFactor(float f) { speedFactor = f; }
  // True at the normal factor 1 too; false while slowed (0.6, 0.2).
  bool IsSpeeding() const { return speedFactor > 0.9f; }
  bool IsStopped() const { return stop < 0; }

  using TankTarget::TakeHit;
  void Die() override {}

  // A one-second stop and a hit (callers pass time = 1).
  virtual void Stun(float time, float damage);
  // Aims the turret with the stick's direction; nothing on the base tank.
  virtual void ApplyMachineGun(engine::Vec2 direction);
  // One more stop; resets the speed factor to 1 unless a power-up's speed change is in force.
  virtual void StopTank();
  // A stop that ends by itself after `time` seconds.
  virtual void StopTank(float time);
  // Speed factor 1.6 for `buff` seconds; locks the tank's own speed controls meanwhile.
  virtual void StartSpeed(float buff);
  // Called when a stop ends.
  virtual void TankStarted();
  virtual void ControlSpeed(float factor, float time);
  virtual void ControlSpeed(float factor);
  // Back to factor 1 and unlocks the speed controls.
  virtual void NormalSpeed();
  // A drone's or missile's blast on the tank: screen shake and red flash on the player's tank only.
  void DroneExplosion() override;

  // Takes the battle's route (0 outside a battle) and stands on its start point.
  void SetRoute();
  // Takes route `index` of Routes; false (tank unmoved) when there is no such usable route.
  bool SetRoute(int index);
  // Ends one stop.
  void StartTank();
  // A knock from a blast at `position`: the tank rocks in place for 0.5 s.
  void AddForce(engine::Vec3 position) override;
  // Sets the tank on fire: `buff` at once, then a fading burn over 5 s (faster while speeding).
  void OnFire(float buff);
  void PlaySlowEffect(float time);
  // Stops the flames and the fire sound; the burn's damage goes on until its timer runs out.
  void StopOnFireEffect();
  // The point `offset` units ahead along the route and, in `dir`, the unit direction pointing back along
  // the route there. Never past the last turn point's leg; never closer than 5 units to its leg's start.
  engine::Vec3 GetPositionInfront(float offset, engine::Vec3& dir) const;
  engine::Vec3 GetPositionInfront(float offset) const;
  // Tells the battle driver this tank reached the finish.
  void FinishGame();

  // Whether the battle driver is in Started (a tank drives only then) or Ended.
  bool BattleStarted() const;
  bool BattleEnded() const;

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;

 protected:
  // The driving of one physics step.
  void Drive(float dt);
  void stopSlowEffect();
  void SetFlamesEmission(float rate);
  engine::Routine Burning();
};

}  // namespace ironrace
