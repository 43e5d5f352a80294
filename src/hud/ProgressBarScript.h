// The race bar: where each tank is between start and finish, its health, and the status icons of the
// power-ups acting on it. Index 0 is the local player's tank, 1 the opponent.
#pragma once

#include <array>

#include "hud/ProgressTank.h"
#include "platform/core/engine.h"

namespace engine {
class Image;
}

namespace ironrace {

class ProgressBarScript : public engine::Component {
 public:
  std::array<engine::SceneObject*, 2> Tanks{};   // icons moving along the bar
  std::array<float, 2> Fill{1, 1};               // health fills (0..1)
  std::array<engine::Image*, 2> FillImages{};    // show the fills; none in a bar without looks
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
