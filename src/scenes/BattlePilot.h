// The built-in pilot of a headless battle: aims the stick toward the nearest live roadside enemy (or the
// wall or mine an attack put in its way), holds the attack button while one is within reach, now and then
// holds and releases a charged shot, presses the power-up buttons that are ready, aims the ground-targeted
// kinds with a touch on the route ahead, and taps a sniper mark.
#pragma once

#include "platform/core/engine.h"
#include "scenes/BattleContent.h"

namespace ironrace {

class PlayerTank;
class UIManager;
class Enemy;
class LevelManager;

class BattlePilot : public engine::Component {
 public:
  PilotTuning tuning;
  PlayerTank* tank = nullptr;  // the battle's player tank when unset
  UIManager* ui = nullptr;     // the HUD whose stick the pilot moves; null: the tank is aimed directly

  int chargedShots = 0;        // charged shots released
  int powerUpPresses = 0;      // power-up buttons pressed
  int groundAims = 0;          // ground-targeted kinds aimed and released
  int sniperShots = 0;         // sniper marks tapped
  int tutorialPages = 0;       // taps on the battle tutorial's pages

  void Start() override;
  void Update() override;

  // The nearest live enemy within `reach` of `from`, or null.
  static Enemy* NearestEnemy(const engine::Vec3& from, float reach);
  // What the pilot shoots at: an obstacle in the tank's way first, else the nearest enemy.
  static Enemy* Target(const LevelManager& lm, const engine::Vec3& from, float reach);

 private:
  void Release();
  void UsePowerUps(LevelManager& lm);
  // One frame of a touch on the ground ahead while a targeted kind waits for it.
  void Aim(LevelManager& lm);
  void EndTouch();
  bool TapSniperMark(LevelManager& lm);
  // In the battle tutorial: taps each page after a reading pause. True while a tap is held this frame.
  bool AnswerTutorial();
  float sinceTap_ = 0;         // real seconds since the last tap on a page
  bool tapping_ = false;
  float sinceCharge_ = 0;
  float held_ = 0;
  bool charging_ = false;
  int touchFrames_ = 0;        // frames the aiming touch has been held; 0: no touch
};

}  // namespace ironrace
