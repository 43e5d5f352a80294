// InGamePopup: the notice after the rewarded video, with the battle's gold and its double. OK goes back
// to the menu.
#pragma once

#include "hud/HudText.h"
#include "platform/core/engine.h"

namespace ironrace {

class InGamePopup : public engine::Component {
 public:
  HudText Reward;
  HudText Double;

  void Show(int reward);
  void OKPressed();
};

// RestartButton: reloads the scene it is in.
class RestartButton : public engine::Component {
 public:
  void Restart();
};

}  // namespace ironrace
