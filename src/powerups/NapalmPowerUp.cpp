/*
 * Aims and drops the napalm strip: the first Apply hands the kind to the battle driver, MouseDown
 * moves the marker, and Apply with a position strikes there and hides it.
 */
#include "powerups/NapalmPowerUp.h"

#include "battle/core/Battle.h"
#include "effects/EffectManager.h"
#include "powerups/GroundMarker.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

void NapalmPowerUp::Apply() {
  if (Battle* b = Driver()) b->StartPowerup(PowerUpTypes::Napalm);
}

void NapalmPowerUp::MouseDown(const engine::Vec3& Position) {
  if (!Target) return;
  Target->Show();
  Target->object().SetPosition(Position);
  const float yaw = Player() ? Player()->object().eulerAngles().y : 0.0f;
  // The strip lies along the tank's heading.
  Target->object().SetEulerAngles({90, yaw, 0});
}

void NapalmPowerUp::Apply(const engine::Vec3& Position) {
  engine::Vec3 rotation{90, Player() ? Player()->object().eulerAngles().y : 0.0f, 0};
  // The marker's rotation wins, so the strip falls as last shown even if the tank has turned
  // since.
  if (Target) rotation = Target->object().eulerAngles();
  if (auto* fx = EffectManager::Instance()) fx->ShowNapalmEffect(Position, rotation);
  if (Target) Target->Hide();
}

}  // namespace ironrace
