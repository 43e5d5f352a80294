// Damagable: everything in a battle that has health and can be hit (tanks, the ghost tank, roadside
// enemies, the power-ups' obstacles). Keeps the health, applies hits and damage over time, plays the
// short red hit flash, and leaves dying to the derived class.
//
// Derived classes that override TakeHit(float) add `using Damagable::TakeHit;` so the timed form stays
// visible. Derived classes that override Awake or Update call Damagable::Awake / DamagableStep().
#pragma once

#include <vector>

#include "platform/core/object.h"

namespace engine {
class MeshRenderer;
}

namespace ironrace {

class Damagable : public engine::Component {
 public:
  // Current health; derived classes set their own starting value.
  float Health = 100;
  // Damage over time: seconds left, and damage per second.
  float timer = 0;
  float damage = 0;
  // Hit flash: running, and its phase 0..pi (one flash is 0.2 s).
  bool hitEffectActive = false;
  float hitTimer = 0;
  // Local scale when the object woke; the flash shrinks the object by up to 2 % of it.
  engine::Vec3 OriginalScale{1, 1, 1};
  // The object flashes red when hit (tuning value).
  bool HitEffect = true;
  // Every mesh renderer of the object and its children, collected when it wakes.
  std::vector<engine::MeshRenderer*> AllMaterials;
  // Colour of the first renderer's material when it woke (only read when HitEffect).
  engine::Color orginalColor;

  // Health -= amount; the hit flash; Die() when health is at or below 0 (on every further hit too).
  virtual void TakeHit(float amount);
  // Loses `amount` in total, spread evenly over `time` seconds of frame ticks; replaces a running one.
  // A non-positive time deals the whole amount at once.
  virtual void TakeHit(float amount, float time);
  // Starts the hit flash when the object has renderers.
  virtual void GotHitEffect();
  virtual void Die() = 0;

  void Awake() override;
  void Update() override { DamagableStep(); }

  // The per-frame step: damage over time, then the hit flash. Derived classes with their own frame tick
  // call it themselves.
  void DamagableStep();
  // Collects the renderers again (after the object tree changed).
  void CollectRenderers();
  // Gives every renderer back the colour it had when the renderers were collected.
  void RestoreColors();

 private:
  // One per renderer of AllMaterials: a model of several colours flashes and comes back part by part.
  std::vector<engine::Color> originalColors_;
};

}  // namespace ironrace
