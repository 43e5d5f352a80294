// The built-in pilot of a headless battle: aims the stick toward the nearest live roadside enemy, holds
// the attack button while one is within reach, and now and then holds and releases a charged shot.
#pragma once

#include "platform/core/engine.h"
#include "scenes/BattleContent.h"

namespace ironrace {

class PlayerTank;
class UIManager;
class Enemy;

class BattlePilot : public engine::Component {
 public:
  PilotTuning tuning;
  PlayerTank* tank = nullptr;  // the battle's player tank when unset
  UIManager* ui = nullptr;     // the HUD whose stick the pilot moves; null: the tank is aimed directly

  int chargedShots = 0;        // charged shots released

  void Start() override;
  void Update() override;

  // The nearest live enemy within `reach` of `from`, or null.
  static Enemy* NearestEnemy(const engine::Vec3& from, float reach);

 private:
  void Release();
  float sinceCharge_ = 0;
  float held_ = 0;
  bool charging_ = false;
};

}  // namespace ironrace
