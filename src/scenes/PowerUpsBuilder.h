// The power-up part of the battle scene: one instance of each kind (the kind-10 class chosen by the
// content), their markers, walls, mines, decoy and smoke pools, and the HUD's power-up buttons.
#pragma once

#include "platform/core/engine.h"
#include "scenes/BattleContent.h"

namespace ironrace {

class LevelManager;
class UIManager;

// Identity of the mine power-up's networked view, the same on every peer.
inline constexpr int kProxyViewId = 2;

// Fills lm.PowerUps and ui.EquippedButtons.
void BuildPowerUps(engine::Engine& e, const PowerUpTuning& tuning, LevelManager& lm, UIManager& ui);

}  // namespace ironrace
