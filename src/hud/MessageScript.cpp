#include "hud/MessageScript.h"

#include "battle/LevelManager.h"
#include "platform/core/math.h"
#include "platform/ui/graphic.h"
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

void MessageScript::ShowFill(bool shown) {
  if (FillImage) FillImage->object().SetActive(shown);
}

void MessageScript::ShowFireMessage() {
  if (isDestroyed) return;
  ShowFill(true);
  Fill = HealthRatio();
  fillColor = FireColor;
  healthUpdate = true;
  Open("Enemy Tank On Fire", 4);
}

void MessageScript::ShowZapMessage() {
  if (isDestroyed) return;
  ShowFill(true);
  fillColor = ZapColor;
  Show(ZapEffect, true);
  Fill = HealthRatio();
  healthUpdate = true;
  Open("Enemy Tank Striked", 2);
}

void MessageScript::DestroyedMessage() {
  Show(TankDestoyed, true);
  ShowFill(false);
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
  if (FillImage) {
    FillImage->fillAmount = Fill;
    FillImage->color = fillColor;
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
