#include "hud/UIManager.h"

#include <cmath>
#include <cstdio>

#include "audio/GameSFXManager.h"
#include "battle/LevelManager.h"
#include "hud/HealthUI.h"
#include "hud/MessageScript.h"
#include "hud/ProgressBarScript.h"
#include "hud/TankInfoScript.h"
#include "platform/core/settings.h"
#include "powerups/PowerupButton.h"
#include "platform/render/particles.h"
#include "profile/GameManager.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

namespace {
UIManager* g_instance = nullptr;

void Show(engine::SceneObject* o, bool shown) {
  if (o) o->SetActive(shown);
}
}  // namespace

UIManager* UIManager::Instance() { return g_instance; }

void UIManager::Awake() {
  g_instance = this;
  HudSink::Bind();
}

void UIManager::OnDestroy() {
  HudSink::Unbind();
  if (g_instance == this) g_instance = nullptr;
}

void UIManager::Start() {
  if (!levelManager) levelManager = LevelManager::Instance();
  if (!PlayerTank && levelManager) PlayerTank = levelManager->PlayerTank;
  StartRoutine(Opening());
}

engine::Routine UIManager::Opening() {
  co_await engine::WaitEndOfFrame();
  if (levelManager && levelManager->IsTutorial) {
    // The battle tutorial takes over the opening and shows the HUD itself.
    Show(MenuBtn, false);
    Show(TutorialManager, true);
  } else {
    Show(MenuBtn, levelManager && levelManager->Mode == GameModes::Training);
    if (levelManager && levelManager->Testing) {
      levelManager->currentState = GameState::Started;
      StartGame();
    } else {
      StartRoutine(VersusScreen());
    }
    if (GameManager* game = GameManager::Instance)
      for (PowerupButton* b : EquippedButtons)
        if (b)
          if (auto card = game->GetRandomPowerUp()) b->Init(*card);
  }
  co_await engine::WaitSeconds(1.0f);
}

engine::Routine UIManager::VersusScreen() {
  if (GameManager* game = GameManager::Instance) {
    PlayerName = game->Me.Name;
    PlayerPoints = std::to_string(game->Me.Trophies());
    EnemyName = game->Opponent.Name;
    EnemyPoints = std::to_string(game->Opponent.Trophies());
  }
  co_await engine::WaitSeconds(1.0f);
  Show(VSScreen, true);
  co_await engine::WaitSeconds(4.5f);
  Show(VSScreen, false);
  if (levelManager) levelManager->currentState = GameState::Started;
  Show(CountdownScreen, true);
  co_await engine::WaitSeconds(1.0f);
  StartGame();
  Show(CountdownScreen, false);
}

void UIManager::StartGame() {
  ShowHUD();
  if (engine::Settings::Shared().GetInt("Music", 1) == 1)
    if (auto* sfx = GameSFXManager::Instance()) sfx->PlayMusic();
  if (GameManager* game = GameManager::Instance) game->GameStarted();
}

void UIManager::ShowHUD() {
  hudShown = true;
  Show(HUD, true);
}

void UIManager::Update() {
  if (PlayerTank) PlayerTank->ApplyMachineGun(Joystick.direction);

  auto& in = engine().input();
  if (in.GetKey("m")) engine().LoadScene(1);
  if (PlayerTank) {
    if (in.GetKeyDown("a")) AttackPressed();
    if (in.GetKeyUp("a")) AttackUnPressed();
    if (in.GetKeyDown("s")) SuperAttackPressed();
    if (in.GetKeyUp("s")) SuperAttackUnPressed();
  }
}

HealthUI* UIManager::MakeHealthUI(const engine::Template& t, engine::SceneObject* obj) {
  engine::SceneObject* bar = nullptr;
  if (t) {
    bar = engine().Instantiate(t, HealthParent);
  } else {
    bar = engine().CreateObject("HealthBar", HealthParent);
  }
  HealthUI* ui = bar->GetComponentInChildren<HealthUI>(true);
  if (!ui) ui = bar->AddComponent<HealthUI>();
  ui->Set(obj);
  return ui;
}

HealthUI* UIManager::CreateHealthUI(engine::SceneObject* obj) { return MakeHealthUI(GunHealth, obj); }
HealthUI* UIManager::CreateGhostHealthUI(engine::SceneObject* obj) { return MakeHealthUI(GhostHealth, obj); }

engine::SceneObject* UIManager::CreateTargetUI(Damagable* /*obj*/) {
  // The sniper's mark comes with the power-up kinds; until then a plain marker object.
  return Target ? engine().Instantiate(Target, HealthParent) : engine().CreateObject("Target", HealthParent);
}

void UIManager::SetPlayerData(float progress, float health) {
  if (!ProgressBar) return;
  ProgressBar->SetTankPos(progress, 0);
  ProgressBar->SetHealth(health, 0);
}

void UIManager::SetOtherData(float progress, float health) {
  if (!ProgressBar) return;
  ProgressBar->SetTankPos(progress, 1);
  ProgressBar->SetHealth(health, 1);
}

void UIManager::ShowPlayerDamaged() {
  if (ProgressBar) ProgressBar->ShowPlayerDamaged();
}

void UIManager::ShowEnemyDamaged() {
  if (ProgressBar) ProgressBar->ShowEnemyDamaged();
}

void UIManager::ShowPlayerFire() {
  if (ProgressBar) ProgressBar->ShowPlayerFire();
}
void UIManager::ShowEnemyFire() {
  if (ProgressBar) ProgressBar->ShowEnemyFire();
}
void UIManager::ShowPlayerZapped() {
  if (ProgressBar) ProgressBar->ShowPlayerZapped();
}
void UIManager::ShowEnemyZapped() {
  if (ProgressBar) ProgressBar->ShowEnemyZapped();
}
void UIManager::ShowPlayerSlowDown(float time) {
  if (ProgressBar) ProgressBar->ShowPlayerSlowDown(time);
}
void UIManager::ShowEnemySlowDown(float time) {
  if (ProgressBar) ProgressBar->ShowEnemySlowDown(time);
}
void UIManager::ShowPlayerBlock() {
  if (ProgressBar) ProgressBar->ShowPlayerBlock();
}
void UIManager::HidePlayerBlock() {
  if (ProgressBar) ProgressBar->HidePlayerBlock();
}
void UIManager::ShowEnemyBlock() {
  if (ProgressBar) ProgressBar->ShowEnemyBlock();
}
void UIManager::HideEnemyBlock() {
  if (ProgressBar) ProgressBar->HideEnemyBlock();
}

void UIManager::ShowFireMessage() {
  if (Messages) Messages->ShowFireMessage();
}

void UIManager::ShowZapMessage() {
  if (Messages) Messages->ShowZapMessage();
}

std::string UIManager::FormatEnergy(float energy) {
  if (!std::isfinite(energy)) return "0";
  // nearbyint rounds halves to even under the default rounding mode; + 0 turns -0 into 0.
  const double v = std::nearbyint(static_cast<double>(energy)) + 0.0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

void UIManager::EnergyChanged(float energy) {
  if (TankInfo) TankInfo->EnergyChanged();
  EnergyText = FormatEnergy(energy);
  for (PowerupButton* b : EquippedButtons)
    if (b) b->SetEnergy(energy);
}

void UIManager::HealthChanged() {
  if (TankInfo) TankInfo->ChangeHealth();
}

void UIManager::UpdateStartingTimer(float timeLeft) { startingTimer = timeLeft > 0 ? "Get Ready" : ""; }

void UIManager::ShowRedffect() {
  ++redEffects;
  Show(RedEffect, true);
}

void UIManager::OpenResult(bool win) {
  Show(HUD, false);
  hudShown = false;
  resultOpened = true;
  resultWin = win;
  Show(ResultScreen, true);
}

void UIManager::ShowResult(bool win, const PlayerRewards& rewards) {
  resultShown = true;
  resultWin = win;
  myRewards = rewards;
}

void UIManager::RematchRequest() { Show(RematchDialogue, true); }

void UIManager::ShowEndTutorial() {
  endTutorialShown = true;
  Show(TutorialManager, true);
}

void UIManager::GoToMenu() { engine().LoadScene(1); }

void UIManager::MenuClicked() {
  // The confirmation popup comes with the HUD's looks; until then the way back is direct.
  GoToMenu();
}

void UIManager::Rematch() {
  Show(WaitingScreen, true);
  if (levelManager) levelManager->SendMessageToOther("RematchRequest");
}

void UIManager::AcceptRematch() {
  if (levelManager) levelManager->SendMessageToOther("AcceptRematch");
  engine().LoadScene(2);
}

void UIManager::DeclineRematch() {
  if (levelManager) levelManager->SendMessageToOther("DeclineRematch");
  engine().LoadScene(1);
}

void UIManager::AttackPressed() {
  if (PlayerTank) PlayerTank->IsAttack = true;
}
void UIManager::AttackUnPressed() {
  if (PlayerTank) PlayerTank->IsAttack = false;
}
void UIManager::SuperAttackPressed() {
  if (PlayerTank) PlayerTank->StartChargedAttack();
}
void UIManager::SuperAttackUnPressed() {
  if (PlayerTank) PlayerTank->ChargedAttack();
}
void UIManager::FasterButtonPressed() {
  if (PlayerTank) PlayerTank->SpeedUp();
}
void UIManager::FasterButtonUnPressed() {
  if (PlayerTank) PlayerTank->SpeedDown();
}

void UIManager::StartState() {
  if (levelManager) levelManager->currentState = GameState::Started;
}

}  // namespace ironrace
