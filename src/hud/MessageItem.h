// MessageItem: a message bubble that drops in, then follows an object across the screen until hidden.
// TimeCounter: a count-down dial whose fill sweeps once per second, calling back when it reaches zero.
#pragma once

#include <functional>

#include "platform/core/engine.h"

namespace engine {
class Image;
class Text;
class UITransform;
}  // namespace engine

namespace ironrace {

class MessageItem : public engine::Component {
 public:
  static constexpr float kFollowSpeed = 500;  // interface units per second

  engine::SceneObject* followObject = nullptr;
  bool follow = false;
  engine::UITransform* MoveDown = nullptr;       // the drop-in; none: it follows at once
  engine::UITransform* HideAnimation = nullptr;  // the way out; none: it hides at once

  void Show(engine::SceneObject* followObject);
  void Hide();
  void Update() override;
};

class TimeCounter : public engine::Component {
 public:
  engine::Text* CountDownText = nullptr;  // no operation writes it
  engine::Image* MyImage = nullptr;       // the dial, found on its own object when it wakes

  bool CountingDown() const { return countingDown; }
  void SetCountingDown(bool v) { countingDown = v; }
  // Counts `countdownTime` seconds down and then calls `StartGameCallBack`; ignored while counting.
  void CountDown(int countdownTime, std::function<void()> StartGameCallBack);

  void Awake() override;

 private:
  engine::Routine Count(int from, std::function<void()> done);
  bool countingDown = false;
};

}  // namespace ironrace
