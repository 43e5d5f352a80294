#include "effects/DirectMissle.h"

#include "effects/Fx.h"

namespace ironrace {

namespace {
constexpr float kMissileSpeed = 40;       // units per second
constexpr float kImpactDistance = 0.5f;
const engine::Vec3 kLaunchOffset{5, 20, 5};
}  // namespace

void DirectMissle::Play(engine::SceneObject* enemyTransform, std::function<void()> action) {
  isTarget = true;
  Target = enemyTransform;
  Play(enemyTransform ? enemyTransform->position() : staticPosition, std::move(action));
}

void DirectMissle::Play(const engine::Vec3& markedPosition, std::function<void()> action) {
  State = 1;
  onCollide = std::move(action);
  staticPosition = markedPosition;
  if (Missle) {
    Missle->SetActive(true);
    Missle->SetPosition(markedPosition + kLaunchOffset);
    Missle->SetRotation(engine::math::LookRotation(-kLaunchOffset));
  }
}

void DirectMissle::Update() {
  if (State == 0) return;
  const float dt = engine::DeltaTime();
  engine::SceneObject* target = isTarget ? Target.get() : nullptr;
  const engine::Vec3 aim = target ? target->position() : staticPosition;
  // Without a body the missile has nowhere to fly from: it lands at once.
  const engine::Vec3 d = Missle ? aim - Missle->position() : engine::Vec3{0};
  if (Missle) {
    Missle->Translate(engine::math::Normalized(d) * dt * kMissileSpeed);
    // Nose first: the body and its trail point where it flies (the body has no collider).
    if (State == 1 && engine::math::Magnitude(d) > kImpactDistance) Missle->SetRotation(engine::math::LookRotation(d));
  }
  if (engine::math::Magnitude(d) < kImpactDistance && State == 1) {
    State = 2;
    auto hit = onCollide;  // the callback may start this missile again
    if (hit) hit();
    fx::PlayAt(Blast, aim + (target ? target->forward() : engine::Vec3{0}));
  }
  if (State == 2) {
    if (!Missle) {
      State = 0;
      return;
    }
    engine::Vec3 s = Missle->localScale() - engine::Vec3{1, 1, 1} * dt * Speed;
    if (s.x <= 0) {
      Missle->SetActive(false);
      State = 0;
      s = engine::Vec3{1, 1, 1};
    }
    Missle->SetLocalScale(s);
  }
}

}  // namespace ironrace
