#include "hud/MessageScript.h"

#include "battle/LevelManager.h"
#include "platform/core/math.h"
#include "tanks/GhostTankScript.h"
#include "tanks/Tank.h"

namespace ironrace {

namespace {
void Show(engine::SceneObject* o, bool shown) {
  if (o) o->SetActive(shown);
}
}  // namespace

void MessageScript::Start() { StartRoutine(FindOpponent()); }

engine::Routine MessageScript::FindOpponent() {
  // The driver picks the opponent while the scene starts; it is known once the first frame is done.
  co_await engine::WaitEndOfFrame();
  if (auto* lm = LevelManager::Instance())
    if (lm->EnemyTransform) enemyTank = lm->EnemyTransform->GetComponent<Damagable>();
}

float MessageScript::HealthRatio() const {
  if (auto* tank = dynamic_cast<Tank*>(enemyTank))
    return tank->MaxHealth > 0 ? tank->Health / tank->MaxHealth : 0.0f;
  if (auto* ghost = dynamic_cast<GhostTankScript*>(enemyTank)) return ghost->shownHealth;
  return 0;
}

void MessageScript::Open(const char* text, float seconds) {
  Show(Message, true);
  MessageText = text;
  hideTimer = seconds;
  messageOn = true;
}

void MessageScript::ShowFireMessage() {
  if (isDestroyed) return;
  Fill = HealthRatio();
  fillColor = FireColor;
  healthUpdate = true;
  Open("Enemy Tank On Fire", 4);
}

void MessageScript::ShowZapMessage() {
  if (isDestroyed) return;
  fillColor = ZapColor;
  Show(ZapEffect, true);
  Fill = HealthRatio();
  healthUpdate = true;
  Open("Enemy Tank Striked", 2);
}

void MessageScript::DestroyedMessage() {
  Show(TankDestoyed, true);
  Open("Enemy Tank Destroyed", 4);
  isDestroyed = true;
}

void MessageScript::Update() {
  const float dt = engine::DeltaTime();
  if (healthUpdate) Fill = engine::math::Lerp(Fill, HealthRatio(), dt);
  if (messageOn) {
    hideTimer -= dt;
    if (hideTimer <= 0) {
      messageOn = false;
      Hide();
    }
  }
}

void MessageScript::Hide() {
  Fill = 0;
  Show(TankDestoyed, false);
  Show(ZapEffect, false);
  Show(Message, false);
  healthUpdate = false;
  isDestroyed = false;
}

}  // namespace ironrace
