// The battle scene's interface singleton: opens the battle (versus screen, count-down, then Started),
// forwards the on-screen controls and the keyboard to the player's tank, shows energy and health, makes
// the floating health bars and target marks, asks before leaving for the menu (with the game frozen),
// opens the result at the end and runs the rematch dialogue. It starts inactive; LevelManager activates it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "battle/BattleHud.h"
#include "hud/HealthUI.h"
#include "hud/HudText.h"
#include "platform/core/engine.h"
#include "profile/BackendRecords.h"
#include "profile/Types.h"

namespace engine {
class Image;
class Joystick;
class Popup;
}  // namespace engine

namespace ironrace {

class LevelManager;
class PlayerTank;
class TankInfoScript;
class ProgressBarScript;
class MessageScript;
class PowerupButton;
class TutorialManager;
class InGamePopup;

// Where the stick of the machine gun points: -1..1 on each axis, zero when released. A headless pilot
// sets it; while a finger holds the on-screen stick, the stick's direction wins.
struct StickInput {
  engine::Vec2 direction{0, 0};
};

class UIManager : public BattleHud {
 public:
  static UIManager* Instance();

  // Seconds of the opening, in order: versus screen after 1 s, shown 4.5 s, count-down 1 s.
  static constexpr float kVersusDelay = 1.0f;
  static constexpr float kVersusShown = 4.5f;
  static constexpr float kCountdownShown = 1.0f;
  // How long the red flash takes to fade away again.
  static constexpr float kRedFlashSeconds = 0.35f;
  static constexpr float kRedFlashAlpha = 0.45f;
  static constexpr float kResultButtonStep = 300;  // reference units between the result view's buttons
  static constexpr const char* kLeaveQuestion = "Want to close the game and go to mainmenu?";

  LevelManager* levelManager = nullptr;
  float missileBarSpeed = 100;
  engine::Image* RedEffect = nullptr;             // red screen flash
  HudText Debug;                                  // free debug line (the AI writes distances into it)
  engine::SceneObject* RematchDialogue = nullptr;
  engine::SceneObject* ResultScreen = nullptr;
  HudText ResultTitle;                            // "Victory" / "Defeat" on the result view
  HudText ResultRewards;                          // the booked rewards, one per line
  engine::SceneObject* RematchBtn = nullptr;      // on the result view, online only
  std::vector<engine::SceneObject*> ResultButtons;  // the result view's row; the shown ones are centred
  engine::SceneObject* LevelUpPopup = nullptr;
  engine::SceneObject* RankUpPopup = nullptr;
  PlayerRewards myRewards;                        // rewards of the finished battle
  engine::SceneObject* MenuBtn = nullptr;
  engine::SceneObject* VSScreen = nullptr;
  HudText PlayerName, PlayerPoints, EnemyName, EnemyPoints;
  engine::SceneObject* PowerUpsHolder = nullptr;
  HudText startingTimer;
  engine::SceneObject* fasterButton = nullptr;
  MessageScript* Messages = nullptr;
  HudText EnergyText;
  ProgressBarScript* ProgressBar = nullptr;
  StickInput Joystick;
  engine::Joystick* JoystickWidget = nullptr;     // the drawn stick; none in a HUD without looks
  ironrace::PlayerTank* PlayerTank = nullptr;
  engine::SceneObject* TargetPoint = nullptr;     // hint while a targeted power-up waits for a touch
  engine::Popup* GoToMainMenu = nullptr;          // the leave-battle question
  TankInfoScript* TankInfo = nullptr;
  std::vector<PowerupButton*> EquippedButtons;    // the power-up buttons; each follows the energy
  engine::Vec3 StartPoint{0};
  engine::SceneObject* HUD = nullptr;
  engine::SceneObject* CountdownScreen = nullptr;
  engine::SceneObject* WaitingScreen = nullptr;
  engine::Template GunHealth;                     // health bar of an enemy (HealthUI)
  engine::Template GhostHealth;                   // health bar of the opponent's tank
  InGamePopup* DoubledGold = nullptr;
  engine::SceneObject* HealthParent = nullptr;
  engine::Template Target;                        // target mark of the sniper
  engine::SceneObject* TargetParent = nullptr;    // holds the marks, over the health bars; HealthParent when unset
  ironrace::TutorialManager* TutorialManager = nullptr;
  // Asks the video service for a rewarded video and calls back with whether it was watched. None:
  // the video is reported as not watched.
  std::function<void(std::function<void(bool)>)> ShowRewardedAd;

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
  // Marks are parked when taken away and shown again for the next enemy, so that a Sniper mid-battle
  // makes none while the parked ones last; PrepareTargetMarks makes `count` parked ones when the scene
  // is built.
  engine::SceneObject* CreateTargetUI(Damagable* obj) override;
  void ReleaseTargetUI(engine::SceneObject* mark) override;
  void PrepareTargetMarks(std::size_t count);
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
  void WatchVideo();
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
  void DisableTankButtons();
  void EnableTankButtons();
  void StartGame();

  // The energy text for an energy value: rounded to the nearest whole number, halves to even.
  static std::string FormatEnergy(float energy);
  // The rewards of the debug K key.
  static PlayerRewards TestRewards();

 private:
  bool arrowsHeld_ = false;  // the arrow keys moved the stick last frame
  engine::Routine Opening();
  engine::Routine VersusScreen();
  HealthUI* MakeHealthUI(const engine::Template& t, engine::SceneObject* obj);
  void Keyboard();
  void FadeRedFlash();
  void SetTankButtons(bool interactable);
  engine::SceneObject* MakeTargetMark();
  float redFlashLeft_ = 0;
  std::vector<engine::Ref<engine::SceneObject>> targetMarks_;  // every mark made; the inactive ones are free
};

}  // namespace ironrace
