// The charged shell in a real physics world: what the charge makes of it, its fall, and its one impact.
#include "platform/render/particles.h"
#include "weapons/ProtonMissle.h"
#include "weapons_fixture.h"

namespace {

using engine::SceneObject;
using engine::Vec3;
using ironrace::ProtonMissle;

class ChargedShell : public weaponstest::BattleWorld {
 protected:
  // A shell at `from` turned to `yaw`, fired with the player's charged-attack speed and charge `size`.
  ProtonMissle* Fire(Vec3 from, float yaw, float size, float speed = 75) {
    SceneObject* o = engine().Instantiate(ironrace::MakeProtonTemplate(), from, engine::math::Euler(0, yaw, 0));
    auto* shell = o->GetComponent<ProtonMissle>();
    shell->Fire(1, speed, size);
    return shell;
  }
};

TEST_F(ChargedShell, TheChargeSetsDamageSpeedAndSize) {
  struct Case {
    float size;
    int damage;  // size x 50, halves to even
    float speed;  // charged-attack speed 75 x size x 0.25
  } cases[] = {{2, 100, 37.5f}, {1.25f, 62, 23.4375f}, {1.75f, 88, 32.8125f}, {4, 200, 75}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    ProtonMissle* shell = Fire({0, 50, 0}, 0, c.size);
    EXPECT_EQ(shell->Damage, c.damage);
    EXPECT_FLOAT_EQ(shell->speed, c.speed);
    EXPECT_EQ(shell->Bullet->localScale(), Vec3(c.size));
    EXPECT_EQ(shell->explosion->object().localScale(), Vec3(c.size * 2.5f));
    EXPECT_TRUE(shell->active);
    engine().Destroy(&shell->object());
  }
}

TEST_F(ChargedShell, FliesStraightAheadAndDropsUnderGravity) {
  ProtonMissle* shell = Fire({0, 50, 0}, 90, 2);  // facing +x at 37.5 units per second
  StepSeconds(1);
  const Vec3 p = shell->object().position();
  EXPECT_NEAR(p.x, 37.5f, 0.1f);
  EXPECT_NEAR(p.z, 0, 1e-3f);
  EXPECT_NEAR(p.y, 50 + world().gravity().y * 0.5f, 0.3f) << "half g t squared after one second";
  EXPECT_TRUE(shell->active);
}

TEST_F(ChargedShell, ExplodesOnItsFirstContactAndGoesASecondLater) {
  struct Case {
    const char* what;
    bool session;
    bool probe;  // a damageable box 10 units ahead; otherwise the shell falls onto the ground
    int hits;
    int statistic;
  } cases[] = {
      // First, before any session exists: a battle scene started on its own.
      {"a probe, no session", false, true, 1, 0},
      {"a probe", true, true, 1, 100},
      {"the ground", true, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.session) Session()->Result.GatlingDamage = 0;
    weaponstest::Probe* probe = c.probe ? MakeProbe({10, 1, 0}) : nullptr;
    Step();  // the probe enters the physics world
    ProtonMissle* shell = c.probe ? Fire({0, 1, 0}, 90, 2) : Fire({0, 1, 0}, 90, 1.2f, 10);
    engine::Ref<SceneObject> body(&shell->object());
    ASSERT_TRUE(StepUntil([&] { return !shell->active; }, 2)) << "never met anything";
    const Vec3 stoppedAt = shell->object().position();
    EXPECT_TRUE(shell->explosion->isPlaying());
    EXPECT_FALSE(shell->BulletHead->activeSelf());
    if (probe) {
      EXPECT_EQ(probe->hits, c.hits);
      EXPECT_EQ(probe->Health, 100 - 100 * c.hits);
    }
    if (c.session) {
      EXPECT_EQ(ironrace::GameManager::Instance->Result.GatlingDamage, c.statistic);
    }
    StepSeconds(0.9f);
    ASSERT_TRUE(body) << "still showing its explosion";
    EXPECT_EQ(shell->object().position(), stoppedAt) << "a burst shell flies no further";
    StepSeconds(0.2f);
    EXPECT_FALSE(body) << "removed 1 s after the impact";
    if (probe) engine().Destroy(&probe->object());
    Step();
  }
}

TEST_F(ChargedShell, AShellThatMeetsNothingIsRemovedBelowTheWorld) {
  ProtonMissle* shell = Fire({1000, 10, 1000}, 0, 2);  // beyond the ground's edge
  engine::Ref<SceneObject> body(&shell->object());
  StepSeconds(5);
  EXPECT_FALSE(body);
}

}  // namespace

namespace {

class PooledShell : public weaponstest::BattleWorld {};

TEST_F(PooledShell, ShellsComeFromThePoolAndGoBackToItAfterTheirImpact) {
  auto* pool = Pool();
  ASSERT_EQ(pool->shells.size(), static_cast<std::size_t>(ironrace::WeaponsPool::numberOfShells));
  std::vector<ProtonMissle*> fired;
  for (int i = 0; i < ironrace::WeaponsPool::numberOfShells + 1; ++i) {
    ProtonMissle* s = pool->NextShell({0, 1, 0}, engine::math::Euler(0, 90, 0));
    ASSERT_TRUE(s);
    s->Fire(1, 75, 2);
    fired.push_back(s);
  }
  for (int i = 0; i < ironrace::WeaponsPool::numberOfShells; ++i) EXPECT_TRUE(fired[i]->pooled);
  EXPECT_FALSE(fired.back()->pooled) << "all in flight: a copy of the template";
  // They fall onto the ground, burst and are parked a second later, not destroyed.
  StepSeconds(3);
  for (int i = 0; i < ironrace::WeaponsPool::numberOfShells; ++i) {
    EXPECT_FALSE(fired[i]->object().activeSelf());
    EXPECT_FALSE(fired[i]->IsDestroyed());
  }
  // The next shot reuses the first parked shell, its head shown again.
  ProtonMissle* again = pool->NextShell({0, 1, 0}, engine::math::Euler(0, 0, 0));
  again->Fire(1, 75, 2);
  EXPECT_EQ(again, fired[0]);
  EXPECT_TRUE(again->BulletHead->activeSelf());
  EXPECT_TRUE(again->active);
}

}  // namespace
