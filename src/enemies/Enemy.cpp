/*
 * Keeps the common life of an enemy, from start through its frames to its death. Prepare gathers
 * renderers and the health bar, once, either ahead of time or from Start, which also fixes the
 * full health value. Each frame of an Active enemy then compares the first renderer's visibility
 * with UIVisible and toggles the bar when they differ. Both death and destruction clean up the bar
 * and the manager's list, so those steps must tolerate running in either order.
 */
#include "enemies/Enemy.h"

#include <cmath>

#include "audio/GameSFXManager.h"
#include "battle/core/Battle.h"
#include "battle/core/HudSink.h"
#include "enemies/EnemiesManager.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"

namespace ironrace {

bool IsPartOf(const engine::SceneObject& obj, const engine::SceneObject& root) {
  for (const engine::SceneObject* o = &obj; o; o = o->parent())
    if (o == &root) return true;
  return false;
}

// The null test on opponentTank matters: without it, two null tanks would compare equal.
bool Enemy::PlayerEnemy() const {
  auto* battle = Battle::Instance();
  return battle && opponentTank && battle->PlayerTarget() == opponentTank;
}

void Enemy::ShowTarget() {
  if (auto* ui = HudSink::Instance()) InitTarget = ui->CreateTargetUI(this);
}

void Enemy::HideTarget() {
  if (auto* mark = InitTarget.get()) {
    if (auto* ui = HudSink::Instance()) ui->ReleaseTargetUI(mark);
    else engine().Destroy(mark);
  }
  InitTarget = nullptr;
}

void Enemy::UpdateHealth() {
  // maxHealth is 0 until Start, so the test also prevents a division by zero. Health 75 of 150
  // gives a fill of 0.5.
  if (UIVisible && HealthUI && maxHealth > 0) HealthUI->SetHealth(Health / maxHealth);
}

float Enemy::lookAt(const engine::Vec3& initial, const engine::Vec3& target) {
  const engine::Vec3 d = engine::math::Normalized(target - initial);
  // Zero degrees is along +z and 90 along +x; height differences don't affect the result.
  return std::atan2(d.x, d.z) * 57.29578f;
}

void Enemy::Disable() {
  if (currentState == State::Dead) return;
  currentState = State::Inactive;
  // Start would otherwise overwrite Inactive with Active; Activate clears the hold.
  if (!enemyStarted_) heldInactive_ = true;
}

void Enemy::Activate() {
  if (currentState == State::Dead) return;
  currentState = State::Active;
  heldInactive_ = false;
}

void Enemy::Prepare() {
  if (prepared_) return;
  renderers = object().GetComponentsInChildren<engine::MeshRenderer>(true);
  if (!HealthUI)
    if (auto* ui = HudSink::Instance()) {
      HealthUI = ui->CreateHealthUI(&object());
      // Shown by the enemy's own activation, as a bar made at the start would be.
      if (!object().activeInHierarchy()) HealthUI->object().SetActive(false);
    }
  prepared_ = true;
}

void Enemy::Start() {
  Prepare();
  // Health set before this point counts as full health.
  maxHealth = Health;
  mainCamera = engine::Camera::Main(engine());
  if (currentState != State::Dead && !heldInactive_) currentState = State::Active;
  enemyStarted_ = true;
}

bool Enemy::FirstRendererVisible() const {
  if (renderers.empty() || engine::Camera::allCameras().empty()) return true;
  return renderers.front()->isVisible();
}

void Enemy::Update() { EnemyFrameStep(); }

void Enemy::EnemyFrameStep() {
  if (currentState != State::Active) return;
  const bool visible = FirstRendererVisible();
  if (UIVisible && !visible) {
    UIVisible = false;
    ShowHealthBar(false);
  } else if (!UIVisible && visible) {
    UIVisible = true;
    ShowHealthBar(true);
  }
  DamagableStep();
}

void Enemy::ShowHealthBar(bool show) {
  if (HealthUI) HealthUI->object().SetActive(show);
}

void Enemy::OnEnable() {
  if (UIVisible && currentState != State::Dead) ShowHealthBar(true);
}

void Enemy::OnDisable() { ShowHealthBar(false); }

void Enemy::OnDestroy() {
  RemoveFromManager();
  if (HealthUI) {
    engine().Destroy(&HealthUI->object());
    HealthUI = nullptr;
  }
}

void Enemy::Die() { EnemyDeath(); }

void Enemy::EnemyDeath() {
  if (auto* battle = Battle::Instance()) battle->ApplyMildShake();
  if (HealthUI) {
    engine().Destroy(&HealthUI->object());
    // Cleared so that OnDestroy, which follows, does not destroy the bar a second time.
    HealthUI = nullptr;
  }
  engine().Destroy(&object());
}

void Enemy::Play3DClip(const char* code) const {
  if (auto* sfx = GameSFXManager::Instance()) sfx->Play3DClip(code, object().position());
}

void Enemy::Play3DClipRandom(const char* code) const {
  if (auto* sfx = GameSFXManager::Instance()) sfx->Play3DClipRandom(code, object().position());
}

void Enemy::RemoveFromManager() {
  if (auto* manager = EnemiesManager::Instance()) manager->RemoveEnemy(this);
}

}  // namespace ironrace
