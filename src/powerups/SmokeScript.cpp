/*
 * Lowers the local tank's DamageFactor when it enters a cloud and restores it afterwards.
 * isApplied guards the pair: entry subtracts factor once, and exit, end of life, disabling and
 * reuse go through GiveBack, which adds it back once.
 */
#include "powerups/SmokeScript.h"

#include "effects/Fx.h"
#include "platform/physics/physics.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

void SmokeScript::Awake() {
  if (!particles) particles = object().GetComponentInChildren<engine::ParticleSystem>(true);
}

void SmokeScript::Play(const engine::Vec3& position, float buff) {
  // A cloud taken again while it still lives gives back what it took first.
  GiveBack();
  // Ends the earlier Life, which would otherwise park the reused cloud too early.
  StopAllRoutines();
  object().SetPositionAndRotation(position, engine::math::Identity());
  object().SetActive(true);
  Buff = buff;
  // Buff 30 gives 0.3, so a DamageFactor of 1 would become 0.7 on entry.
  factor = Buff / 100;
  fx::Play(particles);
  StartRoutine(Life());
}

void SmokeScript::OnTriggerEnter(engine::Collider& other) {
  if (other.object().tag != "Tank" || isApplied) return;
  auto* t = other.object().GetComponentInParent<PlayerTank>();
  if (!t) return;
  tank = t;
  tank->DamageFactor -= factor;
  isApplied = true;
}

void SmokeScript::OnTriggerExit(engine::Collider& other) {
  if (other.object().tag == "Tank" && isApplied) GiveBack();
}

void SmokeScript::OnDisable() { GiveBack(); }

void SmokeScript::GiveBack() {
  if (!isApplied) return;
  if (tank) tank->DamageFactor += factor;
  isApplied = false;
}

engine::Routine SmokeScript::Life() {
  co_await engine::WaitSeconds(kActive);
  fx::Stop(particles);
  GiveBack();
  co_await engine::WaitSeconds(kFade);
  // The trigger still works during the fade, so a tank may have entered since the last call.
  GiveBack();
  object().SetActive(false);
}

}  // namespace ironrace
