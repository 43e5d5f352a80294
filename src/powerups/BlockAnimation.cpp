/*
 * Runs a wall's arrival in two phases stepped by Update: a fall, then an unfolding that Pose draws
 * from timer. Show starts them and keeps its callback until the unfolding ends, while Place jumps
 * to the finished pose with updates off. Hide drops a waiting callback, so an arrival cut short
 * reports nothing.
 */
#include "powerups/BlockAnimation.h"

#include "effects/Fx.h"

namespace ironrace {

void BlockAnimation::Face(const engine::Vec3& direction) {
  engine::Vec3 flat{direction.x, 0, direction.z};
  // A direction with no horizontal part gives no heading, so the wall keeps its present rotation.
  if (engine::math::SqrMagnitude(flat) > 1e-8f) object().SetRotation(engine::math::LookRotation(flat));
}

void BlockAnimation::Pose(float t) {
  if (BodyParts[0]) BodyParts[0]->SetLocalPosition(engine::math::kRight * (kSlide * t));
  if (BodyParts[1]) BodyParts[1]->SetLocalPosition(-engine::math::kRight * (kSlide * t));
  if (BodyParts[2]) BodyParts[2]->SetLocalScale({1, 1, t});
  if (BodyParts[3]) BodyParts[3]->SetLocalScale(engine::Vec3{t});
}

void BlockAnimation::Show(const engine::Vec3& at, const engine::Vec3& direction, std::function<void()> ready) {
  if (object().activeSelf()) {
    if (ready) ready();
    return;
  }
  position = at;
  object().SetPosition(at + engine::math::kUp * kDropHeight);
  Face(direction);
  isFallin = true;
  timer = 0;
  object().SetActive(true);
  SetEnabled(true);
  Pose(0);
  OnReady = std::move(ready);
}

void BlockAnimation::Place(const engine::Vec3& at, const engine::Vec3& direction) {
  position = at;
  object().SetPosition(at);
  Face(direction);
  isFallin = false;
  timer = 1;
  OnReady = nullptr;
  Pose(1);
  object().SetActive(true);
  SetEnabled(false);
}

void BlockAnimation::Hide() {
  OnReady = nullptr;
  object().SetActive(false);
}

void BlockAnimation::Update() {
  const float dt = engine::DeltaTime();
  if (isFallin) {
    object().Translate(-engine::math::kUp * (kFallSpeed * dt));
    if (object().position().y < 0) {
      // The last step overshoots the ground, so the wall is put back on its exact landing point.
      object().SetPosition(position);
      isFallin = false;
      fx::Play(Spawn);
    }
    return;
  }
  // Twice game time: after 0.25 s the timer is 0.5 and each side part stands 1.2 units out.
  timer += 2 * dt;
  Pose(std::min(timer, 1.0f));
  if (timer >= 1) {
    SetEnabled(false);
    // The callback may show the wall again (another use): take it first.
    auto ready = std::move(OnReady);
    OnReady = nullptr;
    if (ready) ready();
  }
}

}  // namespace ironrace
