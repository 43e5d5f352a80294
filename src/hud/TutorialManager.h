// TutorialManager: the first-run battle tutorial. It stops the battle at fixed moments, explains the
// controls page by page, waits for the player to destroy a first enemy and to fire two power-ups, and at
// the end sends the player to the main menu. Its object starts inactive; the HUD activates it when a
// tutorial battle opens.
//
//   None -> (welcome pages, camera tour, fade) -> ShowAttack (timer s of driving) -> WaitingForAttack
//   (tanks held, attack pages, then the arrow until the first enemy dies) -> WaitPowerup (energy refills;
//   first power-up panel when button 0 is ready) -> waitAttackPowerup (second panel for button 1) -> None
//   -> the battle runs to its end -> final panel -> main menu.
#pragma once

#include <vector>

#include "platform/core/engine.h"
#include "profile/Cards.h"

namespace ironrace {

class CameraFollow;
class InGameTutorial;
class PowerupButton;

class TutorialManager : public engine::Component {
 public:
  enum class State { None = 0, ShowAttack = 1, WaitingForAttack = 2, WaitPowerup = 3, waitAttackPowerup = 4 };

  // Energy per second the tutorial tank refills at while it waits for the power-ups.
  static constexpr float kPowerUpEnergyFill = 7;
  // Screen offset of the arrow from the first enemy's screen point.
  static constexpr float kArrowOffsetX = 20, kArrowOffsetY = 50;

  State currentState = State::None;
  InGameTutorial* WelcomeMsg = nullptr;         // 2 pages
  InGameTutorial* AttackTuts = nullptr;         // 4 pages
  InGameTutorial* FinalTuts = nullptr;
  InGameTutorial* PowerUpTuts = nullptr;
  InGameTutorial* AttackPowerUpTuts = nullptr;
  engine::SceneObject* AttackArrow = nullptr;
  ironrace::CameraFollow* CameraFollow = nullptr;  // the battle camera, found at start when unset
  engine::SceneObject* Block = nullptr;         // overlay; a control moved under it stays usable
  engine::SceneObject* Fade = nullptr;
  engine::Ref<engine::SceneObject> FirstEnemy;  // the enemy the player must destroy
  engine::SceneObject* PowerUpHolder = nullptr;
  engine::SceneObject* MachineBullet = nullptr;
  engine::SceneObject* ChargedBullet = nullptr;
  std::vector<PowerupButton*> PowerUpBtns;      // entries 0 and 1 are used
  std::vector<engine::SceneObject*> TutorialEnemies;
  engine::SceneObject* AttackBtn = nullptr;
  engine::SceneObject* ChargedBtn = nullptr;
  engine::SceneObject* HUDParent = nullptr;     // the parent of PowerUpHolder, remembered at start
  engine::SceneObject* Path = nullptr;
  std::vector<ironrace::EquipedPowerUp> EquipedPowerUp;  // 0: the first power-up (AirStrike), 1: the attacking one
  engine::SceneObject* JoystickPicture = nullptr;  // turns to rest before the machine-gun picture shows
  float timer = 5;

  void Start() override;
  void Update() override;

  void ClosePowerUpTutorial();
  void CloseAttackPowerUpTutorial();
  void ShowFinalPanel();
  void StopGame();
  void ContinueGame();

  // A power-up panel is open and waits for its button (the game is frozen).
  bool WaitingForPowerUpPress() const { return powerUpPanelOpen_; }
  // Some page of the tutorial is showing and waits for a tap.
  bool WaitingForTap() const;
  bool finalPanelShown = false;

 private:
  engine::Routine StartPowerUpTutorial(InGameTutorial* tut, std::size_t button);
  engine::Routine GoToTank();
  void QueueWelcome();
  void QueueAttackLesson();
  void HoldTanks(bool hold);
  void RefillEnergy();
  bool ButtonReady(std::size_t i) const;
  void ClosePanel(InGameTutorial* tut, std::size_t button);
  bool powerUpPanelOpen_ = false;
};

}  // namespace ironrace
