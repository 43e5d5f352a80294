/*
 * Names the battle layers, then switches off the layer pairs that must not meet. Shots ignore
 * triggers, effects and other shots, and each side's shots also pass through their own side.
 */
#include "weapons/Layers.h"

namespace ironrace::layers {

void NameBattleLayers() {
  engine::layers::SetLayerName(EnemyProjectile, "EnemyProjectile");
  engine::layers::SetLayerName(PlayerTank, "PlayerTank");
  engine::layers::SetLayerName(Enemy, "Enemy");
  engine::layers::SetLayerName(Ground, "PointerCollider");
  engine::layers::SetLayerName(Effects, "Effects");
  engine::layers::SetLayerName(Trigger, "Trigger");
  engine::layers::SetLayerName(Opponent, "Opponent");
  engine::layers::SetLayerName(Projectile, "Projectile");
}

void ConfigureBattlePhysics(engine::PhysicsWorld& world) {
  NameBattleLayers();
  for (int shot : {EnemyProjectile, Projectile}) {
    world.SetLayerCollision(shot, Trigger, false);
    world.SetLayerCollision(shot, Effects, false);
    world.SetLayerCollision(shot, EnemyProjectile, false);
    world.SetLayerCollision(shot, Projectile, false);
  }
  world.SetLayerCollision(EnemyProjectile, Enemy, false);
  world.SetLayerCollision(EnemyProjectile, Opponent, false);
  world.SetLayerCollision(Projectile, PlayerTank, false);
  // Leaves Effects touching only Default and Ground. The loop also covers Effects against itself,
  // so effects do not meet one another.
  for (int layer = 0; layer < 32; ++layer)
    if (layer != Default && layer != Ground) world.SetLayerCollision(Effects, layer, false);
}

}  // namespace ironrace::layers
