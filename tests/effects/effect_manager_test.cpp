// The effect manager on a small rig of its own: round-robin pools, the effect missiles (fixed aim and a
// followed tank), the napalm sequence, the sniper shot, energy orbs paying the player's tank, and debris.
#include <gtest/gtest.h>

#include <functional>

#include "audio/GameSFXManager.h"
#include "battle/LevelManager.h"
#include "battle/core/Damagable.h"
#include "effects/CubeParticles.h"
#include "effects/EffectManager.h"
#include "effects/EnergyEffect.h"
#include "enemies/Enemy.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/particles.h"
#include "platform/render/renderer.h"
#include "support/engine_fixture.h"
#include "tanks/PlayerTank.h"

namespace {

using engine::SceneObject;
using engine::Vec3;
using ironrace::DirectMissle;
using ironrace::EffectManager;

// Something with health that only counts the hits it takes.
class HitProbe : public ironrace::Damagable {
 public:
  std::vector<float> hits;
  using Damagable::TakeHit;
  void TakeHit(float amount) override {
    hits.push_back(amount);
    Damagable::TakeHit(amount);
  }
  void Die() override {}
};

// Drives its object along its forward at `speed` units per second.
class Mover : public engine::Component {
 public:
  float speed = 0;
  void Update() override { object().Translate(object().forward() * speed * engine::DeltaTime()); }
};

// Builds a complete effect manager from bare objects, without the game's scene. Both pools have
// two members, so a third request already wraps around. The tests read timing from the public
// state of the effects and sounds from the silent backend. Each test gets a fresh rig with its
// pools unused.
class EffectRig : public testsupport::EngineTest {
 protected:
  EffectRig() : ring_(engine::AudioSystem::Of(engine()).UseSilent(64)) {
    auto* root = engine().CreateObject("Effects");
    fx = root->AddComponent<EffectManager>();
    for (int i = 0; i < 2; ++i) fx->GunExplodeEffect.push_back(Particles("Explosion" + std::to_string(i), root));
    for (int i = 0; i < 2; ++i) {
      auto* orb = engine().CreateObject("Orb" + std::to_string(i), root);
      orb->SetActive(false);
      fx->Energy.push_back(orb->AddComponent<ironrace::EnergyEffect>());
    }
    fx->Nova = Particles("Nova", root);
    for (auto* m : {&fx->AirStrikeMissle, &fx->PlasmaMissle, &fx->PlasmaMissleEnemy, &fx->FireMissle,
                    &fx->EnemyFireMissle, &fx->Sniper})
      Missile(*m, root);
    fx->Napalm = engine().CreateObject("NapalmRig", root);
    // Sized before the loop takes references into it; growing the vector later would leave them,
    // and the pointers from AllMissiles, dangling.
    fx->NapalmMissle.resize(3);
    for (int i = 0; i < 3; ++i) {
      DirectMissle& m = fx->NapalmMissle[static_cast<std::size_t>(i)];
      Missile(m, root);
      m.Blast->object().SetParent(fx->Napalm, false);
      // Only the blasts hang under the napalm rig, at local z -4, 0 and 4, so moving or turning
      // the rig moves the three impact points with it. The missiles stay under the effects root.
      m.Blast->object().SetLocalPosition({0, 0, (i - 1) * 4.0f});
    }
    auto* debris = engine().CreateObject("Debris", root);
    for (int i = 0; i < 3; ++i) {
      auto* c = engine().CreateObject("Cube" + std::to_string(i), debris);
      c->AddComponent<engine::MeshRenderer>(engine::PrimitiveType::Cube);
      c->AddComponent<engine::BoxCollider>();
      c->AddComponent<engine::RigidBody>(0.5f);
      c->SetActive(false);
    }
    fx->cube = debris->AddComponent<ironrace::CubeParticles>();

    auto* sound = engine().CreateObject("Sound");
    sfx = sound->AddComponent<ironrace::GameSFXManager>();
    sfx->Sources.push_back(engine().CreateObject("Source2D", sound)->AddComponent<engine::AudioSource>());
    sfx->Sources3D.push_back(engine().CreateObject("Source3D", sound)->AddComponent<engine::AudioSource>());
    // The effect names are capitalised while the clips are named in lower case. Played and the
    // event log compare clip names, so tests ask for "zap", not "Zap".
    sfx->SoundEffects = {{"Zap", engine::AudioClip::Silent("zap", 1), 1},
                         {"Napalm", engine::AudioClip::Silent("napalm", 1), 1}};

    // The orbs find the player's tank through the battle driver; its own start is kept from running.
    lm = engine().CreateObject("LevelManager")->AddComponent<ironrace::LevelManager>();
    lm->SetEnabled(false);
    tank = engine().CreateObject("PlayerTank")->AddComponent<ironrace::PlayerTank>();
    tank->object().SetPosition({0, 0, 50});
    lm->PlayerTank = tank;
    Step();  // starts, and the colliders enter the physics world
  }

  engine::ParticleSystem* Particles(const std::string& name, SceneObject* parent) {
    auto* ps = engine().CreateObject(name, parent)->AddComponent<engine::ParticleSystem>();
    ps->loop = false;
    ps->emissionRate = 0;
    return ps;
  }
  void Missile(DirectMissle& m, SceneObject* parent) {
    m.Missle = engine().CreateObject("Missle", parent);
    m.Missle->SetActive(false);
    m.Blast = Particles("Blast", parent);
  }
  std::vector<DirectMissle*> AllMissiles() {
    std::vector<DirectMissle*> all = {&fx->AirStrikeMissle, &fx->PlasmaMissle, &fx->PlasmaMissleEnemy,
                                      &fx->FireMissle,      &fx->EnemyFireMissle, &fx->Sniper};
    for (auto& m : fx->NapalmMissle) all.push_back(&m);
    return all;
  }
  int Played(const std::string& clip) {
    int n = 0;
    // Adds 1 for each match. The count runs from the start of the test, so a check of one launch
    // has to take the difference.
    for (const auto& e : ring_.events()) n += e.clip == clip;
    return n;
  }
  // Frames until `done` holds, at most `seconds`; -1 when it never did.
  int FramesUntil(const std::function<bool()>& done, float seconds) {
    // One step is a sixtieth of a second, so 3 s means at most 180 frames. The condition is first
    // tested after a step, which makes the smallest result 1.
    for (int f = 1; f <= static_cast<int>(seconds * 60); ++f) {
      Step();
      if (done()) return f;
    }
    return -1;
  }
  // The box collider is there for the blast to find. It enters the physics world in a later step,
  // so a probe has to be made at least a frame before the blast. The default health of 1000
  // outlasts the hits of 100 dealt here.
  HitProbe* MakeProbe(Vec3 at, float health = 1000) {
    auto* o = engine().CreateObject("Probe");
    o->SetPosition(at);
    o->AddComponent<engine::BoxCollider>();
    auto* p = o->AddComponent<HitProbe>();
    p->Health = health;
    return p;
  }

  engine::SilentAudioBackend& ring_;
  EffectManager* fx = nullptr;
  ironrace::GameSFXManager* sfx = nullptr;
  ironrace::LevelManager* lm = nullptr;
  ironrace::PlayerTank* tank = nullptr;
};

TEST_F(EffectRig, PoolsHandOutTheirMembersInTurn) {
  struct Case {
    const char* pool;
    std::function<void(const Vec3&)> request;
    std::function<SceneObject&(int)> member;
    Vec3 raise;  // where the member stands relative to the requested position
  } cases[] = {
      {"explosions", [&](const Vec3& p) { fx->GunExploded(p); },
       [&](int i) -> SceneObject& { return fx->GunExplodeEffect[static_cast<std::size_t>(i)]->object(); }, {0, 0, 0}},
      {"energy orbs", [&](const Vec3& p) { fx->ShowEnergy(p, 5); },
       [&](int i) -> SceneObject& { return fx->Energy[static_cast<std::size_t>(i)]->object(); }, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pool);
    // Two requests in one frame get two different members; the third takes the first again.
    c.request({10, 0, 0});
    c.request({20, 0, 0});
    EXPECT_EQ(c.member(0).position(), Vec3(10, 0, 0) + c.raise);
    EXPECT_EQ(c.member(1).position(), Vec3(20, 0, 0) + c.raise);
    c.request({30, 0, 0});
    EXPECT_EQ(c.member(0).position(), Vec3(30, 0, 0) + c.raise);
    EXPECT_EQ(c.member(1).position(), Vec3(20, 0, 0) + c.raise);
  }
  EXPECT_TRUE(fx->GunExplodeEffect[0]->isPlaying());
  EXPECT_TRUE(fx->GunExplodeEffect[1]->isPlaying());
  EXPECT_TRUE(fx->Energy[1]->object().activeSelf());
  EXPECT_EQ(fx->Energy[0]->energy, 5);
}

TEST_F(EffectRig, EachRequestFliesItsOwnMissileAndLandsOnce) {
  auto* opponent = engine().CreateObject("Opponent");
  opponent->SetPosition({-20, 0, 0});
  auto* enemy = engine().CreateObject("Gun")->AddComponent<ironrace::Enemy>();
  enemy->Health = 1000;
  Step();
  int landed = 0;
  auto count = [&] { ++landed; };
  struct Case {
    const char* what;
    std::function<void()> launch;
    DirectMissle* missile;
    bool zap;
  } cases[] = {
      {"air strike", [&] { fx->PlayAirStrike({5, 0, 5}, count); }, &fx->AirStrikeMissle, false},
      {"plasma at the player", [&] { fx->PlasmaAttack(&tank->object(), false, count); }, &fx->PlasmaMissle, true},
      {"plasma at the opponent", [&] { fx->PlasmaAttack(opponent, true, count); }, &fx->PlasmaMissleEnemy, true},
      {"fire at the player", [&] { fx->FireAttack(&tank->object(), false, count); }, &fx->FireMissle, false},
      {"fire at the opponent", [&] { fx->FireAttack(opponent, true, count); }, &fx->EnemyFireMissle, false},
      {"sniper", [&] { fx->ShootSniper(enemy); }, &fx->Sniper, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    landed = 0;
    const int zaps = Played("zap");
    c.launch();
    // Exactly one missile may be in flight. This is what tells the player's plasma and fire from
    // the opponent's, as the flag passed to the attack picks between two missiles.
    for (DirectMissle* m : AllMissiles()) EXPECT_EQ(m->State, m == c.missile ? 1 : 0);
    EXPECT_TRUE(c.missile->Missle->activeSelf());
    EXPECT_EQ(Played("zap") - zaps, c.zap ? 1 : 0);
    StepSeconds(1.5f);  // lands after about 0.55 s, then shrinks away in 1/3 s
    EXPECT_EQ(c.missile->State, 0);
    EXPECT_FALSE(c.missile->Missle->activeSelf());
    EXPECT_EQ(c.missile->Missle->localScale(), Vec3(1, 1, 1)) << "ready for the next flight";
    EXPECT_TRUE(c.missile->Blast->isPlaying());
    EXPECT_EQ(landed, c.missile == &fx->Sniper ? 0 : 1) << "the sniper calls nobody back";
  }
  EXPECT_EQ(enemy->Health, 900) << "the sniper's shot deals 100 on impact";
}

TEST_F(EffectRig, AFollowedTankIsReachedLaterAndBlastedOneUnitAhead) {
  struct Case {
    const char* what;
    float tankSpeed;
    // Frames of 1/60 s. The fixed point needs 21.2 / 40 = 0.53 s, about 32 frames. With the tank
    // moving off at 10, even a straight line to the meeting point solves sqrt((5 + 10t)^2 + 425) =
    // 40t, so t is about 0.58 s, or 35 frames; chasing takes slightly longer.
    int minFrames, maxFrames;
  } cases[] = {
      // 20 above and 5, 5 beside: sqrt(450) = 21.2 units at 40 per second.
      {"fixed point", 0, 32, 34},
      {"tank driving away at 10", 10, 35, 40},
  };
  auto* target = engine().CreateObject("Target");
  auto* mover = target->AddComponent<Mover>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Driving along -x, away from the missile's start 5 units to the +x side.
    target->SetPositionAndRotation({0, 0, 0}, engine::math::LookRotation({-1, 0, 0}));
    mover->speed = c.tankSpeed;
    Vec3 targetAtImpact{-1};
    int impacts = 0;
    // The tank drives on after the hit, so its position has to be taken inside the callback to be
    // comparable with the blast.
    auto hit = [&] {
      ++impacts;
      targetAtImpact = target->position();
    };
    if (c.tankSpeed > 0)
      fx->FireAttack(target, false, hit);
    else
      fx->PlayAirStrike(target->position(), hit);
    DirectMissle& m = c.tankSpeed > 0 ? fx->FireMissle : fx->AirStrikeMissle;
    const int frames = FramesUntil([&] { return impacts > 0; }, 3);
    EXPECT_GE(frames, c.minFrames);
    EXPECT_LE(frames, c.maxFrames);
    // The followed tank heads along -x, so one unit ahead of it is (-1, 0, 0); a fixed point is
    // hit without an offset.
    const Vec3 ahead = c.tankSpeed > 0 ? Vec3(-1, 0, 0) : Vec3(0);
    EXPECT_LT(engine::math::Distance(m.Blast->object().position(), targetAtImpact + ahead), 1e-4f);
    StepSeconds(1);
    EXPECT_EQ(impacts, 1);
  }
}

TEST_F(EffectRig, ASecondPlayMidFlightRestartsFromTheNewStartPoint) {
  int impacts = 0;
  fx->PlayAirStrike({0, 0, 0}, [&] { ++impacts; });
  // 20 frames are a third of a second, well inside the flight of about 0.53 s, so the first
  // missile is still in the air.
  Step(20);
  // Adding 10 here and 1 above makes the sum name the callbacks that ran: 1 for the first, 10 for
  // the second, 11 for both.
  fx->PlayAirStrike({40, 0, 0}, [&] { impacts += 10; });
  // A flight starts at its target plus (5, 20, 5), here 40 + 5 = 45 in x, not where the first
  // missile had got to.
  EXPECT_EQ(fx->AirStrikeMissle.Missle->position(), Vec3(45, 20, 5));
  StepSeconds(1.5f);
  EXPECT_EQ(impacts, 10) << "only the second aim's callback runs";
}

TEST_F(EffectRig, NapalmFiresThreeMissilesOnATimelineAndBurnsWithinTwoUnits) {
  // The rig turned a quarter: its blast points (local z -4, 0, 4) lie along world x.
  fx->ShowNapalmEffect({100, 0, 0}, {0, 90, 0});
  // The blast points are read after the rig has been placed, as ShowNapalmEffect moves them. Local
  // z -4 turned by 90 degrees about y becomes world x 100 - 4 = 96. The probes then have about a
  // second before the first launch to enter the physics world.
  const Vec3 blast0 = fx->NapalmMissle[0].Blast->object().position();
  const Vec3 blast1 = fx->NapalmMissle[1].Blast->object().position();
  ASSERT_LT(engine::math::Distance(blast0, {96, 0, 0}), 1e-3f);
  HitProbe* atFirst = MakeProbe(blast0);
  // The midpoint, x = 98, is 2 units from both neighbouring blasts and 6 from the third, so it is
  // hit twice. The last probe stands 3 units to the side, out of reach of all three.
  HitProbe* between = MakeProbe((blast0 + blast1) * 0.5f);
  HitProbe* aside = MakeProbe(blast1 + Vec3{0, 0, 3});

  struct Mark {
    float at;
    std::array<int, 3> flying;
  } marks[] = {{0.95f, {0, 0, 0}}, {1.05f, {1, 0, 0}}, {1.3f, {1, 1, 0}}, {1.5f, {1, 1, 1}}};
  float now = 0;
  for (const auto& m : marks) {
    // Marks are absolute times, so each pass steps only the difference: 0.95, then 0.1, 0.25 and
    // 0.2 s. Between them they place one launch in each gap after the first mark.
    StepSeconds(m.at - now);
    now = m.at;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fx->NapalmMissle[static_cast<std::size_t>(i)].State != 0, m.flying[i] == 1)
        << "missile " << i << " at " << m.at << " s";
  }
  StepSeconds(1.5f);
  EXPECT_EQ(atFirst->hits, std::vector<float>{100});
  EXPECT_EQ(between->hits, (std::vector<float>{100, 100})) << "within reach of the first two blasts";
  EXPECT_TRUE(aside->hits.empty());
  int napalmAtBlast0 = 0;
  // Three plays at one spot would pass the plain count, so the position is checked too: only one
  // belongs to the first blast.
  for (const auto& e : ring_.events())
    if (e.clip == "napalm" && engine::math::Distance(e.position, blast0) < 1e-3f) ++napalmAtBlast0;
  EXPECT_EQ(Played("napalm"), 3);
  EXPECT_EQ(napalmAtBlast0, 1);
}

TEST_F(EffectRig, SniperTargetGoneBeforeImpactHurtsNobody) {
  auto* enemy = engine().CreateObject("Gun")->AddComponent<ironrace::Enemy>();
  enemy->Health = 100;
  Step();
  fx->ShootSniper(nullptr);
  EXPECT_EQ(fx->Sniper.State, 0);
  fx->ShootSniper(enemy);
  Step(10);
  // After 10 of about 33 flight frames the target is destroyed, so the landing has to notice that
  // it is gone before dealing damage.
  engine().Destroy(&enemy->object());
  StepSeconds(1.5f);
  EXPECT_EQ(fx->Sniper.State, 0);
  EXPECT_TRUE(fx->Sniper.Blast->isPlaying()) << "the shot still lands where the target stood";
}

TEST_F(EffectRig, EnergyOrbsGrowThenFlyToTheTankAndPayOnce) {
  // The orb aims at the tank's position + its forward + 1 up; ShowEnergy raises its start by 1.
  const Vec3 nextToTank = tank->object().position() + tank->object().forward();
  struct Case {
    const char* what;
    Vec3 offset;
    int minFrames, maxFrames;  // frames from the start until it pays
  } cases[] = {
      {"started at the aim point", {0, 0, 0}, 42, 43},  // the first frame after 0.7 s of growing
      {"started 20 units aside", {20, 0, 0}, 42 + 23, 42 + 26},  // then 20 units at 50 per second
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tank->Energy = 10;
    fx->ShowEnergy(nextToTank + c.offset, 25);
    // EnergyIndex already points at the next orb to hand out; with two in the pool, the one just
    // started is the other.
    ironrace::EnergyEffect* orb = fx->Energy[static_cast<std::size_t>(fx->EnergyIndex == 0 ? 1 : 0)];
    const int frames = FramesUntil([&] { return tank->Energy != 10; }, 3);
    EXPECT_GE(frames, c.minFrames);
    EXPECT_LE(frames, c.maxFrames);
    EXPECT_EQ(tank->Energy, 35);
    StepSeconds(0.95f);
    EXPECT_TRUE(orb->object().activeSelf());
    StepSeconds(0.1f);
    EXPECT_FALSE(orb->object().activeSelf()) << "gone 1 s after paying";
    EXPECT_EQ(tank->Energy, 35) << "pays only once";
  }
}

TEST_F(EffectRig, DebrisBurstsWrapAroundThePoolAndParkAgain) {
  ironrace::CubeParticles& pool = *fx->cube;
  ASSERT_EQ(pool.cubes.size(), 3u);
  ironrace::CubeEffectParams none;
  none.Numbers = 0;
  fx->GenerateCubes({0, 5, 0}, {1, 0, 0}, none);
  for (auto* c : pool.cubes) EXPECT_FALSE(c->activeSelf());
  EXPECT_EQ(pool.currentIndex, 0);

  ironrace::CubeEffectParams burst;
  burst.Numbers = 5;  // more than the pool: the first two cubes start again
  burst.MinSize = 0.5f;
  burst.MaxSize = 1.5f;
  burst.MinLifeTime = 0.5f;
  burst.MaxLifeTime = 1.0f;
  burst.Colors = {engine::Color{1, 0, 0, 1}};
  fx->GenerateCubes({0, 5, 0}, {1, 0, 0}, burst);
  // From index 0 five cubes use 0, 1, 2, 0, 1, so the next is 5 mod 3 = 2.
  EXPECT_EQ(pool.currentIndex, 2);
  for (auto* c : pool.cubes) {
    EXPECT_TRUE(c->activeSelf());
    EXPECT_EQ(c->position(), Vec3(0, 5, 0));
    EXPECT_GE(c->localScale().x, 0.5f);
    EXPECT_LE(c->localScale().x, 1.5f);
    EXPECT_EQ(c->localScale().x, c->localScale().y);
    EXPECT_EQ(c->GetComponent<engine::MeshRenderer>()->material().color, (engine::Color{1, 0, 0, 1}));
  }
  // Just past the longest lifetime of 1 s, so every cube is done, whatever lifetime was drawn.
  StepSeconds(1.05f);
  for (auto* c : pool.cubes) {
    EXPECT_FALSE(c->activeSelf());
    EXPECT_EQ(c->localPosition(), Vec3(0));
  }

  // One cube alone: pushed off along the burst's direction (within 45 degrees of it).
  burst.Numbers = 1;
  fx->GenerateCubes({0, 5, 0}, {1, 0, 0}, burst);
  // The index stood at 2 after the first burst, so the single cube comes from there.
  SceneObject* thrown = pool.cubes[2];
  StepSeconds(0.1f);
  EXPECT_GT(thrown->position().x, 0.5f);
}

}  // namespace
