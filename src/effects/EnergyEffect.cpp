/*
 * Runs one energy orb from its appearance to the payment. PlayEffect resets and shows it, then
 * Update grows and spins it for 0.7 s, flies it to the tank, pays the energy and schedules the
 * hiding. Awake must have registered that call before an orb arrives.
 */
#include "effects/EnergyEffect.h"

#include "battle/core/Battle.h"
#include "battle/core/TankTarget.h"
#include "platform/render/particles.h"

namespace ironrace {

void EnergyEffect::Awake() {
  RegisterCall("Disable", [this] { Disable(); });
  if (!particles) particles = object().GetComponent<engine::ParticleSystem>();
}

void EnergyEffect::Start() {
  if (!target)
    if (auto* battle = Battle::Instance())
      if (TankTarget* tank = battle->PlayerTarget()) target = &tank->object();
}

void EnergyEffect::PlayEffect(const engine::Vec3& start, int amount) {
  timer = 0;
  original = start;
  object().SetPosition(start);
  // Update adds to the scale during the growth, so each play has to begin at zero.
  object().SetLocalScale(engine::Vec3{0});
  object().SetRotation(engine::math::Identity());
  once = false;
  energy = amount;
  object().SetActive(true);
  if (particles) particles->Play();
}

void EnergyEffect::Update() {
  const float dt = engine::DeltaTime();
  timer += dt;
  auto& o = object();
  if (timer < 0.7f) {
    // 8 per second over 0.7 s brings the scale to about 5.6.
    o.SetLocalScale(o.localScale() + engine::Vec3{8, 8, 8} * dt);
    o.SetRotation(engine::math::AngleAxis(360.0f * dt, engine::math::kUp) * o.rotation());
    return;
  }
  // Shrinks during the flight, from about 5.6 to 2 in some 0.18 s.
  if (o.localScale().x > 2) o.SetLocalScale(o.localScale() - engine::Vec3{20, 20, 20} * dt);
  engine::SceneObject* tank = target.get();
  // Without a tank the orb stays where it is and pays nothing.
  if (!tank || once) return;
  const engine::Vec3 aim = tank->position() + tank->forward() + engine::math::kUp;
  if (engine::math::Distance(o.position(), aim) > 1.0f) {
    o.SetRotation(engine::math::LookRotation(aim - o.position()));
    o.Translate(o.forward() * 50.0f * dt);
  } else {
    Schedule("Disable", 1.0f);
    if (particles) particles->Stop();
    // The orb stays active for another second after arrival; this flag keeps it from paying again
    // until PlayEffect clears it.
    once = true;
    if (auto* player = tank->GetComponent<TankTarget>()) player->GotEnergy(energy);
  }
}

void EnergyEffect::Disable() { object().SetActive(false); }

}  // namespace ironrace
