// The battle's HUD as the battle driver sees it: what tanks, enemies and power-ups tell it (HudSink), and
// the moments of the battle's flow the driver opens on it. UIManager implements it; it starts disabled,
// and enabling it opens the battle.
#pragma once

#include "battle/core/HudSink.h"
#include "platform/core/object.h"
#include "profile/BackendRecords.h"

namespace ironrace {

class BattleHud : public engine::Component, public HudSink {
 public:
  // The hint shown while a targeted power-up waits for a touch; null when the scene has none.
  virtual engine::SceneObject* TargetHint() const = 0;
  virtual void ShowRedffect() = 0;
  // The end: the result screen opens, and later shows the rewards booked for it.
  virtual void OpenResult(bool win) = 0;
  virtual void ShowResult(bool win, const PlayerRewards& rewards) = 0;
  virtual void ShowEndTutorial() = 0;
  // The other peer asks for a rematch.
  virtual void RematchRequest() = 0;
};

}  // namespace ironrace
