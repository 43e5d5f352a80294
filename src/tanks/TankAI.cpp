#include "tanks/TankAI.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/core/Battle.h"
#include "battle/core/HealthBar.h"
#include "battle/core/HudSink.h"
#include "enemies/EnemiesManager.h"
#include "enemies/Enemy.h"
#include "platform/physics/physics.h"
#include "profile/GameManager.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

namespace {
constexpr float kEngageSlowFactor = 0.6f;  // the AI slows down while it fights an enemy
constexpr float kTurretSlerp = 25;
constexpr float kMaxLeadBonus = 5;         // seconds an engagement can grow by while the AI leads
constexpr float kTrailCut = 0.2f;          // seconds an engagement shrinks by while the AI trails
constexpr float kHealthCostShare = 0.1f;   // an engagement costs up to this share of the maximum health
constexpr int kHealthLossTicks = 10;
constexpr float kHealthLossTick = 0.2f;
constexpr float kReviveSeconds = 4;
// In the tutorial the AI holds back until the player leads by this much, and drives on until the lead
// falls below the lower mark.
constexpr float kTutorialLeadHigh = 0.08f;
constexpr float kTutorialLeadLow = 0.05f;
}  // namespace

TankAI::TankAI() = default;
TankAI::~TankAI() = default;

void TankAI::Awake() {
  Tank::Awake();
  RegisterCall("revive", [this] { revive(); });
}

void TankAI::CollectEnemies() {
  enemies.clear();
  if (auto* manager = EnemiesManager::Instance()) {
    int id = 0;
    for (Enemy* e : manager->enemies) {
      if (!e) continue;
      enemies.push_back({e->object().position(), e->Health, e->Energy, id++});
    }
  }
  totalEnemies = static_cast<float>(enemies.size());
  enemyIndex = 0;
}

void TankAI::Start() {
  Tank::Start();
  CollectEnemies();
  if (levelManager) isTutorial = levelManager->IsTutorial;
  if (!PlayerTank && levelManager) PlayerTank = dynamic_cast<ironrace::PlayerTank*>(levelManager->PlayerTarget());
  if (auto* game = GameManager::Instance) {
    equipedPowerUps = game->AIEquippedPowerUp;
    // The AI gets the same health as the player's tank.
    Health = MaxHealth = game->Me.GetHealth();
  }
  isPlayer = false;
  if (!isTutorial && !equipedPowerUps.empty())
    currentPowerUp = engine::Rng().Range(0, static_cast<int>(equipedPowerUps.size()));
  if (!HealthUI)
    if (auto* hud = HudSink::Instance()) HealthUI = hud->CreateGhostHealthUI(&object());
}

float TankAI::HealthFill() const { return MaxHealth > 0 ? Health / MaxHealth : 0; }

void TankAI::Update() {
  const float dt = engine::DeltaTime();
  DamagableStep();
  location = CurrentRoute ? CurrentRoute->GetLocation(currentTurn, object().position()) : 0;
  if (auto* hud = HudSink::Instance()) hud->SetOtherData(location, HealthFill());
  if (!BattleStarted() || destroyed) return;

  if (!isTutorial) ChargePowerUp(dt);
  // Read again: a heal just used shows in this frame.
  if (HealthUI) HealthUI->SetHealth(HealthFill());

  // While a power-up has its speed in hand the AI neither fights nor notices its own destruction.
  if (speedControlled) return;
  if (Health <= 0) {
    BeDestroyed();
    return;
  }
  if (!enemies.empty() && !closestEnemy) LookForEnemy();
  if (closestEnemy)
    Engage(dt);
  else
    Cruise();
}

void TankAI::ChargePowerUp(float dt) {
  if (Energy < static_cast<float>(MaxEnergy)) Energy += EnergyFillSpeed * dt;
  if (currentPowerUp < 0 || currentPowerUp >= static_cast<int>(equipedPowerUps.size())) return;
  const float cost = static_cast<float>(equipedPowerUps[currentPowerUp].Info.Data.Energy);
  // A card without a cost is a catalog fault; using it every frame would flood the battle.
  if (cost > 0 && Energy >= cost) {
    UsePowerUp();
    Energy -= cost;
  }
}

void TankAI::BeDestroyed() {
  Energy = 0;
  destroyed = true;
  StopTank();
  Schedule("revive", kReviveSeconds);
  if (levelManager) levelManager->DestroyedMessage();
}

void TankAI::LookForEnemy() {
  const bool onLastLeg = CurrentRoute && currentTurn == CurrentRoute->LastIndex() &&
                         engine::math::Distance(object().position(), TargetPosition) < LastLegDistance;
#ifndef NDEBUG
  if (auto* hud = HudSink::Instance())
    hud->SetDebug(std::to_string(engine::math::Distance(object().position(), TargetPosition)));
#endif
  if (onLastLeg || !NextCandidate()) return;
  closestEnemy = enemies[enemyIndex];
  newEnemy = true;
  const float playerLocation = PlayerTank ? PlayerTank->Location : 0;
  waitTimer = EngagementLength(location, playerLocation, static_cast<float>(enemies.size()), totalEnemies) *
              diffMultiplier();
}

void TankAI::Engage(float dt) {
  if (newEnemy) {
    if (noDamage > 0) {
      --noDamage;
    } else {
      StartRoutine(HealthLoss(engine::Rng().Range(0.0f, kHealthCostShare * MaxHealth) * diffMultiplier()));
    }
    newEnemy = false;
  }
  speedFactor = kEngageSlowFactor;
  lookDirection = closestEnemy->Position - object().position();
  lookDirection.y = 0;
  if (UpperBody && engine::math::SqrMagnitude(lookDirection) > 1e-8f)
    UpperBody->SetRotation(engine::math::Slerp(UpperBody->rotation(), engine::math::LookRotation(lookDirection),
                                               kTurretSlerp * dt));
  waitTimer -= dt;
  if (waitTimer <= 0) {
    const int id = closestEnemy->Id;
    std::erase_if(enemies, [id](const EnemyData& e) { return e.Id == id; });
    closestEnemy.reset();
  }
}

void TankAI::Cruise() {
  speedFactor = 1;
  if (!isTutorial || !PlayerTank) return;
  if (PlayerTank->Location < location + kTutorialLeadLow || tutorialLimter) {
    speedFactor = kEngageSlowFactor;
    tutorialLimter = true;
  }
  if (PlayerTank->Location > location + kTutorialLeadHigh) tutorialLimter = false;
}

bool TankAI::NextCandidate() {
  if (enemies.empty()) return false;
  if (enemyIndex < 0 || enemyIndex >= static_cast<int>(enemies.size())) enemyIndex = 0;
  const EnemyData& candidate = enemies[enemyIndex];
  const engine::Vec3 from = object().position();
  const engine::Vec3 to = candidate.Position - from;
  if (engine::math::Magnitude(to) < TankRange) {
    const engine::Vec3 lift{0, SightHeight, 0};
    const engine::Ray ray{from + lift, engine::math::Normalized(to)};
    auto hit = engine::PhysicsWorld::Of(engine()).Raycast(ray, TankRange, TargetLayer);
    if (hit && hit->object() && hit->object()->tag == "Enemy") return true;
  }
  ++enemyIndex;
  return false;
}

float TankAI::EngagementLength(float L, float P, float b, float T) const {
  float A = AttackTimeVariance;
  if (isVarianceRandom) A = engine::Rng().Range(0.0f, A);
  if (L > P) {
    A += std::min(kMaxLeadBonus, (L - P) * PlayerBehindPenalty);
  } else {
    // (L - P) is not positive here, so this always takes the fixed cut.
    A -= std::max(kTrailCut, (L - P) * PlayerAheadBonus);
  }
  if (!isVarianceCurve) return A;
  float c = 0;
  if (T > 0) {
    c = isVarianceShapeU ? 1 - std::sin(engine::math::kPi * b / T) : std::sin(engine::math::kPi * (T - b) / T);
  }
  return BaseAttackTime + A * c;
}

engine::Routine TankAI::HealthLoss(float value) {
  // Runs to its end even when the AI is destroyed meanwhile.
  for (int i = 0; i < kHealthLossTicks; ++i) {
    Health -= value / kHealthLossTicks;
    co_await engine::WaitSeconds(kHealthLossTick);
  }
}

void TankAI::UsePowerUp() {
  if (currentPowerUp < 0 || currentPowerUp >= static_cast<int>(equipedPowerUps.size())) return;
  const EquipedPowerUp& p = equipedPowerUps[currentPowerUp];
  const auto& buffs = p.Info.Data.Buff;
  // Attacks and speed use the first strength entry; only Heal reads the card level's.
  const float first = buffs.empty() ? 0.0f : buffs.front();
  ++powerUpUses[static_cast<std::size_t>(p.Type)];
  switch (p.Type) {
    case PowerUpTypes::AirStrike:
    case PowerUpTypes::Napalm:
    case PowerUpTypes::SuperAttack:
      RemoveNearbyEnemies(2);
      break;
    case PowerUpTypes::Sniper:
      RemoveNearbyEnemies(1);
      break;
    case PowerUpTypes::Decoy:
    case PowerUpTypes::SmokeScreen:
    case PowerUpTypes::Armor:
      noDamage = 2;
      break;
    case PowerUpTypes::EMP:
      noDamage = 3;
      break;
    case PowerUpTypes::Heal:
      // Not capped: a heal may lift the AI above its maximum.
      Health += p.Info.Data.BuffAtLevel(p.Level).value_or(0.0f);
      break;
    case PowerUpTypes::Speed:
      StartSpeed(first);
      break;
    case PowerUpTypes::SlowDownOther:
    case PowerUpTypes::Plasma:
    case PowerUpTypes::Block:
    case PowerUpTypes::Fire:
      if (levelManager) levelManager->offenseAttack(p.Type, first);
      break;
  }
  if (PowerUpUsed) PowerUpUsed(p);
  DrawNextPowerUp();
}

void TankAI::DrawNextPowerUp() {
  const int n = static_cast<int>(equipedPowerUps.size());
  if (n == 0) {
    currentPowerUp = -1;
    return;
  }
  int index = 0;
  if (n > 1) {
    do {
      index = engine::Rng().Range(0, n);
    } while (index == lastPowerUpIndex);
  }
  lastPowerUpIndex = index;
  currentPowerUp = index;
}

void TankAI::RemoveNearbyEnemies(int number) {
  const engine::Vec3 here = object().position();
  while (number > 0) {
    auto it = std::find_if(enemies.begin(), enemies.end(), [&](const EnemyData& e) {
      return engine::math::Distance(here, e.Position) < PowerUpRemoveRadius && !(closestEnemy && closestEnemy->Id == e.Id);
    });
    if (it == enemies.end()) break;
    enemies.erase(it);
    --number;
  }
}

void TankAI::revive() {
  destroyed = false;
  Health = MaxHealth * 0.5f;
  StartTank();
}

}  // namespace ironrace
