/*
 * Leads the player through the battle tutorial. Start fills the panels with tap actions: the
 * welcome tour ends by starting the game and setting ShowAttack, and from there Update steps
 * currentState through the attack lesson, the two power-up lessons and None. Taps move the
 * welcome, attack and final panels on, while a power-up panel closes through the hooks set on its
 * button. Whatever a lesson holds up, such as the tanks, the time scale or the buttons moved under
 * Block, has to be released by the step that ends it.
 */
#include "hud/TutorialManager.h"

#include "battle/LevelManager.h"
#include "enemies/EnemiesManager.h"
#include "enemies/Enemy.h"
#include "hud/InGameTutorial.h"
#include "hud/ScreenFade.h"
#include "hud/UIManager.h"
#include "platform/render/camera.h"
#include "platform/ui/text.h"
#include "platform/ui/widget_scripts.h"
#include "powerups/PowerupButton.h"
#include "profile/GameManager.h"
#include "tanks/CameraFollow.h"
#include "tanks/PlayerTank.h"
#include "tanks/Tank.h"

namespace ironrace {

namespace {

void Show(engine::SceneObject* o, bool shown) {
  if (o) o->SetActive(shown);
}
void ShowPanel(InGameTutorial* t, bool shown) {
  if (t) t->object().SetActive(shown);
}
void MoveUnder(engine::SceneObject* o, engine::SceneObject* parent) {
  if (o && parent) o->SetParent(parent, true);
}
}  // namespace

void TutorialManager::Start() {
  Show(Fade, false);
  if (!CameraFollow)
    if (auto* lm = LevelManager::Instance()) CameraFollow = lm->cameraFollow;
  if (CameraFollow) CameraFollow->IsTutorial = true;
  for (auto* e : TutorialEnemies) Show(e, true);
  Show(ChargedBullet, false);
  // HUDParent is where moved buttons go back to; while it is null, MoveUnder leaves them where
  // they are.
  if (PowerUpHolder) HUDParent = PowerUpHolder->parent();
  QueueWelcome();
  QueueAttackLesson();
  if (FinalTuts)
    FinalTuts->AddAction([this] {
      ScreenFadeIn(2, [this] { LoadMainMenu(engine()); });
    });
}

void TutorialManager::QueueWelcome() {
  if (!WelcomeMsg) return;
  WelcomeMsg->AddAction([this] {
    WelcomeMsg->HidePage(0);
    WelcomeMsg->ShowPage(1);
    if (CameraFollow) CameraFollow->GoToTarget();
    Show(Path, true);
  });
  WelcomeMsg->AddAction([this] {
    // A tap while the camera still travels brings it there; the next tap moves on.
    if (!CameraFollow || CameraFollow->AtTarget()) {
      // This action has already left the queue, so FlipPage runs the third one within the same
      // tap.
      WelcomeMsg->FlipPage();
      return;
    }
    CameraFollow->SnapToTarget();
    if (WelcomeMsg->Pages.size() > 1 && WelcomeMsg->Pages[1])
      if (auto* typing = WelcomeMsg->Pages[1]->GetComponentInChildren<engine::TypeText>()) typing->Set();
  });
  WelcomeMsg->AddAction([this] {
    WelcomeMsg->HidePage(1);
    // Panel, road and camera change in the callback, once the cover, if any, is closed, so the
    // jump back is not seen. Further taps find an empty queue.
    ScreenFadeIn(2, [this] {
      StartRoutine(GoToTank());
      ShowPanel(WelcomeMsg, false);
      Show(Path, false);  // the tour is over; the road is the tank's again
      if (CameraFollow) CameraFollow->GoToTank();
      ScreenFadeOut(2);
    });
  });
}

void TutorialManager::QueueAttackLesson() {
  if (!AttackTuts) return;
  AttackTuts->AddAction([this] {
    AttackTuts->HidePage(0);
    AttackTuts->ShowPage(1);
    MoveUnder(AttackBtn, Block);
    // The stick's picture turns back to rest before the machine-gun picture shows.
    if (JoystickPicture) JoystickPicture->SetLocalRotation(engine::Quat(1, 0, 0, 0));
    Show(MachineBullet, true);
  });
  AttackTuts->AddAction([this] {
    AttackTuts->HidePage(1);
    AttackTuts->ShowPage(2);
    Show(ChargedBullet, true);
    Show(MachineBullet, false);
    // Block takes one button at a time: the charged-shot button goes in as the attack button goes
    // back.
    MoveUnder(ChargedBtn, Block);
    MoveUnder(AttackBtn, HUDParent);
  });
  AttackTuts->AddAction([this] {
    AttackTuts->HidePage(2);
    AttackTuts->ShowPage(3);
    Show(MachineBullet, false);
    Show(ChargedBullet, false);
  });
  AttackTuts->AddAction([this] {
    ShowPanel(AttackTuts, false);
    // Button 0 gets its card here and button 1 in ClosePowerUpTutorial, so the lessons come in
    // that order.
    if (!PowerUpBtns.empty() && PowerUpBtns[0] && !EquipedPowerUp.empty()) PowerUpBtns[0]->Set(EquipedPowerUp[0]);
    currentState = State::WaitingForAttack;
    if (AttackArrow) {
      if (engine::SceneObject* enemy = FirstEnemy.get())
        if (auto* cam = engine::Camera::Main(engine())) {
          // The arrow is placed once, from the enemy's screen position at this tap; the tanks stay
          // held until that enemy is gone.
          const engine::Vec3 p = cam->WorldToScreenPoint(enemy->position());
          AttackArrow->SetPosition({p.x + kArrowOffsetX, p.y + kArrowOffsetY, 0});
        }
      AttackArrow->SetActive(true);
    }
    Show(Block, false);
    // Left under Block, the button would be hidden with it.
    MoveUnder(ChargedBtn, HUDParent);
  });
}

engine::Routine TutorialManager::GoToTank() {
  co_await engine::WaitSeconds(1.0f);
  // The battle counts as started only after this second, and ShowAttack then begins to use up
  // timer.
  if (auto* lm = LevelManager::Instance()) lm->currentState = GameState::Started;
  currentState = State::ShowAttack;
}

void TutorialManager::HoldTanks(bool hold) {
  auto* lm = LevelManager::Instance();
  if (!lm) return;
  for (Tank* t : {static_cast<Tank*>(lm->PlayerTank), lm->OtherTank}) {
    if (!t) continue;
    if (hold)
      t->StopTank();
    else
      t->StartTank();
  }
}

void TutorialManager::StopGame() {
  HoldTanks(true);
  if (auto* m = EnemiesManager::Instance()) m->DisableAllEnemies();
}

void TutorialManager::ContinueGame() {
  HoldTanks(false);
  if (auto* m = EnemiesManager::Instance()) m->EnableEnemies();
}

void TutorialManager::RefillEnergy() {
  if (auto* lm = LevelManager::Instance())
    if (lm->PlayerTank) lm->PlayerTank->UpdateEnergy();
}

bool TutorialManager::ButtonReady(std::size_t i) const {
  return i < PowerUpBtns.size() && PowerUpBtns[i] && PowerUpBtns[i]->IsReady();
}

bool TutorialManager::WaitingForTap() const {
  // The power-up panels are left out, as a button press closes them and not a tap.
  for (InGameTutorial* t : {WelcomeMsg, AttackTuts, FinalTuts})
    if (t && t->object().activeInHierarchy() && !t->actions.empty()) return true;
  return false;
}

void TutorialManager::Update() {
  switch (currentState) {
    case State::ShowAttack:
      timer -= engine::DeltaTime();
      if (timer <= 0) {
        HoldTanks(true);
        Show(Block, true);
        ShowPanel(AttackTuts, true);
        if (UIManager* ui = UIManager::Instance()) ui->ShowHUD();
        currentState = State::WaitingForAttack;
      }
      break;
    case State::WaitingForAttack: {
      engine::SceneObject* enemy = FirstEnemy.get();
      const auto* e = enemy ? enemy->GetComponent<Enemy>() : nullptr;
      // An enemy object that is gone counts as destroyed; one with no Enemy component is waited
      // for until it is gone.
      if (!enemy || (e && (e->IsDestroyed() || e->IsDead()))) {
        Show(AttackArrow, false);
        HoldTanks(false);
        currentState = State::WaitPowerup;
        if (auto* lm = LevelManager::Instance())
          if (lm->PlayerTank) lm->PlayerTank->EnergyFillSpeed = kPowerUpEnergyFill;
      }
      break;
    }
    case State::WaitPowerup:
      RefillEnergy();
      if (ButtonReady(0)) {
        StartRoutine(StartPowerUpTutorial(PowerUpTuts, 0));
        // The state changes in the same frame, so the routine starts once and not again during its
        // one-second wait.
        currentState = State::waitAttackPowerup;
      }
      break;
    case State::waitAttackPowerup:
      RefillEnergy();
      if (ButtonReady(1)) {
        StartRoutine(StartPowerUpTutorial(AttackPowerUpTuts, 1));
        currentState = State::None;
      }
      break;
    case State::None:
      break;
  }
}

engine::Routine TutorialManager::StartPowerUpTutorial(InGameTutorial* tut, std::size_t button) {
  if (button < PowerUpBtns.size() && PowerUpBtns[button]) {
    PowerupButton* b = PowerUpBtns[button];
    // Set before the wait, so a press in that second can already end the lesson and hand out the
    // next card.
    b->ClosePowerUpTutorial = [this] { ClosePowerUpTutorial(); };
    b->CloseAttackPowerUpTutorial = [this] { CloseAttackPowerUpTutorial(); };
  }
  co_await engine::WaitSeconds(1.0f);
  // A press in the second before the panel already did what the panel asks; freezing the game now
  // would leave it frozen, as nothing would close the panel again.
  if (!ButtonReady(button)) co_return;
  // Time stands still until ClosePanel sets the scale back to 1.
  engine().time().timeScale = 0;
  powerUpPanelOpen_ = true;
  ShowPanel(tut, true);
  Show(Block, true);
  MoveUnder(PowerUpHolder, Block);
}

// Also meant for a press that came before the panel opened: setting the scale to 1 and moving the
// holder to its own parent then change nothing.
void TutorialManager::ClosePanel(InGameTutorial* tut, std::size_t button) {
  engine().time().timeScale = 1;
  powerUpPanelOpen_ = false;
  Show(Block, false);
  ShowPanel(tut, false);
  MoveUnder(PowerUpHolder, HUDParent);
  if (button < PowerUpBtns.size() && PowerUpBtns[button]) {
    // Unhooked so that later presses of this button do not end a lesson again.
    PowerUpBtns[button]->ClosePowerUpTutorial = nullptr;
    PowerUpBtns[button]->CloseAttackPowerUpTutorial = nullptr;
  }
}

void TutorialManager::ClosePowerUpTutorial() {
  ClosePanel(PowerUpTuts, 0);
  // Update is waiting in waitAttackPowerup by now, and this card lets button 1 become ready.
  if (PowerUpBtns.size() > 1 && PowerUpBtns[1] && EquipedPowerUp.size() > 1) PowerUpBtns[1]->Set(EquipedPowerUp[1]);
}

void TutorialManager::CloseAttackPowerUpTutorial() { ClosePanel(AttackPowerUpTuts, 1); }

void TutorialManager::ShowFinalPanel() {
  if (finalPanelShown) return;  // one end per battle
  finalPanelShown = true;
  if (GameManager* game = GameManager::Instance) game->FinishedIngameTutorial();
  Show(Block, true);
  // The action queued in Start makes the next tap fade the screen and leave for the menu.
  ShowPanel(FinalTuts, true);
}

}  // namespace ironrace
