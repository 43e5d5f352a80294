/*
 * Keeps the panel at the player tank's place on the screen and animates its two bars. ChangeHealth
 * and EnergyChanged record where a bar is and where it has to go; LateUpdate moves it there over
 * the next frames. Each bar has its own timer running from 0 to 1, and a new change restarts it
 * from the fill on show, so the bar does not jump.
 */
#include "hud/TankInfoScript.h"

#include <algorithm>
#include <cmath>

#include "battle/LevelManager.h"
#include "platform/render/camera.h"
#include "platform/ui/graphic.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

namespace {
constexpr float kHealthAnimRate = 3;  // the health bar settles in a third of a second
constexpr float kCriticalHealth = 0.2f;
constexpr float kEnergyPulse = 0.2f;  // the panel swells by a fifth on an energy gain

float Fraction(float value, float max) { return max > 0 ? value / max : 0; }
}  // namespace

void TankInfoScript::Start() {
  if (!playerTank)
    if (auto* lm = LevelManager::Instance()) playerTank = lm->PlayerTank;
  if (!MainCamera) MainCamera = engine::Camera::Main(engine());
  // The energy bar starts at the tank's value; the health bar keeps its fill until the first
  // ChangeHealth.
  if (energyBar) {
    if (playerTank) energyBar->fillAmount = Fraction(playerTank->Energy, static_cast<float>(playerTank->MaxEnergy));
    startEnergyColor = energyBar->color;
  }
  if (healthBar) startHealthColor = healthBar->color;
}

void TankInfoScript::ChangeHealth() {
  if (!playerTank) return;
  targetHealth = Fraction(playerTank->Health, playerTank->MaxHealth);
  startHealth = healthBar ? healthBar->fillAmount : targetHealth;
  healTimer = 0;
  healUpdate = true;
}

void TankInfoScript::EnergyChanged() {
  if (!playerTank) return;
  targetEnergy = Fraction(playerTank->Energy, static_cast<float>(playerTank->MaxEnergy));
  startEnergy = energyBar ? energyBar->fillAmount : targetEnergy;
  if (energyBar) startEnergyColor = energyBar->color;
  energyTimer = 0;
  EnergyUpdate = true;
}

void TankInfoScript::LateUpdate() {
  const float dt = engine::DeltaTime();
  if (playerTank && MainCamera) {
    const engine::Vec3 screen = MainCamera->WorldToScreenPoint(playerTank->object().position());
    object().SetPosition({screen.x + Offset.x, screen.y + Offset.y, Offset.z});
  }
  if (healUpdate) {
    healTimer = std::min(1.0f, healTimer + kHealthAnimRate * dt);
    if (healTimer >= 1) healUpdate = false;
    if (healthBar) {
      // At a fifth of full health or less the bar takes the critical colour outright, with no
      // blend.
      if (targetHealth <= kCriticalHealth) {
        healthBar->color = CriticalHealthColor;
      } else {
        // The sine is 0 at both ends and 1 halfway: a drop from 0.8 to 0.4 shows 0.6 in full
        // HealthDecrease at healTimer 0.5, then returns to the start colour.
        const engine::Color toward = targetHealth < startHealth ? HealthDecrease : HealthIncrease;
        healthBar->color = engine::math::Lerp(startHealthColor, toward, std::sin(engine::math::kPi * healTimer));
      }
      healthBar->fillAmount = engine::math::Lerp(startHealth, targetHealth, healTimer);
    }
  }
  if (EnergyUpdate) {
    energyTimer += dt;
    const bool done = energyTimer >= 1;
    if (done) {
      energyTimer = 1;
      EnergyUpdate = false;
    }
    if (energyBar) {
      energyBar->fillAmount = engine::math::Lerp(startEnergy, targetEnergy, energyTimer);
      if (done) {
        energyBar->color = startEnergyColor;
      } else if (startEnergy < targetEnergy) {
        // Only a gain pulses; at half time the scale peaks at 1.2.
        const float s = std::sin(engine::math::kPi * energyTimer);
        energyBar->color = engine::math::Lerp(startEnergyColor, energyColor, s);
        object().SetLocalScale(engine::Vec3(1 + kEnergyPulse * s));
      }
    }
    // The last frame skips the pulse, so the scale has to be put back here.
    if (done) object().SetLocalScale(engine::Vec3(1));
  }
}

}  // namespace ironrace
