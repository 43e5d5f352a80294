/*
 * Moves a message bubble after an object and sweeps a count-down dial. With a drop-in animation,
 * the bubble starts to follow when that has ended. The dial runs one Count routine at a time,
 * guarded by countingDown, and switches its own object off at the end.
 */
#include "hud/MessageItem.h"

#include "audio/GameSFXManager.h"
#include "platform/core/math.h"
#include "platform/ui/graphic.h"
#include "platform/ui/tween.h"

namespace ironrace {

void MessageItem::Show(engine::SceneObject* obj) {
  followObject = obj;
  object().SetActive(true);
  if (MoveDown) {
    // The bubble may be gone when the animation ends, hence the checked reference.
    engine::Ref<MessageItem> self(this);
    MoveDown->Play([self] {
      if (MessageItem* m = self.get()) m->follow = true;
    });
  } else {
    follow = true;
  }
  if (auto* sfx = GameSFXManager::Instance()) sfx->PlayClip("Message");
}

void MessageItem::Hide() {
  if (followObject) followObject->SetActive(false);
  follow = false;
  if (HideAnimation) {
    engine::Ref<MessageItem> self(this);
    HideAnimation->Play([self] {
      if (MessageItem* m = self.get()) m->object().SetActive(false);
    });
  } else {
    object().SetActive(false);
  }
}

void MessageItem::Update() {
  if (!follow || !followObject) return;
  object().SetPosition(
      engine::math::MoveTowards(object().position(), followObject->position(), kFollowSpeed * engine::DeltaTime()));
}

void TimeCounter::Awake() {
  if (!MyImage) MyImage = object().GetComponent<engine::Image>();
}

void TimeCounter::CountDown(int countdownTime, std::function<void()> StartGameCallBack) {
  if (countingDown) return;
  countingDown = true;
  StartRoutine(Count(countdownTime, std::move(StartGameCallBack)));
}

engine::Routine TimeCounter::Count(int from, std::function<void()> done) {
  // A count of zero or less skips the loop and calls back at once.
  for (int left = from; left > 0; --left) {
    float elapsed = 0;
    while (elapsed < 1) {
      if (MyImage) MyImage->fillAmount = elapsed;
      co_await engine::NextFrame{};
      elapsed += engine::DeltaTime();
    }
  }
  // countingDown is still set here, so a CountDown made from the callback is ignored.
  if (done) done();
  countingDown = false;
  object().SetActive(false);
}

}  // namespace ironrace
