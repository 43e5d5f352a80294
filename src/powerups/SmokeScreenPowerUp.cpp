/*
 * Runs the smoke card in steps: Apply hands the kind to the battle, MouseDown shows the marker at
 * the aim point, and Apply with a position hides it and plays the next pooled cloud.
 */
#include "powerups/SmokeScreenPowerUp.h"

#include "battle/core/Battle.h"
#include "powerups/GroundMarker.h"
#include "powerups/SmokeScript.h"

namespace ironrace {

void SmokeScreenPowerUp::Apply() {
  if (Battle* b = Driver()) b->StartPowerup(PowerUpTypes::SmokeScreen);
}

void SmokeScreenPowerUp::MouseDown(const engine::Vec3& Position) {
  if (!Target) return;
  Target->Show();
  Target->object().SetPosition(Position);
}

void SmokeScreenPowerUp::Apply(const engine::Vec3& Position) {
  PlayClip("SmokeScreen");
  if (Target) Target->Hide();
  if (!Smoke.empty()) {
    const int n = static_cast<int>(Smoke.size());
    // Brings a negative index into range too: with n = 3, -1 becomes (-1 + 3) % 3 = 2.
    smokeIndex = ((smokeIndex % n) + n) % n;
    if (SmokeScript* cloud = Smoke[static_cast<std::size_t>(smokeIndex)]) cloud->Play(Position, Buff);
    smokeIndex = (smokeIndex + 1) % n;
  }
  Play3DClip("SmokeScreen", Position);
}

}  // namespace ironrace
