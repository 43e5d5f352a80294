// The status icons of one tank on the race bar: zapped, slowed, blocked, destroyed, on fire.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/graphic.h"

namespace ironrace {

class ProgressTank : public engine::Component {
 public:
  // How long the fire burst shows on the icon.
  static constexpr float kFireSeconds = 1.0f;
  // How long the zap marker shows; it goes by its own look, as the banner's zap message does.
  static constexpr float kZapSeconds = 2.0f;

  engine::SpriteHandle DamagedSprite{"Sprites/TankDestroyed"};
  engine::SpriteHandle TankSprite;               // the normal icon; read from TankImage at start when unset
  engine::Image* TankImage = nullptr;
  engine::SceneObject* FireEffect = nullptr;     // the fire burst on the icon
  engine::SceneObject* ZapEffect = nullptr;
  engine::SceneObject* SlowDown = nullptr;
  engine::SceneObject* Block = nullptr;

  bool zapped = false;     // the zap marker is shown (it goes by itself after kZapSeconds)
  bool slowed = false;
  bool blocked = false;
  bool damaged = false;    // the destroyed icon is shown, for 4 s
  int fireBursts = 0;      // fire bursts played on the icon

  // The call is registered when the widget is made: the race bar first wakes when the HUD opens, in the
  // race, and registering there allocates.
  ProgressTank();
  void Start() override;
  void ShowFire();
  void ShowZap();
  void ShowSlowDown(float time);
  void ShowBlock();
  void HideBlock();
  void Damaged();
  void returnToNormal();

 private:
  engine::Routine HideSlowDownAfter(float time);
  engine::Routine FireBurst();
  engine::Routine ZapFades();
  engine::RoutineId zapRoutine_{};
};

}  // namespace ironrace
