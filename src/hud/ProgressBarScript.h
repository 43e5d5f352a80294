// The race bar: where each tank is between start and finish, its health, and the status icons of the
// power-ups acting on it. Index 0 is the local player's tank, 1 the opponent.
#pragma once

#include <array>

#include "platform/core/engine.h"

namespace ironrace {

// The status icons of one tank on the race bar.
class ProgressTank : public engine::Component {
 public:
  engine::SceneObject* ZapEffect = nullptr;
  engine::SceneObject* SlowDown = nullptr;
  engine::SceneObject* Block = nullptr;

  bool zapped = false;     // the zap marker is shown (nothing hides it again)
  bool slowed = false;
  bool blocked = false;
  bool damaged = false;    // the destroyed icon is shown, for 4 s
  int fireBursts = 0;      // fire bursts played on the icon

  void Awake() override;
  void ShowFire();
  void ShowZap();
  void ShowSlowDown(float time);
  void ShowBlock();
  void HideBlock();
  void Damaged();
  void returnToNormal();

 private:
  engine::Routine HideSlowDownAfter(float time);
};

class ProgressBarScript : public engine::Component {
 public:
  std::array<engine::SceneObject*, 2> Tanks{};   // icons moving along the bar
  std::array<float, 2> Fill{1, 1};               // health fills (0..1)
  std::array<ironrace::ProgressTank*, 2> ProgressTank{};
  float width = 800;                             // bar length in its local units

  void SetTankPos(float Progress, int index);
  void SetHealth(float Value, int index);
  float Position(int index) const;               // last progress set (0..1)
  void ShowPlayerFire();
  void ShowEnemyFire();
  void ShowPlayerZapped();
  void ShowEnemyZapped();
  void ShowPlayerSlowDown(float time);
  void ShowEnemySlowDown(float time);
  void ShowPlayerBlock();
  void HidePlayerBlock();
  void ShowEnemyBlock();
  void HideEnemyBlock();
  void ShowPlayerDamaged();
  void ShowEnemyDamaged();

 private:
  std::array<float, 2> progress_{0, 0};
  ironrace::ProgressTank* Widget(int index) const;
};

}  // namespace ironrace
