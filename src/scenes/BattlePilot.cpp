#include "scenes/BattlePilot.h"

#include <algorithm>
#include <limits>

#include "battle/LevelManager.h"
#include "enemies/EnemiesManager.h"
#include "enemies/Enemy.h"
#include "hud/TutorialManager.h"
#include "hud/UIManager.h"
#include "platform/render/camera.h"
#include "powerups/BlockAnimation.h"
#include "powerups/BlockPowerUp.h"
#include "powerups/BlockScript.h"
#include "powerups/MissleAttack.h"
#include "powerups/PowerupButton.h"
#include "powerups/ProxyMine.h"
#include "powerups/ProxyPowerUp.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

namespace {
// A touch must start above the bottom quarter of the screen (the buttons' strip) to begin aiming.
constexpr float kLowestTouch = 0.3f;
// Frames a touch is held before the pilot lets go once it has hit the ground.
constexpr int kTouchFrames = 2;
// A touch that found no ground in this many frames is lifted and tried again.
constexpr int kTouchGiveUp = 30;

bool Live(const Enemy* e) { return e && !e->IsDestroyed() && !e->IsDead() && e->object().activeInHierarchy(); }
}  // namespace

Enemy* BattlePilot::NearestEnemy(const engine::Vec3& from, float reach) {
  auto* manager = EnemiesManager::Instance();
  if (!manager) return nullptr;
  Enemy* best = nullptr;
  float bestSq = reach * reach;
  for (Enemy* e : manager->enemies) {
    if (!Live(e)) continue;
    const float d = engine::math::SqrMagnitude(e->object().position() - from);
    if (d <= bestSq) {
      bestSq = d;
      best = e;
    }
  }
  return best;
}

Enemy* BattlePilot::Target(const LevelManager& lm, const engine::Vec3& from, float reach) {
  PowerUp* kind10 = lm.PowerUps[static_cast<std::size_t>(PowerUpTypes::Block)];
  Enemy* obstacle = nullptr;
  if (auto* block = dynamic_cast<BlockPowerUp*>(kind10); block && block->Block) {
    auto* wall = block->Block->object().GetComponent<BlockScript>();
    if (wall && wall->currentState == Enemy::State::Active) obstacle = wall;
  } else if (auto* proxy = dynamic_cast<ProxyPowerUp*>(kind10); proxy && proxy->Mine && proxy->Mine->active) {
    obstacle = proxy->Mine;
  }
  if (Live(obstacle) && engine::math::Distance(obstacle->object().position(), from) <= reach) return obstacle;
  return NearestEnemy(from, reach);
}

void BattlePilot::Start() {
  auto* lm = LevelManager::Instance();
  if (!tank && lm) tank = lm->PlayerTank;
  if (!ui) ui = UIManager::Instance();
}

void BattlePilot::EndTouch() {
  if (touchFrames_ == 0) return;
  if (auto* in = engine().input().scripted()) in->SetPointer(false, engine().input().pointerPosition());
  touchFrames_ = 0;
}

void BattlePilot::Release() {
  EndTouch();
  if (!tank) return;
  tank->Attack(false);
  if (charging_) tank->ChargedAttack();
  charging_ = false;
  if (ui) ui->Joystick.direction = engine::Vec2{0};
}

bool BattlePilot::AnswerTutorial() {
  TutorialManager* t = ui ? ui->TutorialManager : nullptr;
  auto* in = engine().input().scripted();
  if (!t || !in) return false;
  // Above the controls and the panels, where a tap lands on the tutorial's overlay or on nothing.
  const engine::Vec2 spot{0.5f * static_cast<float>(engine().screenWidth()),
                          0.85f * static_cast<float>(engine().screenHeight())};
  if (tapping_) {
    in->SetPointer(false, spot);
    tapping_ = false;
    return true;
  }
  sinceTap_ += engine().time().unscaledDeltaTime;
  if (!t->WaitingForTap() || sinceTap_ < tuning.tapEvery || touchFrames_ > 0) return false;
  in->SetPointer(true, spot);
  tapping_ = true;
  sinceTap_ = 0;
  ++tutorialPages;
  return true;
}

void BattlePilot::Update() {
  auto* lm = LevelManager::Instance();
  if (lm && lm->IsTutorial && AnswerTutorial()) return;
  if (!tank || !lm || !lm->IsStarted()) {
    Release();
    return;
  }
  const float dt = engine::DeltaTime();
  Enemy* target = Target(*lm, tank->object().position(), tuning.engageDistance);
  // The tutorial holds the tank until the enemy its arrow shows is destroyed, whatever the distance.
  if (TutorialManager* t = lm->IsTutorial && ui ? ui->TutorialManager : nullptr;
      t && t->currentState == TutorialManager::State::WaitingForAttack)
    if (engine::SceneObject* first = t->FirstEnemy.get())
      if (auto* e = first->GetComponent<Enemy>(); Live(e)) target = e;
  const engine::Vec2 stick = target ? tank->StickToward(target->object().position()) : engine::Vec2{0};
  if (ui)
    ui->Joystick.direction = stick;
  else
    tank->ApplyMachineGun(stick);
  tank->Attack(target != nullptr);

  sinceCharge_ += dt;
  if (charging_) {
    held_ += dt;
    if (held_ >= tuning.chargeHold) {
      tank->ChargedAttack();
      charging_ = false;
      sinceCharge_ = 0;
      ++chargedShots;
    }
  } else if (target && sinceCharge_ >= tuning.chargeEvery && tank->IsMoving()) {
    tank->StartChargedAttack();
    charging_ = true;
    held_ = 0;
  }
  if (tuning.usePowerUps) UsePowerUps(*lm);
}

void BattlePilot::UsePowerUps(LevelManager& lm) {
  if (lm.waitingForTarget) {
    Aim(lm);
    return;
  }
  EndTouch();
  if (TapSniperMark(lm)) return;
  if (!ui || !tank->IsMoving()) return;
  // In the tutorial the buttons are pressed when its panel asks for them.
  if (lm.IsTutorial && !(ui->TutorialManager && ui->TutorialManager->WaitingForPowerUpPress())) return;
  // One press a frame: each use runs its course through the button before the next.
  for (PowerupButton* b : ui->EquippedButtons)
    if (b && b->IsReady()) {
      b->Pressed();
      ++powerUpPresses;
      return;
    }
}

void BattlePilot::Aim(LevelManager& lm) {
  auto* in = engine().input().scripted();
  auto* cam = engine::Camera::Main(engine());
  if (!in || !cam) return;
  // A point on the route ahead of the tank, where a strike, a decoy or a cloud helps it.
  const engine::Vec3 ahead = tank->GetPositionInfront(tuning.aimAhead);
  const engine::Vec3 screen = cam->WorldToScreenPoint(ahead);
  const float lowest = kLowestTouch * static_cast<float>(engine().screenHeight());
  const engine::Vec2 touch{std::clamp(screen.x, 0.0f, static_cast<float>(engine().screenWidth())),
                           std::clamp(screen.y, lowest, static_cast<float>(engine().screenHeight()))};
  if (touchFrames_ == 0) {
    in->SetPointer(true, touch);
    touchFrames_ = 1;
    return;
  }
  in->MovePointer(touch);
  ++touchFrames_;
  const bool onGround = lm.point != engine::Vec3{0};
  if ((onGround && touchFrames_ > kTouchFrames) || touchFrames_ > kTouchGiveUp) {
    if (onGround) ++groundAims;
    in->SetPointer(false, touch);
    touchFrames_ = 0;
  }
}

bool BattlePilot::TapSniperMark(LevelManager& lm) {
  auto* sniper = dynamic_cast<MissleAttack*>(lm.PowerUps[static_cast<std::size_t>(PowerUpTypes::Sniper)]);
  auto* manager = EnemiesManager::Instance();
  if (!sniper || !manager) return false;
  Enemy* best = nullptr;
  float bestSq = std::numeric_limits<float>::infinity();
  for (Enemy* e : manager->enemies) {
    if (!Live(e) || !e->InitTarget) continue;
    const float d = engine::math::SqrMagnitude(e->object().position() - tank->object().position());
    if (d < bestSq) {
      bestSq = d;
      best = e;
    }
  }
  if (!best) return false;
  sniper->Shoot(best);
  ++sniperShots;
  return true;
}

}  // namespace ironrace
