// HealthUI: the health bar that floats over an object on the HUD (enemies, the AI tank, the ghost tank).
// Created through UIManager::CreateHealthUI / CreateGhostHealthUI.
#pragma once

#include "battle/core/HealthBar.h"

namespace engine {
class Camera;
class Image;
}  // namespace engine

namespace ironrace {

class HealthUI : public HealthBar {
 public:
  engine::Image* HealthFill = nullptr;        // its fill amount shows the health
  engine::Camera* mainCamera = nullptr;       // fetched at start when unset
  engine::SceneObject* objTransform = nullptr;  // the followed object
  engine::SceneObject* Warning = nullptr;     // warning sign
  float HeightOffset = 100;                   // screen units above the followed object

  void Set(engine::SceneObject* obj) { objTransform = obj; }
  // Fill amount, 0..1 (clamped).
  void SetHealth(float fill) override;
  float health() const override { return fill_; }
  void ShowWarning() override;
  void HideWarning() override;

  void Start() override;
  void LateUpdate() override;

 private:
  float fill_ = 1;
};

}  // namespace ironrace
