/*
 * Gives the kinds their shared access to the battle, both tanks, the HUD, the sounds and the
 * statistics. Each lookup goes through Driver() afresh and yields null or false without a battle,
 * so callers check the result at each use.
 */
#include "powerups/PowerUp.h"

#include "audio/GameSFXManager.h"
#include "battle/core/Battle.h"
#include "battle/core/HudSink.h"
#include "profile/GameManager.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

void PowerUp::Start() {
  levelManager = Battle::Instance();
  manager = GameManager::Instance;
}

Battle* PowerUp::Driver() const { return levelManager ? levelManager : Battle::Instance(); }

PlayerTank* PowerUp::Player() const {
  Battle* b = Driver();
  // The cast also gives null when the battle's player target is not a PlayerTank.
  return b ? dynamic_cast<PlayerTank*>(b->PlayerTarget()) : nullptr;
}

Tank* PowerUp::OtherTank() const {
  Battle* b = Driver();
  return b ? b->OpponentTank() : nullptr;
}

GhostTankScript* PowerUp::GhostTank() const {
  Battle* b = Driver();
  return b ? b->OpponentGhost() : nullptr;
}

engine::SceneObject* PowerUp::EnemyTransform() const {
  Battle* b = Driver();
  return b ? b->OpponentObject() : nullptr;
}

bool PowerUp::IsOnline() const {
  Battle* b = Driver();
  return b && b->IsOnline();
}

HudSink* PowerUp::Hud() { return HudSink::Instance(); }

void PowerUp::PlayClip(std::string_view code) {
  if (auto* sfx = GameSFXManager::Instance()) sfx->PlayClip(code);
}

void PowerUp::Play3DClip(std::string_view code, const engine::Vec3& position) {
  if (auto* sfx = GameSFXManager::Instance()) sfx->Play3DClip(code, position);
}

void PowerUp::AddDamageToOther(float amount) const {
  // Falls back to the global instance, as Driver() does, for a use before Start has filled
  // manager; without either, the amount is dropped.
  GameManager* g = manager ? manager : GameManager::Instance;
  if (g) g->Result.DamageToOther += amount;
}

}  // namespace ironrace
