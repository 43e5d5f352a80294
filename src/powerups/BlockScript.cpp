/*
 * The wall goes from Inactive to Active in Set and to Dead in Die, and a later Set raises it
 * again. Between the two it holds its target tank stopped.
 */
#include "powerups/BlockScript.h"

#include "battle/core/Battle.h"
#include "tanks/Tank.h"

namespace ironrace {

void BlockScript::Awake() {
  Enemy::Awake();
  Health = 0;  // a wall is as strong as the uses that built it
}

void BlockScript::Start() {
  // Read before the base start, so that a wall already raised by Set stays Active.
  const bool wasActive = currentState == State::Active;
  Enemy::Start();
  // Standing is what Set decides, not the start.
  if (!wasActive) currentState = State::Inactive;
}

void BlockScript::Set(Tank* tank, float buff, std::function<void()> onDestroyed) {
  // A wall with 40 left that gets 100 more has 140, which becomes the new maximum and fills the
  // bar.
  Health += buff;
  maxHealth = Health;
  if (currentState != State::Active) {
    SetEnabled(true);
    destroyed = std::move(onDestroyed);
    target = tank;
    if (target) target->StopTank();
    currentState = State::Active;
    UIVisible = true;
    if (HealthUI) HealthUI->object().SetActive(true);
  }
  if (HealthUI) HealthUI->SetHealth(1);
}

void BlockScript::Update() {
  UpdateHealth();
  EnemyFrameStep();
}

void BlockScript::Die() {
  if (currentState != State::Active) return;
  // Moved out first, so the callback runs once per wall.
  auto done = std::move(destroyed);
  destroyed = nullptr;
  if (done) done();
  if (target) target->StartTank();
  target = nullptr;
  SetEnabled(false);
  if (auto* battle = Battle::Instance()) battle->ApplyMildShake();
  if (HealthUI) HealthUI->object().SetActive(false);
  object().SetActive(false);
  currentState = State::Dead;
  Health = 0;
}

}  // namespace ironrace
