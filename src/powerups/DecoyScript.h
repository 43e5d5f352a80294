// A decoy: shown half transparent while it is being placed, opaque once set down; roadside enemies near
// it attack it instead of the tank until its health runs out. Decoys are pooled: one is taken for each use
// (Reset) and parked again when it dies.
#pragma once

#include <vector>

#include "battle/core/Damagable.h"
#include "platform/core/math.h"

namespace engine {
class MeshRenderer;
class ParticleSystem;
}  // namespace engine

namespace ironrace {

class DecoyScript : public Damagable {
 public:
  engine::ParticleSystem* Effect = nullptr;  // played when set down
  std::vector<engine::MeshRenderer*> renderers;
  bool placed = false;

  // Taken from the pool for a use: `health`, the placing preview, active.
  void Reset(float health);
  // Set down: opaque, with its effect.
  void Set();
  void Die() override;

  void Awake() override;

 private:
  void Tint(float alpha);
  std::vector<engine::Color> colors_;  // each renderer's own colour
};

}  // namespace ironrace
