/*
 * Turns buttons and stick into speed, aim and shots, and carries the tank through destruction and
 * back. Update refreshes progress in every state, but energy, firing and charging advance only
 * while the tank is Moving in a started battle. The charge has no field of its own: it is the
 * scale of the Charge object, from StartChargedAttack through GrowCharge to ChargedAttack. Die
 * sets tankState to Destroyed and starts Respawn, which steps it through Respawning to Moving. The
 * base class counts stops, so Die's StopTank needs the StartTank in Respawn.
 */
#include "tanks/PlayerTank.h"

#include <algorithm>
#include <cmath>

#include "audio/GameSFXManager.h"
#include "battle/core/Battle.h"
#include "battle/core/HudSink.h"
#include "effects/DisolveEffect.h"
#include "effects/Fx.h"
#include "effects/RepoundEffect.h"
#include "enemies/EnemiesManager.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "profile/GameManager.h"
#include "tanks/TrajectoryArc.h"
#include "weapons/ProtonMissle.h"
#include "weapons/WeaponsPool.h"

namespace ironrace {

namespace {
constexpr float kAttackSlowFactor = 0.6f;  // the tank slows while it fires
constexpr float kSpeedButtonFactor = 2;
constexpr float kMultiplierStep = 0.05f;   // per hit taken while driving
constexpr float kMultiplierMax = 2;
constexpr float kMultiplierHold = 0.5f;    // seconds the multiplier holds after a hit
constexpr float kMultiplierFall = 0.4f;    // per second, back toward 1
constexpr float kMaxCharge = 4;
constexpr float kChargeRate = 2;           // charge per second: a full charge takes 2 s
constexpr float kMinChargeToFire = 1;
constexpr float kTireSpin = -300;          // degrees per second about the wheel's z axis
constexpr float kTurretSlerp = 10;
constexpr float kDissolveSeconds = 3;      // the model fades back in this long after destruction
constexpr float kRespawnSeconds = 4;       // back to Moving this long after destruction
constexpr float kGraceSeconds = 3;         // guns leave a respawned tank alone this long

HudSink* Hud() { return HudSink::Instance(); }
GameSFXManager* Sfx() { return GameSFXManager::Instance(); }
}  // namespace

void PlayerTank::Awake() {
  Tank::Awake();
  // The name must match the one StartSuperAttack schedules, or the halved gun delay would not be
  // restored.
  RegisterCall("finishSuperAttack", [this] { finishSuperAttack(); });
  if (!tankCollider) tankCollider = object().GetComponent<engine::Collider>();
}

void PlayerTank::Start() {
  Tank::Start();
  isPlayer = true;
  // References already set are kept; the lookups only fill the empty ones.
  if (!lineRenderer) lineRenderer = object().GetComponentInChildren<engine::LineRenderer>(true);
  if (!arc) arc = object().GetComponentInChildren<TrajectoryArc>(true);
  if (!audioSource) audioSource = object().GetComponent<engine::AudioSource>();
  if (!SpeedSound && SpeedEffect) SpeedSound = SpeedEffect->object().GetComponent<engine::AudioSource>();
  if (GameManager::Instance) {
    // Without a profile, MaxHealth stays as Tank::Start set it and the damage factor stays 1.
    Health = MaxHealth = GameManager::Instance->Me.GetHealth();
    // The gun grows with the player's level by the profile's damage factor (10 at levels 0 and 1).
    levelDamageFactor_ = Player::GetDamageAtLevel(GameManager::Instance->Me.GetLevel()) / Player::BaseDamage;
  }
  multiplier = 1;
  // Room for every roadside enemy near the turret, so that aiming never grows the buffer in the race.
  if (auto* enemies = EnemiesManager::Instance()) snapBuffer_.reserve(enemies->AllEnemies().size());
  fx::Play(Exhaust);
  if (auto* sfx = Sfx(); sfx && sfx->Muted()) {
    fx::Mute(audioSource, true);
    fx::Mute(SpeedSound, true);
    fx::Mute(FireSound, true);
  }
}

void PlayerTank::Update() {
  const float dt = engine::DeltaTime();
  // Each hit taken while driving restarts the hold. A multiplier of 1.2 stays put for 0.5 s, then
  // falls by 0.4 per second and is back at 1 after another 0.5 s.
  if (hitTime > 0) {
    hitTime -= dt;
  } else if (multiplier > 1) {
    multiplier = std::max(1.0f, multiplier - kMultiplierFall * dt);
  } else {
    multiplier = 1;
  }

  Location = CurrentRoute ? CurrentRoute->GetLocation(currentTurn, object().position()) : 0;
  if (auto* hud = Hud()) hud->SetPlayerData(Location, MaxHealth > 0 ? Health / MaxHealth : 0);

  DamagableStep();

  // Progress and HUD data above are still updated for a destroyed tank; below here the gun timer,
  // energy refill and charge stand still until it is Moving again.
  if (!IsMoving() || !BattleStarted()) return;
  if (!(levelManager && levelManager->IsTutorial)) UpdateEnergy();
  machineGunTimer -= dt;
  const engine::Quat spin = engine::math::AngleAxis(kTireSpin * dt, engine::math::kForward);
  for (auto* t : Tires)
    if (t) t->SetLocalRotation(t->localRotation() * spin);

  // Acts only when firing starts or ends, so speedFactor is not rewritten on every frame of a held
  // attack. While a power-up controls the speed, the whole block waits and leaves its factor
  // alone.
  if (!speedControlled) {
    const bool firing = IsAttack || IsChargedAttack;
    if (firing && !attacking) {
      speedFactor = kAttackSlowFactor;
      fx::Stop(Exhaust);
      attacking = true;
    } else if (!firing && attacking) {
      speedFactor = 1;
      fx::Play(Exhaust);
      attacking = false;
    }
  }
  if (IsAttack) FireMachineGun();
  if (IsChargedAttack) GrowCharge(dt);
}

// --- aiming and firing ---

void PlayerTank::ApplyMachineGun(engine::Vec2 direction) {
  // A centred stick has no direction, so the turret keeps its heading.
  if (direction.x == 0 && direction.y == 0) return;
  // Stick up is 0 degrees and right is 90. With ShootAngel at -45, a stick angle of -170 gives
  // -215, which wraps to 145.
  float angle = std::atan2(direction.x, direction.y) * engine::math::kRad2Deg + ShootAngel;
  if (angle > 180) angle -= 360;
  if (angle < -180) angle += 360;

  engine::SceneObject* turret = UpperBody ? UpperBody : &object();
  const engine::Vec3 from = turret->position();
  if (auto* enemies = EnemiesManager::Instance()) {
    // Candidates are gathered around the tank, while their yaw is measured from the turret, the
    // part that turns.
    enemies->GetEnemies(object().position(), SnapDistance, snapBuffer_);
    float nearest = SnapDistance;
    for (const auto& e : snapBuffer_) {
      const engine::Vec3 d = e - from;
      const float yaw = std::atan2(d.x, d.z) * engine::math::kRad2Deg;
      const float dist = engine::math::Distance(object().position(), e);
      // A plain difference: an enemy across the +-180 seam from the stick does not catch it.
      if (std::fabs(angle - yaw) < SnapAngle && dist < nearest) {
        // Each accepted enemy moves the aim and shortens the reach, so a later one must be nearer
        // still and is compared with the new yaw.
        angle = yaw;
        nearest = dist;
      }
    }
  }
  if (UpperBody) {
    const engine::Quat aim = engine::math::Euler(0, angle, 0);
    // Covers a share of the remaining angle per call, about a sixth at 60 frames per second, so
    // the turret eases in and needs a call every frame to arrive.
    UpperBody->SetRotation(engine::math::Slerp(UpperBody->rotation(), aim, kTurretSlerp * engine::DeltaTime()));
  }
}

// Inverse of the angle step in ApplyMachineGun. For a point at yaw 45 and ShootAngel -45 the stick
// angle is 90, giving (1, 0); ApplyMachineGun turns that back into 90 - 45 = 45.
engine::Vec2 PlayerTank::StickToward(const engine::Vec3& worldPoint) const {
  const engine::SceneObject* turret = UpperBody ? UpperBody : &object();
  const engine::Vec3 d = worldPoint - turret->position();
  const float a = (std::atan2(d.x, d.z) * engine::math::kRad2Deg - ShootAngel) * engine::math::kDeg2Rad;
  return {std::sin(a), std::cos(a)};
}

void PlayerTank::FireMachineGun() {
  if (machineGunTimer > 0) return;
  WeaponsPool* pool = WeaponsPool::Instance();
  Bullet* bullet = pool ? pool->NextTankBullet() : nullptr;
  // Leaves before the timer is reset, so a shot that found no bullet is tried again on the next
  // frame.
  if (!bullet) return;
  auto* bulletCollider = bullet->object().GetComponent<engine::Collider>();
  // Bullets start at the gun head, close to the tank's own collider, so the pair is excluded
  // before the bullet is placed.
  if (bulletCollider && tankCollider)
    engine::PhysicsWorld::Of(engine()).IgnoreCollision(bulletCollider, tankCollider);
  engine::SceneObject* from = head ? head : &object();
  bullet->object().SetPositionAndRotation(from->position(), from->rotation());
  if (MuzzleEffect) MuzzleEffect->Play();
  bullet->Damage = ShotDamage();
  bullet->Fire(1);
  machineGunTimer = machineGunDelay;
  ++shotsFired;
  if (auto* sfx = Sfx()) sfx->Play3DClipRandom("bullet", object().position());
}

int PlayerTank::ShotDamage() const {
  // The small addition keeps float rounding from costing a point: a product of 32.99999 gives 33,
  // not 32.
  return static_cast<int>(std::floor(static_cast<float>(BulletDamage) * levelDamageFactor_ + 1e-4f));
}

float PlayerTank::ChargeScale() const {
  if (!IsChargedAttack || !Charge) return 0;
  return Charge->localScale().x;
}

void PlayerTank::StartChargedAttack() {
  IsChargedAttack = true;
  if (lineRenderer) lineRenderer->SetEnabled(true);
  if (Charge) {
    Charge->SetActive(true);
    // The scale is the charge itself, so without this reset a new charge would start at the size
    // of the last one.
    Charge->SetLocalScale(engine::Vec3(0));
  }
  fx::Play(audioSource);
}

// Grows the charge by 2 per second up to 4. Without a Charge object it stays 0, and ChargedAttack
// then fires nothing.
void PlayerTank::GrowCharge(float dt) {
  float charge = Charge ? Charge->localScale().x : 0;
  if (levelManager) levelManager->Vibrate(charge / 12);
  if (Charge && charge < kMaxCharge) {
    charge = std::min(kMaxCharge, charge + kChargeRate * dt);
    Charge->SetLocalScale(engine::Vec3(charge));
    if (audioSource) audioSource->pitch = charge * 0.5f;
  }
  if (arc) {
    engine::SceneObject* from = head ? head : &object();
    const engine::Vec3 f = from->forward();
    // Scaled so that a full charge of 4 draws the path at the whole chargedAttackSpeed: 75 at
    // charge 4, 37.5 at charge 2. The head's pitch is dropped, as it is in FireMissle.
    const engine::Vec3 v = engine::Vec3(f.x, 0, f.z) * (charge * chargedAttackSpeed * 0.25f);
    arc->DrawPath(v, from->position(), charge * 0.25f);
  }
}

void PlayerTank::ChargedAttack() {
  if (!IsChargedAttack) return;
  // Cleared first, so a second release without a new start does nothing.
  IsChargedAttack = false;
  const float charge = Charge ? Charge->localScale().x : 0;
  if (Charge) Charge->SetActive(false);
  if (lineRenderer) {
    lineRenderer->SetPositionCount(0);
    lineRenderer->SetEnabled(false);
  }
  // The test is strict: a button held for half a second or less reaches at most 1 and fires
  // nothing, but the line, ball and sound are still put away.
  if (charge > kMinChargeToFire) FireMissle(charge);
  fx::Stop(audioSource);
}

void PlayerTank::FireMissle(float scale) {
  fx::Play(Dash);
  ++chargedShotsFired;
  WeaponsPool* pool = WeaponsPool::Instance();
  if (!pool) return;
  engine::SceneObject* from = head ? head : &object();
  // Only the yaw is taken, so the shell leaves level however the head is pitched.
  const float yaw = from->eulerAngles().y;
  if (ProtonMissle* p = pool->NextShell(from->position(), engine::math::Euler(0, yaw, 0)))
    p->Fire(level, chargedAttackSpeed, scale);
}

// --- speed ---

bool PlayerTank::SpeedUp() {
  if (!IsMoving() || speedControlled) return false;
  speedFactor = kSpeedButtonFactor;
  fx::Play(SpeedSound);
  fx::Play(SpeedEffect);
  return true;
}

bool PlayerTank::SpeedDown() {
  // While a power-up controls the speed, releasing the button must not reset its factor;
  // NormalSpeed does that when the power-up ends.
  if (!IsMoving() || speedControlled) return false;
  fx::Stop(SpeedEffect);
  speedFactor = 1;
  fx::Stop(SpeedSound);
  return true;
}

void PlayerTank::StartSpeed(float buff) {
  Tank::StartSpeed(buff);
  fx::Play(SpeedEffect);
}

void PlayerTank::ControlSpeed(float factor, float time) {
  // Asked before the base call overwrites speedFactor and speedControlled, so the answer concerns
  // the speed being replaced. The timed base version also calls the one-argument overload, which
  // is virtual and lands in the override below.
  if (IsSpeeding()) {
    fx::Stop(SpeedEffect);
    fx::Stop(SpeedSound);
  }
  Tank::ControlSpeed(factor, time);
}

void PlayerTank::ControlSpeed(float factor) {
  if (IsSpeeding()) {
    fx::Stop(SpeedEffect);
    fx::Stop(SpeedSound);
  }
  Tank::ControlSpeed(factor);
}

void PlayerTank::NormalSpeed() {
  Tank::NormalSpeed();
  fx::Stop(SpeedEffect);
}

void PlayerTank::StopTank() {
  fx::Stop(SpeedEffect);
  fx::Stop(SpeedSound);
  Tank::StopTank();
}

void PlayerTank::StopTank(float time) {
  fx::Stop(SpeedEffect);
  fx::Stop(SpeedSound);
  // The base version calls the virtual StopTank() and schedules StartTank, so this adds one stop
  // to the count and later removes it.
  Tank::StopTank(time);
}

// Called by StartTank once no stop is left: after two overlapping stops the first start leaves the
// count at -1 and the exhaust stays off until the second.
void PlayerTank::TankStarted() { fx::Play(Exhaust); }

// --- energy, armour, healing ---

bool PlayerTank::UseEnergy(int consumption) {
  // An exact match is enough: 30 energy pays for 30 and leaves 0.
  if (Energy >= static_cast<float>(consumption)) {
    Energy -= static_cast<float>(consumption);
    return true;
  }
  if (auto* sfx = Sfx()) sfx->PlayClip("Error");
  return false;
}

void PlayerTank::GotEnergy(int value) {
  Energy = std::min(Energy + static_cast<float>(value), static_cast<float>(MaxEnergy));
  if (auto* sfx = Sfx()) sfx->PlayClip("Energy");
  if (auto* hud = Hud()) hud->EnergyChanged(Energy);
  fx::Play(BeamUp);
}

void PlayerTank::UpdateEnergy() {
  if (Energy >= static_cast<float>(MaxEnergy)) return;
  Energy += EnergyFillSpeed * engine::DeltaTime();
  if (auto* hud = Hud()) hud->EnergyChanged(Energy);
}

void PlayerTank::GotArmor(float amount) {
  armor = amount;
  if (Shield) Shield->object().SetActive(true);
}

void PlayerTank::Heal(float value) {
  fx::Play(HealParticles);
  Health = std::min(Health + value, MaxHealth);
  if (auto* hud = Hud()) hud->HealthChanged();
}

void PlayerTank::StartSuperAttack(float time) {
  // Scaled in place, 0.1 to 0.05, and doubled back by finishSuperAttack, so every start needs
  // exactly one finish.
  machineGunDelay *= 0.5f;
  fx::Play(SuperAttackParticles);
  Schedule("finishSuperAttack", time);
}

void PlayerTank::finishSuperAttack() {
  fx::Stop(SuperAttackParticles);
  machineGunDelay *= 2;
}

// --- damage, destruction, respawn ---

void PlayerTank::TakeHit(float amount) {
  // A destroyed or respawning tank takes no damage, and its multiplier does not grow.
  if (!IsMoving()) return;
  const bool driving = IsSpeeding();
  // Read before the multiplier grows, so a hit pays for earlier ones only: two hits of 10 while
  // driving deal 10 and then 10.5 at DamageFactor 1.
  const float m = driving ? multiplier : 1.0f;
  // A negative factor would turn damage into healing, so it is held at 0.
  const float f = std::max(0.0f, DamageFactor);
  if (driving) {
    hitTime = kMultiplierHold;
    multiplier = std::min(kMultiplierMax, multiplier + kMultiplierStep);
  }
  const float dealt = m * f * amount;
  if (armor > 0) {
    // Armour takes the whole hit, however large; health is untouched.
    armor -= dealt;
    GotHitEffect();
    if (Shield) {
      // The shield fades with the armour left. Once it is used up, the alpha returns to 1 because
      // GotArmor only switches the object on and would otherwise show it transparent.
      Shield->startColor.a = std::max(0.0f, armor) / ArmorMax;
      if (armor <= 0) {
        Shield->object().SetActive(false);
        Shield->startColor.a = 1;
      }
    }
    return;
  }
  Damagable::TakeHit(dealt);
  if (auto* hud = Hud()) hud->HealthChanged();
}

void PlayerTank::SetModelVisible(bool visible) {
  for (auto* r : AllMaterials)
    if (r) r->SetEnabled(visible);
}

void PlayerTank::Die() {
  // Keeps a second call from starting another Respawn and adding a stop that nothing would undo.
  if (tankState == TankState::Destroyed) return;
  fx::Play(Explosion);
  SetModelVisible(false);
  StopTank();
  if (auto* hud = Hud()) hud->ShowPlayerDamaged();
  StopOnFireEffect();
  Energy = 0;
  if (auto* hud = Hud()) hud->EnergyChanged(0);
  if (levelManager && levelManager->IsOnline()) levelManager->PlayerDestroyed();
  tankState = TankState::Destroyed;
  StartRoutine(Respawn());
  if (IsChargedAttack) {
    // Released with no charge: nothing is fired.
    if (Charge) Charge->SetLocalScale(engine::Vec3(0));
    ChargedAttack();
  }
}

// Timeline after destruction: the model reappears at 3 s, the tank drives with half health at 4 s,
// and the grace period ends at 7 s.
engine::Routine PlayerTank::Respawn() {
  if (Dissolve) Dissolve->Play([] {});
  fx::Play(RechargeHeal);
  co_await engine::WaitSeconds(kDissolveSeconds);
  tankState = TankState::Respawning;
  SetModelVisible(true);
  co_await engine::WaitSeconds(kRespawnSeconds - kDissolveSeconds);
  tankState = TankState::Moving;
  Ignore = true;
  // Removes only the stop added by Die; a timed stop still running keeps holding the tank.
  StartTank();
  Health = MaxHealth * 0.5f;
  fx::Stop(RechargeHeal);
  if (auto* hud = Hud()) hud->HealthChanged();
  co_await engine::WaitSeconds(kGraceSeconds);
  // A battle that ended meanwhile keeps the guns off the tank.
  if (!BattleEnded()) Ignore = false;
  // The model's own colours, in case the dissolve or a flash left it tinted.
  RestoreColors();
}

}  // namespace ironrace
