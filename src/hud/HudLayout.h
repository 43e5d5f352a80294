// The battle HUD's widgets on the 1920 x 1080 reference canvas, laid out for a phone held sideways: the
// stick at the lower left, the attack, charged-shot and faster buttons at the lower right, the power-up
// buttons along the bottom between them, the race bar at the top, the energy and health panel beside the
// tank, the banner under the race bar at the right (off the road), the versus, count-down, result,
// rematch and leave-battle screens in the middle, and the battle tutorial's overlay and panels on top.
#pragma once

#include <vector>

#include "platform/core/engine.h"
#include "profile/Cards.h"

namespace ironrace {

class PlayerTank;
class UIManager;

struct HudOptions {
  float progressBarWidth = 800;       // the race bar's length on the reference canvas
  PlayerTank* player = nullptr;
  // The battle tutorial's two cards (first: AirStrike; second: an attacking kind) and its driving time.
  std::vector<EquipedPowerUp> tutorialCards;
  float tutorialTimer = 5;
};

// Sprite ids of the HUD (pictures in content/sprites).
namespace sprites {
inline constexpr const char* kAttack = "Sprites/Attack";
inline constexpr const char* kChargedShot = "Sprites/ChargedShot";
inline constexpr const char* kFaster = "Sprites/Faster";
inline constexpr const char* kButtonRound = "Sprites/ButtonRound";
inline constexpr const char* kButtonRect = "Sprites/ButtonRect";
inline constexpr const char* kFlash = "Sprites/Flash";
inline constexpr const char* kJoystickBase = "Sprites/JoystickBase";
inline constexpr const char* kJoystickKnob = "Sprites/JoystickKnob";
inline constexpr const char* kBarFrame = "Sprites/BarFrame";
inline constexpr const char* kBarFill = "Sprites/BarFill";
inline constexpr const char* kPanel = "Sprites/Panel";
inline constexpr const char* kPanelDark = "Sprites/PanelDark";
inline constexpr const char* kRaceTrack = "Sprites/RaceTrack";
inline constexpr const char* kEnergy = "Sprites/Energy";
inline constexpr const char* kHealth = "Sprites/Health";
inline constexpr const char* kTankPlayer = "Sprites/TankPlayer";
inline constexpr const char* kTankEnemy = "Sprites/TankEnemy";
inline constexpr const char* kTankDestroyed = "Sprites/TankDestroyed";
inline constexpr const char* kZap = "Sprites/Zap";
inline constexpr const char* kSlowDown = "Sprites/SlowDownOther";
inline constexpr const char* kBlock = "Sprites/Block";
inline constexpr const char* kFire = "Sprites/Fire";
inline constexpr const char* kTarget = "Sprites/Target";
inline constexpr const char* kWarning = "Sprites/Warning";
inline constexpr const char* kPause = "Sprites/Pause";
inline constexpr const char* kTrophy = "Sprites/Trophy";
inline constexpr const char* kGold = "Sprites/SC";
}  // namespace sprites

// Builds the HUD under a new root canvas; the UIManager on it starts disabled (the driver opens it).
UIManager* BuildHud(engine::Engine& e, const HudOptions& options);

// After the power-up buttons are built under the HUD's holder: lays them out along the bottom and hands
// them to the tutorial; `firstEnemy` is the enemy the tutorial asks the player to destroy.
void FinishHud(UIManager& ui, engine::SceneObject* firstEnemy);

}  // namespace ironrace
