// The looks of the power-ups' effects: particle settings in one value, rings of particles for shock
// waves, and the bodies, trails and blasts of the effect missiles. Looks only: nothing here draws on the
// game's random source or adds a collider, so a battle plays the same with or without them.
#pragma once

#include <string>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace engine {
class ParticleSystem;
}

namespace ironrace {

struct DirectMissle;

namespace looks {

// One particle system's settings. A system that does not loop runs one cycle of `duration` seconds.
struct Puff {
  engine::Color color = engine::Color::White();
  float rate = 0;       // particles per second while emitting
  int burst = 0;        // particles at the start of each cycle
  float lifetime = 1;   // seconds
  float speed = 5;      // world units per second, along the object's forward
  float spread = 25;    // degrees off the forward
  float size = 1;       // world units
  bool loop = false;
  float duration = 1;   // seconds of one cycle
  bool ring = false;    // out round the up axis instead of along the forward
};

// A looping stream of `rate` particles per second.
Puff Stream(engine::Color color, float rate, float speed, float spread, float size, float lifetime);
// One cycle of a second that starts with `count` particles at once.
Puff Burst(engine::Color color, int count, float speed, float spread, float size, float lifetime);

void Style(engine::ParticleSystem& p, const Puff& look);
// A child of `parent` at `at` turned by `euler` (degrees), on the parent's layer, with a system of `look`.
engine::ParticleSystem* AddPuff(engine::SceneObject& parent, const std::string& name, const Puff& look,
                                engine::Vec3 at = engine::Vec3{0}, engine::Vec3 euler = engine::Vec3{0});
// One system of `count` times `look`'s particles flying out round the parent's up axis: a flat ring
// that grows from the parent's position when the parent's system plays (Play reaches the children).
void AddRing(engine::SceneObject& parent, const std::string& name, int count, Puff look);

enum class MissileLook { Bomb, Napalm, Plasma, Fire, Sniper };
// Gives an effect missile its body (from content/models/powerups.json), a trail that flies with it and a
// blast that reads at the battle camera's distance. The blast must exist already.
void DressMissile(DirectMissle& m, MissileLook look);
// The EMP's pulse: a flash and two rings of lightning-blue sparks racing out over the road.
void DressNova(engine::ParticleSystem& nova);

}  // namespace looks
}  // namespace ironrace
