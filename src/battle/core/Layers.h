// The battle's physics layers: their numbers, names and which pairs touch, in one place.
//
// A roadside gun's line of sight looks through layers 8, 10, 11, 14, 16 and 18, and the charged shot's
// aiming line through layer 18 only; the numbers are fixed by those rules, so the layers on them are the
// things those rays must not stop at.
#pragma once

#include <cstdint>

#include "platform/physics/physics.h"

namespace ironrace::layers {

inline constexpr int Default = 0;           // scenery, buildings, walls, decoys: they block sight
inline constexpr int EnemyBullet = 8;       // the enemies' pooled bullets: they fly over the ground
inline constexpr int PlayerTank = 9;        // the local player's tank
inline constexpr int Enemy = 10;            // roadside enemies and their drones
inline constexpr int Ground = 11;           // the ground, named "PointerCollider" (targeting ray)
inline constexpr int Effects = 12;          // debris cubes and other physical effects
inline constexpr int Trigger = 14;          // turn points, finish line, sensors, fire patches
inline constexpr int EnemyMissile = 16;     // the towers' pooled missiles: they burst on the ground
inline constexpr int Opponent = 17;         // the AI tank and the ghost tank
inline constexpr int Projectile = 18;       // the player's bullets and charged shells

// A roadside gun's line of sight.
inline constexpr uint32_t GunSightMask =
    ~((1u << EnemyBullet) | (1u << Enemy) | (1u << Ground) | (1u << Trigger) | (1u << EnemyMissile) |
      (1u << Projectile));
// The charged shot's aiming line.
inline constexpr uint32_t AimLineMask = ~(1u << Projectile);

// Names every layer above (engine::layers::SetLayerName). Safe to call more than once.
void NameBattleLayers();

// Names the layers and sets the collision matrix of the battle on `world`:
// - projectiles never touch trigger volumes, effects or each other;
// - the enemies' projectiles never touch enemies (a gun's own shot) nor the opponent's tank, which they
//   do not fight; their bullets fly over the ground (a gun aims at the tank's foot), missiles burst on it;
// - the player's projectiles never touch the player's tank (its own shot);
// - effects touch only the ground and scenery.
void ConfigureBattlePhysics(engine::PhysicsWorld& world);

}  // namespace ironrace::layers
