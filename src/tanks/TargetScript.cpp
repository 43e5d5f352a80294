/*
 * Ties a screen mark to one enemy. Set stores the enemy, Update moves the mark to that enemy's
 * projected screen point each frame, and Clicked passes the enemy to the sniper effect before
 * hiding the marks.
 */
#include "tanks/TargetScript.h"

#include "audio/GameSFXManager.h"
#include "effects/EffectManager.h"
#include "enemies/EnemiesManager.h"
#include "enemies/Enemy.h"
#include "platform/render/camera.h"

namespace ironrace {

void TargetScript::Set(Enemy* enemy, float buff) {
  target = engine::Ref<Enemy>(enemy);
  damage = buff;
}

void TargetScript::Start() { camera = engine::Camera::Main(engine()); }

void TargetScript::Update() {
  Enemy* enemy = target.get();
  // Checked before the camera, so a mark whose enemy is gone or inactive is removed even when no
  // camera was found.
  if (!enemy || !enemy->object().activeInHierarchy()) {
    engine().Destroy(&object());
    return;
  }
  if (!camera) return;
  const engine::Vec3 screen = camera->WorldToScreenPoint(enemy->object().position());
  object().SetPosition({screen.x, screen.y + kHeightOffset, 0});
}

void TargetScript::Clicked() {
  Enemy* enemy = target.get();
  if (!enemy) return;  // its enemy went in the frame of the tap; the mark goes next frame
  if (auto* fx = EffectManager::Instance()) fx->ShootSniper(enemy);
  if (auto* manager = EnemiesManager::Instance()) manager->HideTargets();
  if (auto* sfx = GameSFXManager::Instance()) sfx->PlayClip("Sniper");
}

}  // namespace ironrace
