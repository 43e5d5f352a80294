// The status icons of one tank on the race bar: zapped, slowed, blocked, destroyed, on fire.
#pragma once

#include "platform/core/engine.h"

namespace ironrace {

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

}  // namespace ironrace
