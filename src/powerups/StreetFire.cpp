/*
 * Flies a fireball to the patch's local origin, starts the explosion and flames there, and damages
 * tanks that stay in the trigger. Awake registers the two calls by name so that Start and Update
 * can schedule them. The flight ends with the impact, while OnTriggerStay keeps its own timer.
 */
#include "powerups/StreetFire.h"

#include "effects/Fx.h"
#include "platform/physics/physics.h"
#include "tanks/Tank.h"

namespace ironrace {

void StreetFire::Awake() {
  RegisterCall("stop", [this] { stop(); });
  RegisterCall("disableFireBall", [this] { disableFireBall(); });
}

void StreetFire::Set(float d, float rate) {
  damage = d;
  hitRate = rate;
}

void StreetFire::Start() {
  Schedule("stop", kBurnSeconds);
  firing = true;
}

void StreetFire::Update() {
  if (!firing) return;
  // Without a fireball the flight ends here, and neither explosion nor flames are played.
  if (!FireBall) {
    firing = false;
    return;
  }
  const engine::Vec3 p = FireBall->localPosition();
  // With p = (0, 10, 0) and a 0.02 s frame the ball moves 1 unit, to (0, 9, 0).
  FireBall->SetLocalPosition(p - engine::math::Normalized(p) * (engine::DeltaTime() * kFireBallSpeed));
  if (engine::math::Magnitude(FireBall->localPosition()) < 0.5f) {
    fx::Play(Explosion);
    fx::Play(Fire);
    if (Fire) fx::Play(Fire->object().GetComponent<engine::AudioSource>());
    firing = false;
    Schedule("disableFireBall", 0.5f);
  }
}

void StreetFire::OnTriggerStay(engine::Collider& other) {
  if (other.object().tag != "Tank") return;
  timer -= engine::DeltaTime();
  if (timer > 0) return;
  if (auto* tank = other.object().GetComponentInParent<Tank>()) tank->TakeHit(damage);
  timer = hitRate;
}

void StreetFire::stop() { fx::Stop(Fire); }

void StreetFire::disableFireBall() {
  if (FireBall) FireBall->SetActive(false);
}

}  // namespace ironrace
