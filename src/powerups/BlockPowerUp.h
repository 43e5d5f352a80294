// Block (10): a wall with Buff health drops in front of the opponent and holds it until it is destroyed.
// Online the wall stands on the other device ("offenseAttack"), which reports where ("showProp") and when
// it is gone ("hideProp"); this peer shows a copy in front of the ghost. Offline the AI cannot shoot: the
// copy in front of it stands 2.5 to 5 s per use and holds it meanwhile.
#pragma once

#include "powerups/PowerUp.h"

namespace ironrace {

class BlockAnimation;

class BlockPowerUp : public PowerUp {
 public:
  static constexpr float kOpponentAhead = 10;  // the copy stands this far ahead of the AI
  static constexpr float kPlayerAhead = 12;    // the wall this far ahead of the local tank
  static constexpr float kGhostMin = 2.5f, kGhostMax = 5;

  BlockAnimation* Block = nullptr;       // the wall in front of the local tank; carries a BlockScript
  BlockAnimation* GhostBlock = nullptr;  // the copy in front of the opponent
  bool isGhostBlock = false;
  float ghostTimer = 0;

  using PowerUp::Apply;
  using PowerUp::Offense;
  void Apply() override;
  void Offense(float buff) override;
  void Apply(const engine::Vec3& position, const engine::Vec3& direction) override;
  void ShowProb(const engine::Vec3& Position, const engine::Vec3& direction) override;
  void HideProb() override;

  void Update() override;

 private:
  void WallReady();
  void WallDestroyed();
};

}  // namespace ironrace
