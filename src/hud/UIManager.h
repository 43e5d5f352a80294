// The battle scene's interface singleton: opens the battle (versus screen, then Started), forwards the
// on-screen controls to the player's tank, shows energy and health, makes the floating health bars and
// target marks, and opens the result at the end. It starts inactive; LevelManager activates it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "battle/BattleHud.h"
#include "hud/HealthUI.h"
#include "platform/core/engine.h"
#include "profile/BackendRecords.h"
#include "profile/Types.h"

namespace ironrace {

class LevelManager;
class PlayerTank;
class TankInfoScript;
class ProgressBarScript;
class MessageScript;
class PowerupButton;

// Where the stick of the machine gun points: -1..1 on each axis, zero when released. The scene's
// on-screen joystick feeds it; a headless pilot may set it directly.
struct StickInput {
  engine::Vec2 direction{0, 0};
};

class UIManager : public BattleHud {
 public:
  static UIManager* Instance();

  LevelManager* levelManager = nullptr;
  float missileBarSpeed = 100;
  engine::SceneObject* RedEffect = nullptr;       // red screen flash
  std::string Debug;                              // free debug line (the AI writes distances into it)
  engine::SceneObject* RematchDialogue = nullptr;
  engine::SceneObject* ResultScreen = nullptr;
  PlayerRewards myRewards;                        // rewards of the finished battle
  engine::SceneObject* MenuBtn = nullptr;
  engine::SceneObject* VSScreen = nullptr;
  std::string PlayerName, PlayerPoints, EnemyName, EnemyPoints;
  engine::SceneObject* PowerUpsHolder = nullptr;
  std::string startingTimer;
  MessageScript* Messages = nullptr;
  std::string EnergyText;
  ProgressBarScript* ProgressBar = nullptr;
  StickInput Joystick;
  ironrace::PlayerTank* PlayerTank = nullptr;
  engine::SceneObject* TargetPoint = nullptr;     // hint while a targeted power-up waits for a touch
  TankInfoScript* TankInfo = nullptr;
  engine::Vec3 StartPoint{0};
  engine::SceneObject* HUD = nullptr;
  engine::SceneObject* CountdownScreen = nullptr;
  engine::SceneObject* WaitingScreen = nullptr;
  engine::Template GunHealth;                     // health bar of an enemy (HealthUI)
  engine::Template GhostHealth;                   // health bar of the opponent's tank
  engine::SceneObject* HealthParent = nullptr;
  engine::Template Target;                        // target mark of the sniper
  engine::SceneObject* TutorialManager = nullptr;
  std::vector<PowerupButton*> EquippedButtons;    // the power-up buttons; each follows the energy

  // What the opening and the end did, for the scene's looks and for tests.
  bool resultOpened = false;
  bool resultWin = false;
  bool resultShown = false;
  bool endTutorialShown = false;
  int redEffects = 0;
  bool hudShown = false;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // What tanks, enemies and power-ups tell the HUD.
  HealthUI* CreateHealthUI(engine::SceneObject* obj) override;
  HealthUI* CreateGhostHealthUI(engine::SceneObject* obj) override;
  engine::SceneObject* CreateTargetUI(Damagable* obj) override;
  void SetPlayerData(float progress, float health) override;
  void SetOtherData(float progress, float health) override;
  void EnergyChanged(float energy) override;
  void HealthChanged() override;
  void ShowPlayerDamaged() override;
  void ShowEnemyDamaged() override;
  void ShowPlayerFire() override;
  void ShowEnemyFire() override;
  void ShowPlayerZapped() override;
  void ShowEnemyZapped() override;
  void ShowPlayerSlowDown(float time) override;
  void ShowEnemySlowDown(float time) override;
  void ShowPlayerBlock() override;
  void HidePlayerBlock() override;
  void ShowEnemyBlock() override;
  void HideEnemyBlock() override;
  void ShowFireMessage() override;
  void ShowZapMessage() override;
  void SetDebug(const std::string& text) override { Debug = text; }

  // What the battle driver opens on it.
  engine::SceneObject* TargetHint() const override { return TargetPoint; }
  void ShowRedffect() override;
  void OpenResult(bool win) override;
  void ShowResult(bool win, const PlayerRewards& rewards) override;
  void RematchRequest() override;
  void ShowEndTutorial() override;

  void UpdateStartingTimer(float timeLeft);
  void ShowHUD();
  void GoToMenu();

  // The scene's controls.
  void MenuClicked();
  void Rematch();
  void AcceptRematch();
  void DeclineRematch();
  void AttackPressed();
  void AttackUnPressed();
  void SuperAttackPressed();
  void SuperAttackUnPressed();
  void FasterButtonPressed();
  void FasterButtonUnPressed();
  void StartState();
  void StartGame();

  // The energy text for an energy value: rounded to the nearest whole number, halves to even.
  static std::string FormatEnergy(float energy);

 private:
  engine::Routine Opening();
  engine::Routine VersusScreen();
  HealthUI* MakeHealthUI(const engine::Template& t, engine::SceneObject* obj);
};

}  // namespace ironrace
