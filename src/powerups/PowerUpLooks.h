// How the power-ups show on the tanks and on the road: the repair's green fountain, the armour's
// bubble, the speed trail, the slow-down cloud, the super attack's sparks, the decoy's hologram tank,
// the mine and the aim markers. Looks only: no collider, no draw on the game's random source.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace engine {
class ParticleSystem;
class MeshRenderer;
}

namespace ironrace {

class PlayerTank;
class TankAI;
struct EquipedPowerUp;

// Keeps the armour's bubble as clear as the armour left: the tank lowers its shield particles' alpha
// as the armour drains, and the bubble follows with a slow shimmer.
class ShieldLook : public engine::Component {
 public:
  engine::ParticleSystem* Shield = nullptr;
  engine::MeshRenderer* Bubble = nullptr;
  float Alpha = 0.3f;  // the bubble's alpha at full armour

  void Update() override;

 private:
  float time_ = 0;
};

// The opponent's own power-up effects, as the player's tank shows them for the same kinds. The AI only
// simulates its heal, armour, speed and super attack; this shows each when it is used and ends it with
// the state it reads on the tank (the engagements without damage left, the speed change in force).
class OpponentLooks : public engine::Component {
 public:
  TankAI* Tank = nullptr;
  engine::ParticleSystem* Heal = nullptr;
  engine::ParticleSystem* Shield = nullptr;  // its object is shown while the armour lasts
  engine::ParticleSystem* Speed = nullptr;
  engine::ParticleSystem* SuperAttack = nullptr;

  void Used(const EquipedPowerUp& p);
  void Update() override;

 private:
  bool armour_ = false;
  float superLeft_ = 0;  // seconds of the super attack's glow left
};

namespace looks {

// The player's own power-up effects (heal, armour, speed, super attack) and its slow-down cloud.
void DressPlayerTank(PlayerTank& tank);
// The opponent's: the same effects on its tank, shown as it uses its power-ups, and its slow-down cloud.
void DressOpponentTank(TankAI& tank);
// The slow-down cloud of any tank (the AI's, the ghost's, the player's).
void DressSlowCloud(engine::ParticleSystem& cloud);
// A decoy: a hologram copy of a tank, under `decoy`.
void DressDecoy(engine::SceneObject& decoy);
// The mine, from content/models/powerups.json.
void DressMine(engine::SceneObject& mine);
// A target reticle on the ground of `radius`: a clear disc, a bright rim and a cross, in `color`.
void AddReticle(engine::SceneObject& marker, float radius, engine::Color color);

}  // namespace looks
}  // namespace ironrace
