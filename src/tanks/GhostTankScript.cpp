/*
 * Shows the opponent's tank being hit without working out any damage: a received health fraction
 * goes to the bar, while fire and slow-down run only effects and timers. Awake registers the call
 * name that PlaySlowEffect later schedules. OnFire sets fireTimer, which the Flames routine counts
 * down.
 */
#include "tanks/GhostTankScript.h"

#include "battle/core/HealthBar.h"
#include "battle/core/HudSink.h"
#include "effects/Fx.h"

namespace ironrace {

namespace {
constexpr float kFlameSeconds = 4;
constexpr float kFlameTick = 0.2f;
}  // namespace

void GhostTankScript::Awake() {
  Damagable::Awake();
  RegisterCall("stopSlowEffect", [this] { stopSlowEffect(); });
}

void GhostTankScript::Start() {
  if (!healthUI)
    if (auto* hud = HudSink::Instance()) healthUI = hud->CreateHealthUI(&object());
}

void GhostTankScript::SetHealth(float health) {
  shownHealth = health;
  if (healthUI) healthUI->SetHealth(health);
}

void GhostTankScript::OnFire() {
  for (auto* f : FireParticles) fx::Play(f);
  onFire = true;
  fireTimer = kFlameSeconds;
  fx::Play(FireSound);
  StartRoutine(Flames());
}

engine::Routine GhostTankScript::Flames() {
  co_await engine::WaitSeconds(kFlameTick);
  // A second fire runs a second routine on the same timer: the flames then fade twice as fast.
  while (fireTimer > 0) {
    // Counted down before the emission is set: the first tick takes 4 to 3.8, a rate of 11.4, and
    // the last sets 0.
    fireTimer -= kFlameTick;
    for (auto* f : FireParticles)
      if (f) f->emissionRate = fireTimer > 0 ? fireTimer * 3 : 0;
    co_await engine::WaitSeconds(kFlameTick);
  }
  for (auto* f : FireParticles) fx::Stop(f);
  fx::Stop(FireSound);
  onFire = false;
}

void GhostTankScript::PlaySlowEffect(float time) {
  fx::Play(SlowDownEffect);
  Schedule("stopSlowEffect", time);
}

void GhostTankScript::stopSlowEffect() { fx::Stop(SlowDownEffect); }

}  // namespace ironrace
