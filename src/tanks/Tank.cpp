#include "tanks/Tank.h"

#include <algorithm>
#include <cmath>

#include "battle/core/Battle.h"
#include "effects/Fx.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "tanks/Routes.h"

namespace ironrace {

namespace {
constexpr float kFireSeconds = 5;       // a fire burns this long at its normal pace
constexpr float kFireTick = 0.2f;       // seconds between burn ticks
constexpr float kFireTickShare = 0.4f;  // share of the buff dealt by a tick at full heat
constexpr float kKnockLift = 0.2f;      // units
constexpr float kKnockRoll = 8;         // degrees
constexpr float kBoostFactor = 1.6f;    // StartSpeed
constexpr float kMinAhead = 5;          // GetPositionInfront never lands closer to its leg's start
}  // namespace

void Tank::Awake() {
  Damagable::Awake();
  RegisterCall("StartTank", [this] { StartTank(); });
  RegisterCall("NormalSpeed", [this] { NormalSpeed(); });
  RegisterCall("stopSlowEffect", [this] { stopSlowEffect(); });
}

void Tank::Start() {
  MaxHealth = Health;
  if (!levelManager) levelManager = Battle::Instance();
}

bool Tank::BattleStarted() const { return levelManager && levelManager->IsStarted(); }
bool Tank::BattleEnded() const { return levelManager && levelManager->IsEnded(); }

void Tank::SetRoute() {
  const Battle* battle = levelManager ? levelManager : Battle::Instance();
  SetRoute(battle ? battle->RouteIndex : 0);
}

bool Tank::SetRoute(int index) {
  Routes* routes = Routes::Instance();
  Route* route = routes ? routes->GetRoute(index) : nullptr;
  if (!route || !route->IsValid()) return false;
  CurrentRoute = route;
  currentTurn = 0;
  object().SetPositionAndRotation(route->StartPoint->position(), route->StartPoint->rotation());
  TargetPosition = route->WayPoints[0]->position();
  return true;
}

void Tank::FixedUpdate() {
  if (BattleStarted()) Drive(engine::DeltaTime());
}

void Tank::Drive(float dt) {
  auto& obj = object();
  const float running = stop >= 0 ? 1.0f : 0.0f;
  CurrentSpeed = MoveSpeed * speedFactor * running;

  // Turn toward the next turn point, on the ground plane: a turn point's trigger may stand higher or
  // lower than the tank, and a tank never pitches to reach it.
  engine::Vec3 toTarget = TargetPosition - obj.position();
  toTarget.y = 0;
  if (engine::math::SqrMagnitude(toTarget) > 1e-8f) {
    const engine::Vec3 e = obj.eulerAngles();
    const float maxTurn = speedFactor * running * rotSpeed * dt;
    const float delta = engine::math::DeltaAngle(e.y, engine::math::Yaw(toTarget));
    obj.SetEulerAngles({e.x, e.y + std::clamp(delta, -maxTurn, maxTurn), e.z});
  }

  if (hitForce) {
    obj.SetPosition(originalPosition + engine::math::kUp * (std::sin(moveTimer) * kKnockLift));
    obj.SetEulerAngles(originalRot + engine::Vec3(0, 0, std::sin(2 * moveTimer) * kKnockRoll));
    moveTimer += dt * 2 * engine::math::kPi;
    if (moveTimer > engine::math::kPi) {
      hitForce = false;
      moveTimer = 0;
      obj.SetPosition(originalPosition);
      obj.SetEulerAngles(originalRot);
    }
    return;
  }
  obj.SetPosition(obj.position() + obj.forward() * (CurrentSpeed * dt));
}

void Tank::OnTriggerEnter(engine::Collider& other) {
  if (BattleEnded()) return;
  const auto& hit = other.object();
  if (hit.tag == "Section") {
    if (!CurrentRoute || currentTurn < 0 || currentTurn > CurrentRoute->LastIndex()) return;
    // Only the next turn point counts: a later one (a shortcut) or another route's is ignored.
    if (hit.name != CurrentRoute->WayPoints[currentTurn]->name) return;
    ++currentTurn;
    if (currentTurn <= CurrentRoute->LastIndex()) TargetPosition = CurrentRoute->WayPoints[currentTurn]->position();
  } else if (hit.tag == "Finish") {
    FinishGame();
  }
}

void Tank::FinishGame() {
  if (levelManager) levelManager->Finished(isPlayer);
}

// --- stops and speed ---

void Tank::Stun(float /*time*/, float amount) {
  // Always a one-second hold: the callers' time is that second.
  StopTank(1.0f);
  TakeHit(amount);
}

void Tank::ApplyMachineGun(engine::Vec2 /*direction*/) {}

void Tank::StopTank() {
  if (!speedControlled) speedFactor = 1;
  stop -= 1;
}

void Tank::StopTank(float time) {
  StopTank();
  Schedule("StartTank", time);
}

void Tank::StartTank() {
  if (stop < 0) {
    stop += 1;
    if (stop == 0) TankStarted();
  } else {
    TankStarted();
  }
}

void Tank::TankStarted() {}

void Tank::StartSpeed(float buff) {
  speedFactor = kBoostFactor;
  speedControlled = true;
  Schedule("NormalSpeed", buff);
  fx::Stop(SlowDownEffect);
}

void Tank::ControlSpeed(float factor, float time) {
  ControlSpeed(factor);
  Schedule("NormalSpeed", time);
}

void Tank::ControlSpeed(float factor) {
  speedControlled = true;
  speedFactor = factor;
}

void Tank::NormalSpeed() {
  speedFactor = 1;
  speedControlled = false;
}

void Tank::DroneExplosion() {
  if (!isPlayer || !levelManager) return;
  levelManager->ApplyScreenShake();
  levelManager->ShowRedEffect();
}

void Tank::PlaySlowEffect(float time) {
  fx::Play(SlowDownEffect);
  Schedule("stopSlowEffect", time);
}

void Tank::stopSlowEffect() { fx::Stop(SlowDownEffect); }

// --- knock ---

void Tank::AddForce(engine::Vec3 /*position*/) {
  // A knock during a knock restarts the rocking but keeps the rest pose of the first one, so the tank
  // always comes back to the ground upright.
  if (!hitForce) {
    originalPosition = object().position();
    originalRot = object().eulerAngles();
  }
  hitForce = true;
  moveTimer = 0;
}

// --- fire ---

void Tank::OnFire(float buff) {
  for (auto* f : FireParticles) fx::Play(f);
  fireBuff = buff;
  fireTimer = kFireSeconds;
  TakeHit(buff);
  fx::Play(FireSound);
  StartRoutine(Burning());
}

void Tank::SetFlamesEmission(float rate) {
  for (auto* f : FireParticles)
    if (f) f->emissionRate = rate;
}

void Tank::StopOnFireEffect() {
  for (auto* f : FireParticles) fx::Stop(f);
  fx::Stop(FireSound);
}

engine::Routine Tank::Burning() {
  co_await engine::WaitSeconds(kFireTick);
  // A second fire starts a second routine on the same timer: the tank then burns twice as fast.
  while (fireTimer > 0) {
    TakeHit(fireTimer / kFireSeconds * fireBuff * kFireTickShare);
    fireTimer -= IsSpeeding() ? 2 * kFireTick : kFireTick;
    SetFlamesEmission(std::max(0.0f, fireTimer) * 3);
    co_await engine::WaitSeconds(kFireTick);
  }
  StopOnFireEffect();
}

// --- the route ahead ---

engine::Vec3 Tank::GetPositionInfront(float offset, engine::Vec3& dir) const {
  engine::Vec3 a = object().position();
  engine::Vec3 p = TargetPosition;
  int i = currentTurn;
  float d = offset;
  if (CurrentRoute) {
    const auto& pts = CurrentRoute->WayPoints;
    while (i >= 0 && i + 1 < static_cast<int>(pts.size()) && engine::math::Distance(a, p) < d) {
      d -= engine::math::Distance(a, p);
      a = pts[i]->position();
      p = pts[i + 1]->position();
      ++i;
    }
  }
  engine::Vec3 ahead = engine::math::Normalized(p - a);
  // Standing on the point the walk stopped at gives no direction: the tank's heading stands in.
  if (engine::math::SqrMagnitude(ahead) < 1e-12f) ahead = engine::math::Normalized(object().forward());
  dir = -ahead;
  return a + ahead * std::max(d, kMinAhead);
}

engine::Vec3 Tank::GetPositionInfront(float offset) const {
  engine::Vec3 dir;
  return GetPositionInfront(offset, dir);
}

}  // namespace ironrace
