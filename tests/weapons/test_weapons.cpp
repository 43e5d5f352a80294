// The projectile pool and the projectiles, in a real physics world.
#include <set>

#include "platform/render/particles.h"
#include "tanks/Tank.h"
#include "weapons/Napalm.h"
#include "weapons_fixture.h"

namespace {

using engine::Vec3;
using ironrace::Bullet;
using ironrace::BulletType;
using ironrace::kParkingPlace;
using ironrace::Missile;
using ironrace::WeaponsPool;

// Follows projectiles through their whole life: handed out by the pool, launched, hitting or
// missing, and parked again for reuse. Tests take a projectile from a ring or the missile list,
// fire it with Launch() and step real physics until something happens. The `used` flag, the
// object's active state and the parking place together show whether it has retired. A session has
// to exist before the pool when a test depends on arena damage or battle statistics.
class WeaponsTest : public weaponstest::BattleWorld {};

// The instance becomes available only when the component starts, which happens in the Step. Asking
// earlier gives null and a log line instead of a half-filled pool.
TEST_F(WeaponsTest, InstanceBeforeThePoolStartedLogsAndGivesNothing) {
  auto* obj = engine().CreateObject("WeaponsPool");
  ironrace::SetPoolTemplates(*obj->AddComponent<WeaponsPool>());
  EXPECT_EQ(WeaponsPool::Instance(), nullptr);
  EXPECT_TRUE(log_.Contains("Weapons Pool Not Initialized..."));
  Step();
  EXPECT_NE(WeaponsPool::Instance(), nullptr);
}

TEST_F(WeaponsTest, StartFillsEveryPoolOnceParkedAndInactive) {
  WeaponsPool* pool = Pool();
  ASSERT_EQ(pool->tanksBullets.size(), 50u);
  ASSERT_EQ(pool->enemiesBullets.size(), 100u);
  ASSERT_EQ(pool->enemiesMissiles.size(), 10u);
  // Gathers both bullet rings and the missiles as their common base, so one loop checks them all.
  std::vector<Bullet*> all(pool->tanksBullets.begin(), pool->tanksBullets.end());
  all.insert(all.end(), pool->enemiesBullets.begin(), pool->enemiesBullets.end());
  all.insert(all.end(), pool->enemiesMissiles.begin(), pool->enemiesMissiles.end());
  for (Bullet* b : all) {
    EXPECT_FALSE(b->object().activeSelf());
    EXPECT_EQ(b->object().position(), kParkingPlace);
    EXPECT_FALSE(b->used);
  }
  EXPECT_EQ(pool->tanksBullets[0]->type, BulletType::TankBullet);
  EXPECT_EQ(pool->enemiesBullets[0]->type, BulletType::EnemyBullet);

  // Thirty idle frames must create nothing more, so the filling happens once and not on every
  // frame.
  const auto objects = engine().objectCount();
  Step(30);
  EXPECT_EQ(engine().objectCount(), objects);
}

// One body serves both rings through a pointer to the member function that hands out the next
// bullet. Nothing steps between shots, so the first bullet is still in flight when it is handed
// out again.
TEST_F(WeaponsTest, RingsHandOutInAFixedCycleWhetherOrNotABulletStillFlies) {
  WeaponsPool* pool = Pool();
  struct Ring {
    const char* name;
    Bullet* (WeaponsPool::*next)();
    int size;
  };
  for (const Ring& ring : {Ring{"tank", &WeaponsPool::NextTankBullet, 50},
                           Ring{"enemy", &WeaponsPool::NextEnemyBullet, 100}}) {
    SCOPED_TRACE(ring.name);
    std::vector<Bullet*> shots;
    // Runs one past the ring's size: 51 shots for the tank and 101 for the enemies.
    for (int i = 0; i <= ring.size; ++i) {
      Bullet* b = (pool->*ring.next)();
      ASSERT_NE(b, nullptr);
      EXPECT_TRUE(b->object().activeSelf());
      b->Fire(1);
      shots.push_back(b);
    }
    // The last shot is left out of the set, which shows that a full round has no repeats before
    // the reuse.
    EXPECT_EQ(std::set<Bullet*>(shots.begin(), shots.end() - 1).size(), static_cast<std::size_t>(ring.size));
    EXPECT_EQ(shots.back(), shots.front()) << "shot " << ring.size + 1 << " reuses the first bullet";
  }
}

// Unlike the bullet rings, the missiles are not taken back in flight: the eleventh request gives
// null, which callers must handle.
TEST_F(WeaponsTest, MissilesRunOutWhileAllFlyAndComeBackWhenOneRetires) {
  WeaponsPool* pool = Pool();
  std::vector<Missile*> flying;
  for (int i = 0; i < 10; ++i) {
    Missile* m = pool->NextEnemyMissile();
    ASSERT_NE(m, nullptr);
    // Five units apart and 50 up, so the missiles have clear paths.
    Launch(m, {static_cast<float>(i) * 5, 50, 0}, {static_cast<float>(i) * 5, 50, 10});
    flying.push_back(m);
  }
  EXPECT_FALSE(log_.Contains("Not enough missiles for every enemy"));
  EXPECT_EQ(pool->NextEnemyMissile(), nullptr);
  EXPECT_TRUE(log_.Contains("Not enough missiles for every enemy"));

  flying[3]->Deactivate();
  // The only free missile is the one just retired, wherever it stands in the list.
  EXPECT_EQ(pool->NextEnemyMissile(), flying[3]);
}

// Expected damage per arena: 10 for a bullet and 100 for a missile, each times the multiplier. A
// multiplier of 3 gives 30 and 300; without a backend the plain values hold.
struct DamageCase {
  const char* name;
  int multiplier;  // 0: no backend
  int enemyBullet;
  int missile;
};
// GoogleTest finds this overload by the parameter's type and prints the name instead of the raw
// bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class PoolDamageTest : public weaponstest::BattleWorld, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(PoolDamageTest, EnemyDamageFollowsTheArenaMultiplier) {
  const DamageCase& c = GetParam();
  // The session is made before Pool() starts the pool, so the multiplier is known when the
  // projectiles get their damage.
  if (c.multiplier > 0)
    SessionInArena(c.multiplier);
  else
    Session();
  WeaponsPool* pool = Pool();
  for (auto* b : pool->enemiesBullets) ASSERT_EQ(b->Damage, c.enemyBullet);
  for (auto* m : pool->enemiesMissiles) ASSERT_EQ(m->Damage, c.missile);
  // A new player's gun: floor(GetDamageAtLevel(0) x 10).
  for (auto* b : pool->tanksBullets) ASSERT_EQ(b->Damage, 100);
}

INSTANTIATE_TEST_SUITE_P(Arenas, PoolDamageTest,
                         ::testing::Values(DamageCase{"NoBackend", 0, 10, 100}, DamageCase{"Multiplier1", 1, 10, 100},
                                           DamageCase{"Multiplier3", 3, 30, 300}),
                         [](const auto& info) { return info.param.name; });

// The checks at 9.9 s and 10.1 s bracket the ten-second limit. Flying upwards keeps the bullet
// away from the ground, which would end the flight early.
TEST_F(WeaponsTest, ABulletThatHitsNothingRetiresAfterTenSecondsOfFlight) {
  Bullet* b = Pool()->NextTankBullet();
  Launch(b, {0, 20, 0}, {0, 40, 0});  // straight up into empty sky
  StepSeconds(9.9f);
  EXPECT_TRUE(b->used);
  EXPECT_TRUE(b->object().activeSelf());
  EXPECT_GT(b->object().position().y, 40.0f) << "the launch force moves it";
  StepSeconds(0.2f);
  EXPECT_FALSE(b->used);
  EXPECT_FALSE(b->object().activeSelf());
}

// One case per ring; the second flag says whether a hit from it is added to the session's gatling
// statistic.
struct HitCase {
  const char* name;
  bool tankRing;
  bool countsGatling;
};
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class BulletHitTest : public weaponstest::BattleWorld, public ::testing::WithParamInterface<HitCase> {};

TEST_P(BulletHitTest, AHitDamagesTheTargetAndOnlyTheTanksBulletsCountAsGatlingDamage) {
  const HitCase& c = GetParam();
  auto* game = Session();
  WeaponsPool* pool = Pool();
  weaponstest::Probe* probe = MakeProbe({0, 1, 15});
  // The rings hand out base pointers, while the visible bullet and the sparks belong to
  // MachineBullet.
  auto* b = static_cast<ironrace::MachineBullet*>(c.tankRing ? pool->NextTankBullet() : pool->NextEnemyBullet());
  // Replaces the pool's own damage so that both rings give the same result, 100 - 20 = 80.
  b->Damage = 20;
  Launch(b, {0, 1, 0}, {0, 1, 15});

  ASSERT_TRUE(StepUntil([&] { return probe->hits > 0; }, 2.0f));
  EXPECT_FLOAT_EQ(probe->Health, 80.0f);
  EXPECT_EQ(game->Result.GatlingDamage, c.countsGatling ? 20 : 0);
  EXPECT_FALSE(b->bullet->activeSelf()) << "hidden while it retires";
  EXPECT_TRUE(b->Sparks->isPlaying());

  // The hit only hides the bullet; parking follows about a second later, once the sparks have had
  // time to show.
  StepSeconds(1.05f);
  EXPECT_FALSE(b->object().activeSelf());
  EXPECT_FALSE(b->used);
  EXPECT_EQ(b->object().position(), kParkingPlace);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BulletHitTest,
                         ::testing::Values(HitCase{"TankBullet", true, true}, HitCase{"EnemyBullet", false, false}),
                         [](const auto& info) { return info.param.name; });

// A hit leaves a delayed parking pending, and the ring may hand the bullet out again before it is
// due. The new launch must cancel it, or the second shot would vanish in mid-flight.
TEST_F(WeaponsTest, ABulletRelaunchedWhileRetiringIsNotParkedByItsEarlierHit) {
  Session();
  MakeProbe({0, 1, 10});
  Bullet* b = Pool()->NextTankBullet();
  Launch(b, {0, 1, 0}, {0, 1, 10});
  ASSERT_TRUE(StepUntil([&] { return !static_cast<ironrace::MachineBullet*>(b)->bullet->activeSelf(); }, 1.0f));

  Launch(b, {50, 30, 0}, {50, 30, 100});  // the ring came round: a new shot into open sky
  // Longer than the second a hit takes to park the bullet, so a leftover from the first shot would
  // show.
  StepSeconds(1.5f);
  EXPECT_TRUE(b->used);
  EXPECT_TRUE(b->object().activeSelf());
  EXPECT_GT(b->object().position().z, 10.0f);
}

// Two missiles fly at once along parallel paths 30 units apart, one at a tank and one at a
// damageable box. Both explode, but only the tank loses health; the box's hit count must stay at
// 0.
TEST_F(WeaponsTest, AMissileKnocksAndHurtsATankButDamagesNothingElseItExplodesOn) {
  WeaponsPool* pool = Pool();
  auto* tankObj = engine().CreateObject("Tank");
  tankObj->tag = "Tank";
  tankObj->SetPosition({0, 0, 12});
  // Raising the centre by 1 makes the 2-high box stand on the ground, across the missile's path at
  // y = 1.
  tankObj->AddComponent<engine::BoxCollider>(Vec3(3, 2, 4))->center = Vec3(0, 1, 0);
  auto* tank = tankObj->AddComponent<ironrace::Tank>();
  weaponstest::Probe* wall = MakeProbe({30, 1, 12}, {2, 2, 2});
  // The tank starts in this step, so its health is read only afterwards.
  Step();
  const float tankHealth = tank->Health;

  Missile* atTank = pool->NextEnemyMissile();
  Launch(atTank, {0, 1, 0}, {0, 1, 12});
  Missile* atWall = pool->NextEnemyMissile();
  Launch(atWall, {30, 1, 0}, {30, 1, 12});
  ASSERT_TRUE(StepUntil([&] { return tank->Health < tankHealth; }, 3.0f));

  EXPECT_FLOAT_EQ(tank->Health, tankHealth - static_cast<float>(atTank->Damage));
  EXPECT_TRUE(tank->hitForce) << "the knock";
  ASSERT_TRUE(StepUntil([&] { return atWall->explosion->isPlaying(); }, 3.0f));
  EXPECT_EQ(wall->hits, 0);
  EXPECT_FLOAT_EQ(wall->Health, 100.0f);

  // A missile stays about three seconds after its impact, longer than a bullet's one, before it is
  // parked.
  StepSeconds(3.1f);
  for (Missile* m : {atTank, atWall}) {
    EXPECT_FALSE(m->used);
    EXPECT_FALSE(m->object().activeSelf());
    EXPECT_EQ(m->object().position(), kParkingPlace);
  }
}

// Collisions are raised by hand, so the result does not depend on where particles happen to fly.
// Two on the probe take it from 100 to 98. The one on the rock is delivered as well, but finds
// nothing damageable and must pass without effect.
TEST_F(WeaponsTest, NapalmFlamesDealOnePerParticleHitOnDamageables) {
  auto* flames = engine().CreateObject("Flames");
  auto* ps = flames->AddComponent<engine::ParticleSystem>();
  flames->AddComponent<ironrace::Napalm>();
  weaponstest::Probe* probe = MakeProbe({0, 1, 0});
  auto* rock = engine().CreateObject("Rock");
  ps->Play();
  Step();
  ASSERT_TRUE(ps->EmitCollision(probe->object()));
  ASSERT_TRUE(ps->EmitCollision(probe->object()));
  EXPECT_TRUE(ps->EmitCollision(*rock));
  EXPECT_FLOAT_EQ(probe->Health, 98.0f);
}

}  // namespace
