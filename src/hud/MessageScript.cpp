/*
 * Shows one timed banner about the opponent. A message method sets the picture, fill and colour,
 * then Open starts hideTimer; Update eases the fill and calls Hide when the time is up. Hide plays
 * the banner and the current picture backwards and clears the flags, and a message that arrives
 * meanwhile brings them back. The enemy and the animations are looked up once, at the end of the
 * first frame.
 */
#include "hud/MessageScript.h"

#include "battle/LevelManager.h"
#include "platform/core/math.h"
#include "platform/ui/graphic.h"
#include "platform/ui/tween.h"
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
  if (TankDestoyed) DestroyedAnim = TankDestoyed->GetComponent<engine::UITransform>();
  if (engine::SceneObject* o = FillObject()) FillTankAnim = o->GetComponent<engine::UITransform>();
  if (Message) MessageAnim = Message->GetComponent<engine::UITransform>();
  if (auto* lm = LevelManager::Instance())
    if (lm->EnemyTransform) enemyTank = lm->EnemyTransform->GetComponent<Damagable>();
}

// A tank with 70 of 100 health gives 0.7, and a maximum of zero gives 0 instead of a division by
// zero. A ghost gives its shownHealth; with no enemy found the result is 0.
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

engine::SceneObject* MessageScript::FillObject() const {
  return FillPanel ? FillPanel : FillImage ? &FillImage->object() : nullptr;
}

void MessageScript::ShowFill(bool shown) {
  if (engine::SceneObject* o = FillObject()) o->SetActive(shown);
}

void MessageScript::ShowFireMessage() {
  // After DestroyedMessage the fire and zap messages are refused until Hide clears the flag.
  if (isDestroyed) return;
  ShowFill(true);
  tankAnim = FillTankAnim;
  Show(TankDestoyed, false);  // a picture an earlier message left while playing out
  Show(ZapEffect, false);
  Fill = HealthRatio();
  fillColor = FireColor;
  healthUpdate = true;
  Open("Enemy Tank On Fire", 4);
}

void MessageScript::ShowZapMessage() {
  if (isDestroyed) return;
  ShowFill(true);
  tankAnim = FillTankAnim;
  Show(TankDestoyed, false);  // a picture an earlier message left while playing out
  fillColor = ZapColor;
  Show(ZapEffect, true);
  Fill = HealthRatio();
  healthUpdate = true;
  Open("Enemy Tank Striked", 2);
}

void MessageScript::DestroyedMessage() {
  Show(TankDestoyed, true);
  ShowFill(false);
  tankAnim = DestroyedAnim;
  Show(ZapEffect, false);
  Open("Enemy Tank Destroyed", 4);
  isDestroyed = true;
}

void MessageScript::Update() {
  const float dt = engine::DeltaTime();
  // Closes a share dt of the gap per frame: with dt 0.02, the first step from 1 toward 0.5 gives
  // 0.99.
  if (healthUpdate) Fill = engine::math::Lerp(Fill, HealthRatio(), dt);
  if (messageOn) {
    hideTimer -= dt;
    if (hideTimer <= 0) {
      // Cleared before Hide, as the callback in HideBy plays the banner back in when it finds
      // messageOn set.
      messageOn = false;
      Hide();
    }
  }
  if (FillImage) {
    FillImage->fillAmount = Fill;
    FillImage->color = fillColor;
  }
}

void MessageScript::HideBy(engine::UITransform* anim, engine::SceneObject* obj) {
  if (!obj) return;
  if (anim && obj->activeInHierarchy()) {
    // Object, banner and animation may each be gone before the reverse ends, so the callback
    // checks them.
    engine::Ref<engine::SceneObject> target(obj);
    engine::Ref<MessageScript> self(this);
    engine::Ref<engine::UITransform> played(anim);
    anim->Reverse(
        [target, self, played] {
          MessageScript* banner = self.get();
          if (banner && banner->messageOn) {
            // A new message took the banner while it played out: it comes back in.
            if (engine::UITransform* a = played.get()) a->Play();
            return;
          }
          if (engine::SceneObject* o = target.get()) o->SetActive(false);
        },
        true);
  } else {
    obj->SetActive(false);
  }
}

void MessageScript::Hide() {
  // Update eases the fill before it calls Hide, so this zero reaches FillImage in the same frame,
  // and healthUpdate going off keeps it there.
  Fill = 0;
  // The picture of the message and the banner play back out, then hide.
  HideBy(tankAnim, tankAnim ? &tankAnim->object() : nullptr);
  HideBy(MessageAnim, Message);
  if (!MessageAnim) {
    Show(TankDestoyed, false);
    Show(ZapEffect, false);
  }
  healthUpdate = false;
  isDestroyed = false;
}

}  // namespace ironrace
