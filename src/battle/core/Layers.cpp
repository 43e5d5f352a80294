/*
 * Names the battle's layers, then switches off the collision pairs the battle does not want on the
 * given world. Pairs not mentioned keep the setting the world already had.
 */
#include "battle/core/Layers.h"

namespace ironrace::layers {

void NameBattleLayers() {
  engine::layers::SetLayerName(EnemyBullet, "EnemyBullet");
  engine::layers::SetLayerName(PlayerTank, "PlayerTank");
  engine::layers::SetLayerName(Enemy, "Enemy");
  engine::layers::SetLayerName(Ground, "PointerCollider");
  engine::layers::SetLayerName(Effects, "Effects");
  engine::layers::SetLayerName(Trigger, "Trigger");
  engine::layers::SetLayerName(EnemyMissile, "EnemyMissile");
  engine::layers::SetLayerName(Opponent, "Opponent");
  engine::layers::SetLayerName(Projectile, "Projectile");
}

void ConfigureBattlePhysics(engine::PhysicsWorld& world) {
  NameBattleLayers();
  constexpr int kShots[] = {EnemyBullet, EnemyMissile, Projectile};
  for (int shot : kShots) {
    world.SetLayerCollision(shot, Trigger, false);
    world.SetLayerCollision(shot, Effects, false);
    // Includes the shot's own layer, so two bullets of one kind also pass through each other.
    for (int other : kShots) world.SetLayerCollision(shot, other, false);
  }
  for (int enemyShot : {EnemyBullet, EnemyMissile}) {
    world.SetLayerCollision(enemyShot, Enemy, false);
    world.SetLayerCollision(enemyShot, Opponent, false);
  }
  world.SetLayerCollision(EnemyBullet, Ground, false);
  world.SetLayerCollision(Projectile, PlayerTank, false);
  // Covers all 32 layers, unnamed ones and Effects itself included, so debris does not collide
  // with debris.
  for (int layer = 0; layer < 32; ++layer)
    if (layer != Default && layer != Ground) world.SetLayerCollision(Effects, layer, false);
}

}  // namespace ironrace::layers
