// TankInfoScript: the tank panel beside the player's tank on the HUD, with a health bar and an energy bar
// that animate toward their new values. The HUD holds it as UIManager::TankInfo.
#pragma once

#include "platform/core/object.h"

namespace engine {
class Camera;
class Image;
}  // namespace engine

namespace ironrace {

class PlayerTank;

class TankInfoScript : public engine::Component {
 public:
  engine::Image* healthBar = nullptr;
  engine::Image* energyBar = nullptr;
  engine::Camera* MainCamera = nullptr;
  PlayerTank* playerTank = nullptr;       // the battle's player tank, fetched at start when unset
  engine::Vec3 Offset{0, 0, 0};           // screen offset of the panel

  // Health animation.
  float startHealth = 1, targetHealth = 1, healTimer = 0;
  bool healUpdate = false;
  // Energy animation.
  float startEnergy = 0, targetEnergy = 0, energyTimer = 0;
  bool EnergyUpdate = false;

  engine::Color startHealthColor;  // read from the bars at start
  engine::Color HealthIncrease{0, 1, 0, 1};
  engine::Color HealthDecrease{1, 0.5f, 0, 1};
  engine::Color CriticalHealthColor{1, 0, 0, 1};
  engine::Color startEnergyColor;
  engine::Color energyColor{1, 1, 0, 1};

  // From UIManager::HealthChanged.
  void ChangeHealth();
  // From UIManager::EnergyChanged.
  void EnergyChanged();

  void Start() override;
  void LateUpdate() override;
};

}  // namespace ironrace
