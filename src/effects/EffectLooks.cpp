/*
 * Turns small sets of particle settings into engine particle systems and builds the looks of
 * missiles and nova from them. Stream and Burst fill a Puff, Style copies it onto a system, and
 * AddPuff and AddRing hang further systems under a parent. DressMissile gives the body its trails
 * and model and restyles the blast it already has. AddPuff creates a new child at each call
 * without looking for an earlier one, so an object should be dressed once.
 */
#include "effects/EffectLooks.h"

#include <algorithm>
#include <cmath>

#include "effects/DirectMissle.h"
#include "platform/render/model.h"
#include "platform/render/particles.h"

namespace ironrace::looks {

namespace {

using engine::Color;
using engine::Vec3;

// Upward, for systems whose forward is their emitting direction.
const Vec3 kUpward{-90, 0, 0};

const Color kFlame{1, 0.5f, 0.1f, 1};
const Color kFlash{1, 0.95f, 0.75f, 1};
const Color kSmoke{0.22f, 0.2f, 0.2f, 0.85f};

// A trail behind a missile body: emitted backwards, left behind in the world as the body flies on.
void Trail(engine::SceneObject& body, const std::string& name, const Puff& look, float behind) {
  // The body flies nose first, so a negative z lies behind it and the half turn about the up axis
  // points the emission backwards.
  engine::ParticleSystem* p = AddPuff(body, name, look, {0, 0, -behind}, {0, 180, 0});
  p->playOnAwake = true;  // the body is shown when the missile starts
}

void Blast(engine::ParticleSystem& blast, MissileLook look) {
  engine::SceneObject& o = blast.object();
  switch (look) {
    case MissileLook::Bomb:
      // 70 particles leave at speed 10 with size 2.4 and live 0.8 s; a spread of 180 degrees
      // throws them in all directions.
      Style(blast, Burst(kFlame, 70, 10, 180, 2.4f, 0.8f));
      AddPuff(o, "Flash", Burst(kFlash, 10, 2, 180, 6, 0.3f));
      AddPuff(o, "Smoke", Burst(kSmoke, 30, 3.5f, 70, 3.2f, 1.8f), {0, 0.5f, 0}, kUpward);
      // At speed 22 for 0.45 s the wave reaches about 10 units from the centre.
      AddRing(o, "Wave", 24, Burst({1, 0.7f, 0.3f, 1}, 1, 22, 3, 1.8f, 0.45f));
      return;
    case MissileLook::Napalm: {
      // The strip burns on after the strike.
      Style(blast, Burst(kFlame, 45, 7, 180, 2, 0.7f));
      AddPuff(o, "Flash", Burst(kFlash, 6, 2, 180, 5, 0.3f));
      // A looping stream cut to one cycle of 3 s: with a lifetime of 0.8 s, the last flames go out
      // about 3.8 s after the blast starts.
      Puff burn = Stream({1, 0.42f, 0.05f, 1}, 34, 3.5f, 30, 1.9f, 0.8f);
      burn.loop = false;
      burn.duration = 3;
      AddPuff(o, "Burn", burn, {0, 0.2f, 0}, kUpward);
      // The copies keep the single 3 s cycle and the 30 degree spread of `burn`; what is not set
      // again below stays the same.
      Puff embers = burn;
      embers.color = {1, 0.82f, 0.25f, 1};
      embers.rate = 14;
      embers.speed = 5.5f;
      embers.size = 0.5f;
      AddPuff(o, "Embers", embers, {0, 0.2f, 0}, kUpward);
      Puff smoke = burn;
      smoke.color = kSmoke;
      smoke.rate = 7;
      smoke.speed = 2.5f;
      smoke.size = 3;
      smoke.lifetime = 2;
      AddPuff(o, "Smoke", smoke, {0, 1.5f, 0}, kUpward);
      return;
    }
    case MissileLook::Plasma:
      Style(blast, Burst({0.45f, 0.9f, 1, 1}, 50, 9, 180, 2, 0.6f));
      AddPuff(o, "Flash", Burst({0.9f, 1, 1, 1}, 8, 1, 180, 6, 0.3f));
      AddRing(o, "Wave", 20, Burst({0.65f, 0.55f, 1, 1}, 1, 16, 3, 1.5f, 0.4f));
      return;
    case MissileLook::Fire:
      Style(blast, Burst({1, 0.5f, 0.08f, 1}, 60, 8, 180, 2.2f, 0.7f));
      AddPuff(o, "Flash", Burst({1, 0.9f, 0.5f, 1}, 8, 1.5f, 180, 5, 0.3f));
      AddPuff(o, "Smoke", Burst(kSmoke, 15, 3, 60, 2.8f, 1.4f), {0, 0.5f, 0}, kUpward);
      return;
    case MissileLook::Sniper:
      Style(blast, Burst({1, 0.9f, 0.4f, 1}, 30, 12, 180, 1, 0.35f));
      AddPuff(o, "Flash", Burst({1, 1, 0.85f, 1}, 4, 1, 180, 4, 0.2f));
      return;
  }
}

}  // namespace

Puff Stream(engine::Color color, float rate, float speed, float spread, float size, float lifetime) {
  Puff p;
  p.color = color;
  p.rate = rate;
  p.speed = speed;
  p.spread = spread;
  p.size = size;
  p.lifetime = lifetime;
  p.loop = true;
  return p;
}

Puff Burst(engine::Color color, int count, float speed, float spread, float size, float lifetime) {
  // With a rate of 0 the starting burst is the whole emission, and the cycle keeps Puff's default
  // of 1 s.
  Puff p = Stream(color, 0, speed, spread, size, lifetime);
  p.burst = count;
  p.loop = false;
  return p;
}

void Style(engine::ParticleSystem& p, const Puff& look) {
  p.startColor = look.color;
  p.emissionRate = look.rate;
  // Old bursts are dropped so that styling a system again replaces its look instead of adding to
  // it.
  p.bursts.clear();
  if (look.burst > 0) p.bursts.push_back({0, look.burst});
  p.startLifetime = look.lifetime;
  p.startSpeed = look.speed;
  p.spreadAngle = look.spread;
  p.startSize = look.size;
  p.loop = look.loop;
  p.duration = look.duration;
  p.ring = look.ring;
  // Room for everything one cycle can have alive at once.
  const float alive = look.rate * std::min(look.lifetime, look.loop ? look.lifetime : look.duration + look.lifetime);
  // The napalm's burn has rate 34 and lifetime 0.8: 27.2 rounds up to 28, and the 2 spare make 30.
  // A plain burst of 70 gets 72.
  p.maxParticles = look.burst + static_cast<int>(std::ceil(alive)) + 2;
}

engine::ParticleSystem* AddPuff(engine::SceneObject& parent, const std::string& name, const Puff& look, engine::Vec3 at,
                                engine::Vec3 euler) {
  engine::SceneObject* o = parent.engine().CreateObject(name, &parent);
  o->layer = parent.layer;
  o->SetLocalPosition(at);
  o->SetLocalEulerAngles(euler);
  auto* p = o->AddComponent<engine::ParticleSystem>();
  Style(*p, look);
  return p;
}

// `look` is a copy, so scaling it leaves the caller's settings alone. The nova's pulse, 2
// particles times 28, becomes one burst of 56.
void AddRing(engine::SceneObject& parent, const std::string& name, int count, Puff look) {
  look.ring = true;
  look.burst *= count;
  look.rate *= static_cast<float>(count);
  AddPuff(parent, name, look);
}

// Body and blast are handled separately, and a null one is passed over.
void DressMissile(DirectMissle& m, MissileLook look) {
  if (m.Missle) {
    engine::SceneObject& body = *m.Missle;
    const char* group = "bomb";
    switch (look) {
      case MissileLook::Bomb:
      case MissileLook::Napalm:
        Trail(body, "Flame", Stream({1, 0.6f, 0.15f, 1}, 70, 2, 15, 1.0f, 0.35f), 1.3f);
        Trail(body, "Smoke", Stream({0.55f, 0.55f, 0.55f, 0.6f}, 40, 1, 20, 1.3f, 0.9f), 1.5f);
        break;
      case MissileLook::Plasma:
        group = "plasma";
        Trail(body, "Glow", Stream({0.4f, 0.85f, 1, 1}, 90, 1, 25, 1.4f, 0.4f), 0.6f);
        Trail(body, "Sparks", Stream({0.8f, 0.7f, 1, 1}, 30, 3, 60, 0.5f, 0.3f), 0.6f);
        break;
      case MissileLook::Fire:
        group = "fireball";
        Trail(body, "Flames", Stream({1, 0.5f, 0.08f, 1}, 90, 1.5f, 25, 1.6f, 0.45f), 0.7f);
        Trail(body, "Sparks", Stream({1, 0.85f, 0.3f, 1}, 30, 3, 40, 0.8f, 0.25f), 0.7f);
        break;
      case MissileLook::Sniper:
        group = "sniper";
        // Speed and spread of 0 leave each particle where it was emitted. The missile flies at 40
        // units per second, so 0.3 s of life draws a streak of about 12 units.
        Trail(body, "Streak", Stream({1, 0.9f, 0.5f, 1}, 120, 0, 0, 0.7f, 0.3f), 1.1f);
        break;
    }
    // If the model is not found, the missile still has its trails.
    if (auto model = engine::FindModel("powerups")) engine::AddModelGroup(body, *model, group);
  }
  if (m.Blast) Blast(*m.Blast, look);
}

void DressNova(engine::ParticleSystem& nova) {
  Style(nova, Burst({0.7f, 0.9f, 1, 1}, 14, 2, 180, 7, 0.35f));
  // The pulse travels about 28 units (38 for 0.75 s), the sparks below about 13 (22 for 0.6 s), so
  // the two rings draw apart.
  AddRing(nova.object(), "Pulse", 28, Burst({0.35f, 0.8f, 1, 1}, 2, 38, 4, 2.4f, 0.75f));
  AddRing(nova.object(), "Spark", 20, Burst({0.85f, 0.95f, 1, 1}, 1, 22, 4, 1.6f, 0.6f));
}

}  // namespace ironrace::looks
