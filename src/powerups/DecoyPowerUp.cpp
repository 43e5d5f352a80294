/*
 * One use passes through three calls that share Instdecoy: Apply without a point takes the next
 * decoy, MouseDown moves it, and Apply with a point sets it down and turns enemies on it.
 */
#include "powerups/DecoyPowerUp.h"

#include "battle/core/Battle.h"
#include "enemies/Enemy.h"
#include "platform/physics/physics.h"
#include "powerups/DecoyScript.h"

namespace ironrace {

DecoyPowerUp::DecoyPowerUp() { hits_.reserve(engine::PhysicsWorld::kOverlapRoom); }

void DecoyPowerUp::Apply() {
  if (Battle* b = Driver()) b->StartPowerup(PowerUpTypes::Decoy);
  // Cleared first, so an empty pool or slot does not leave the previous use's decoy to be moved.
  Instdecoy = nullptr;
  if (Decoys.empty()) return;
  // Brings any index into range, negative ones too: with 3 decoys, -1 becomes 2.
  decoyIndex = (decoyIndex % static_cast<int>(Decoys.size()) + static_cast<int>(Decoys.size())) %
               static_cast<int>(Decoys.size());
  DecoyScript* d = Decoys[static_cast<std::size_t>(decoyIndex)];
  decoyIndex = (decoyIndex + 1) % static_cast<int>(Decoys.size());
  if (!d) return;
  d->Reset(Buff);
  Instdecoy = d;
}

void DecoyPowerUp::MouseDown(const engine::Vec3& Position) {
  if (DecoyScript* d = Instdecoy.get()) d->object().SetPosition(Position);
}

void DecoyPowerUp::Apply(const engine::Vec3& Position) {
  PlayClip("Decoy");
  DecoyScript* d = Instdecoy.get();
  if (d) d->Set();
  engine::PhysicsWorld::Of(engine()).OverlapSphere(Position, kRadius, engine::layers::kAll, hits_);
  PlayClip("Decoy");
  if (!d) return;
  for (auto* c : hits_)
    if (Enemy* e = c ? c->object().GetComponentInParent<Enemy>() : nullptr) e->Attack(&d->object());
}

}  // namespace ironrace
