// The roadside enemies and their manager, in a real physics world with the player's tank.
#include <algorithm>

#include "effects/CubeParticles.h"
#include "effects/EffectManager.h"
#include "enemies/DestructableObject.h"
#include "enemies/DroneBuilding.h"
#include "enemies/DroneEnemy.h"
#include "enemies/EnemiesManager.h"
#include "enemies/EnemyBuilder.h"
#include "enemies/MachineGunEnemy.h"
#include "enemies/TowerEnemy.h"
#include "tanks/PlayerTank.h"
#include "weapons/weapons_fixture.h"

namespace {

using engine::Vec3;
using ironrace::EnemiesManager;
using ironrace::Enemy;
using ironrace::EnemyKind;
using ironrace::EnemyPlacement;
using State = ironrace::Enemy::State;

// Tests call MakeTank before Manager, because Manager passes on tank_ as it stands at that moment.
// Those that shoot also call Pool first, since the shot count reads the pool.
class EnemyWorld : public weaponstest::BattleWorld {
 public:
  // The player's tank standing at `position`, facing +z.
  ironrace::PlayerTank* MakeTank(Vec3 position = {0, 0, 0}) {
    auto* obj = engine().CreateObject("PlayerTank");
    obj->tag = "Tank";
    obj->layer = ironrace::layers::PlayerTank;
    obj->SetPosition(position);
    // The box is 1.6 high with its centre at 0.8, so it reaches from the object's position up to
    // 1.6. The position is therefore the ground under the tank.
    obj->AddComponent<engine::BoxCollider>(Vec3(2.5f, 1.6f, 3.6f))->center = Vec3(0, 0.8f, 0);
    tank_ = obj->AddComponent<ironrace::PlayerTank>();
    return tank_;
  }

  // The manager with the enemies placed under it, built as the battle scene does and started.
  EnemiesManager* Manager(const std::vector<EnemyPlacement>& placements, bool startDisabled = false,
                          const ironrace::EnemyTuning& tuning = {}) {
    auto* obj = engine().CreateObject("Enemies");
    // Kept inactive until the enemies, the tank and the flag are in place, so that the manager
    // starts with all of them. The step at the end runs its first frame, which tests must allow
    // for when they count frames.
    obj->SetActive(false);
    for (const auto& p : placements) ironrace::BuildEnemy(*obj, p, tuning);
    manager_ = obj->AddComponent<EnemiesManager>();
    manager_->Tank = tank_;
    manager_->StartDisabled = startDisabled;
    obj->SetActive(true);
    Step();
    return manager_;
  }

  // Looks the enemy up by its place among the manager's children, which follows the order of the
  // placements, and not by the enemies list. An index shifts once an earlier child is destroyed,
  // so tests fetch their pointers first. The result is null when the enemy is of another kind than
  // T.
  template <class T = Enemy>
  T* EnemyAt(std::size_t i) {
    return dynamic_cast<T*>(manager_->object().children().at(i)->GetComponent<Enemy>());
  }

  // Counts the pooled enemy bullets whose used flag is set at the moment of the call. Pool must
  // have run before, as pool_ is read without a check.
  int EnemyShotsSoFar() {
    return static_cast<int>(std::count_if(pool_->enemiesBullets.begin(), pool_->enemiesBullets.end(),
                                          [](auto* b) { return b->used; }));
  }

  ironrace::PlayerTank* tank_ = nullptr;
  EnemiesManager* manager_ = nullptr;
};

// A yaw of 0 faces +z, so a tank at positive z stands in front of the gun.
EnemyPlacement Gun(Vec3 at, float yaw = 0) { return {EnemyKind::MachineGun, at, yaw}; }

// --- manager ---

struct HealthCase {
  const char* name;
  int multiplier;  // 0: no backend
  // The health expected for each kind. Without a backend the three differ, 150, 250 and 300; with
  // multiplier 2 they all become 200, whatever the scene gave them.
  float gun, tower, building;
};
// GoogleTest finds this by argument lookup and prints the case's name in its messages; without it
// a failing case would show as raw bytes.
void PrintTo(const HealthCase& c, std::ostream* os) { *os << c.name; }

class EnemyHealthTest : public EnemyWorld, public ::testing::WithParamInterface<HealthCase> {};

TEST_P(EnemyHealthTest, PlacedEnemiesTakeTheirHealthFromTheArenaMultiplier) {
  const HealthCase& c = GetParam();
  // The session comes before Manager, since the enemies have settled their health by the time
  // Manager returns.
  if (c.multiplier > 0) SessionInArena(c.multiplier);
  MakeTank({0, 0, -100});
  std::vector<EnemyPlacement> placements{Gun({0, 0, 0}), {EnemyKind::Tower, {10, 0, 0}, 0}};
  std::vector<float> expected{c.gun, c.tower};
  placements.push_back({EnemyKind::DroneBuilding, {30, 0, 0}, 0});
  expected.push_back(c.building);
  Manager(placements);
  // Three placements give three entries: the drones that the building keeps in its pool are not
  // listed. The assertion also keeps the loop below within the list.
  ASSERT_EQ(manager_->enemies.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    Enemy* e = manager_->enemies[i];
    EXPECT_FLOAT_EQ(e->Health, expected[i]) << i;
    EXPECT_FLOAT_EQ(e->maxHealth, expected[i]) << i;
    EXPECT_EQ(e->opponentTank, tank_);
    // currentState is separate from the object's own activity. The tank is 100 units away, beyond
    // the 60 of the culling sweep, and the state still reads Active.
    EXPECT_EQ(e->currentState, State::Active);
  }
}

INSTANTIATE_TEST_SUITE_P(Arenas, EnemyHealthTest,
                         ::testing::Values(HealthCase{"NoBackendKeepsSceneHealth", 0, 150, 250, 300},
                                           HealthCase{"Multiplier2", 2, 200, 200, 200}),
                         [](const auto& info) { return info.param.name; });

TEST_F(EnemyWorld, CullingSweepsOneEnemyPerFrameAndLeavesOneAtExactlySixtyAlone) {
  MakeTank();
  struct Case {
    float distance;
    bool startsActive;
    bool activeAfter;
  };
  // The two guns at 60 start in opposite states, so finding both unchanged shows that neither
  // switching on nor switching off accepts equality. At 60.5 a gun must go off, and at 59.5 it
  // must come on.
  const Case cases[] = {{60.0f, true, true}, {60.0f, false, false}, {60.5f, true, false}, {59.5f, false, true}};
  std::vector<EnemyPlacement> placements;
  for (const Case& c : cases) placements.push_back(Gun({c.distance, 0, 0}));
  // Built by hand instead of through Manager: each gun's activity has to be set before the manager
  // starts, and Manager's own step would use up the first frame of the sweep.
  auto* obj = engine().CreateObject("Enemies");
  obj->SetActive(false);
  std::vector<engine::SceneObject*> guns;
  for (std::size_t i = 0; i < placements.size(); ++i) {
    guns.push_back(ironrace::BuildEnemy(*obj, placements[i]));
    guns.back()->SetActive(cases[i].startsActive);
  }
  manager_ = obj->AddComponent<EnemiesManager>();
  manager_->Tank = tank_;
  obj->SetActive(true);

  Step(1);  // the first frame examines only the first enemy
  EXPECT_TRUE(guns[0]->activeSelf());
  // The fourth gun is close enough to be switched on, but its turn has not come yet.
  EXPECT_FALSE(guns[3]->activeSelf());
  // One frame has passed and three more follow, so each of the four guns has been examined once.
  Step(3);
  for (std::size_t i = 0; i < guns.size(); ++i)
    EXPECT_EQ(guns[i]->activeSelf(), cases[i].activeAfter) << "at " << cases[i].distance;
}

TEST_F(EnemyWorld, DisablingAndEnablingRespectDeathRangeAndTheManagersOwnActivity) {
  MakeTank({0, 0, -200});
  Manager({Gun({0, 0, 0}), Gun({50, 0, 0}), Gun({49.9f, 0, 0})});
  Enemy* centre = EnemyAt(0);
  Enemy* at50 = EnemyAt(1);
  Enemy* inside = EnemyAt(2);

  // The range of 50 is measured from the point passed in, not from the tank, which stands 200
  // units away.
  manager_->DisableEnemies({0, 0, 0});
  EXPECT_EQ(centre->currentState, State::Inactive);
  EXPECT_EQ(at50->currentState, State::Active) << "exactly 50 units away is untouched";
  EXPECT_EQ(inside->currentState, State::Inactive);

  manager_->EnableEnemies();
  EXPECT_EQ(centre->currentState, State::Active);

  // Destruction waits for the end of the frame, so the dead gun can still be called inside this
  // block. After it the pointer dangles and must not be used.
  InFrame([&] {
    centre->TakeHit(1e6f);  // destroyed: Dead for good, gone at the end of the frame
    centre->Disable();
    centre->Activate();
    EXPECT_EQ(centre->currentState, State::Dead);
  });

  manager_->DisableAllEnemies();
  // With the manager's own object inactive, EnableEnemies must leave the enemies as they are. The
  // dead gun has left the list by now, so the loop sees the other two.
  manager_->object().SetActive(false);
  manager_->EnableEnemies();
  for (Enemy* e : manager_->enemies) EXPECT_EQ(e->currentState, State::Inactive);
}

TEST_F(EnemyWorld, AManagerThatStartsDisabledHoldsEveryEnemyInactive) {
  MakeTank({0, 0, -200});
  Manager({Gun({0, 0, 0}), Gun({10, 0, 0})}, /*startDisabled=*/true);
  // Further frames must not wake the enemies; that takes the explicit call to EnableEnemies.
  Step(2);
  for (Enemy* e : manager_->enemies) EXPECT_EQ(e->currentState, State::Inactive);
  manager_->EnableEnemies();
  for (Enemy* e : manager_->enemies) EXPECT_EQ(e->currentState, State::Active);
}

TEST_F(EnemyWorld, GetEnemiesListsThoseStrictlyWithinTheDistanceInListOrder) {
  MakeTank({0, 0, -200});
  Manager({Gun({20, 0, 0}), Gun({30, 0, 0}), Gun({-5, 0, 0})});
  std::vector<Vec3> near;
  // The distances are 20, 30 and 5. The gun at 30 is left out because it is not less than the
  // limit, and the one at 5 comes second although it is nearest, because the result is not sorted.
  manager_->GetEnemies({0, 0, 0}, 30.0f, near);
  ASSERT_EQ(near.size(), 2u);
  EXPECT_EQ(near[0], Vec3(20, 0, 0));
  EXPECT_EQ(near[1], Vec3(-5, 0, 0));
}

// --- guns ---

TEST_F(EnemyWorld, AGunInRangeAndInSightTurnsOntoTheTankAndShootsIt) {
  Session();
  Pool();
  MakeTank({0, 0, 20});
  Manager({Gun({0, 0, 0})});
  auto* gun = EnemyAt<ironrace::MachineGunEnemy>(0);
  const float health = tank_->Health;

  StepSeconds(2.0f);
  EXPECT_TRUE(gun->Lock);
  // A lower bound, so the test does not depend on the exact firing rhythm.
  EXPECT_GE(EnemyShotsSoFar(), 4);
  EXPECT_LT(tank_->Health, health) << "its bullets hit";
  // The upper body is what turns toward the target, so its direction is measured and not that of
  // the gun's root object.
  EXPECT_LT(engine::math::Angle(gun->UpperBody->forward(), Vec3(0, 0, 1)), 10.0f);
}

struct HoldCase {
  const char* name;
  Vec3 tankAt;
  // A plain function pointer, so the lambdas in the cases cannot capture anything and get the tank
  // and the world as arguments. It is null where the tank's place alone makes the case.
  void (*setUp)(ironrace::PlayerTank&, weaponstest::BattleWorld&);
};
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class GunHoldsFireTest : public EnemyWorld, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(GunHoldsFireTest, TheGunDoesNotShoot) {
  const HoldCase& c = GetParam();
  Session();
  Pool();
  MakeTank(c.tankAt);
  // Runs before the gun exists, so that the condition holds from its first frame; a shot fired
  // before it took effect would fail the test.
  if (c.setUp) c.setUp(*tank_, *this);
  Manager({Gun({0, 0, 0})});
  const float health = tank_->Health;
  // Longer than the 2 s in which a gun with a clear view gets off at least four shots, so silence
  // here is not just a late start.
  StepSeconds(3.0f);
  EXPECT_EQ(EnemyShotsSoFar(), 0);
  EXPECT_FLOAT_EQ(tank_->Health, health);
}

// The first case depends on the gun not having locked yet: a locked gun does follow a tank to the
// same place, as ALockedGunFollowsTheTankAllRound shows. The distance of 55 lies beyond the 48 at
// which GunRangeTest still expects hits.
INSTANTIATE_TEST_SUITE_P(
    Cases, GunHoldsFireTest,
    ::testing::Values(
        HoldCase{"TankBehindANeverLockedGun", {0, 0, -20}, nullptr},
        HoldCase{"TankBesideAtNinetyDegrees", {20, -1, 0}, nullptr},
        HoldCase{"TankOutOfRange", {0, 0, 55}, nullptr},
        HoldCase{"TankIgnoredWhileRespawning", {0, 0, 20},
                 [](ironrace::PlayerTank& t, weaponstest::BattleWorld&) { t.Ignore = true; }},
        HoldCase{"TankDestroyed", {0, 0, 20},
                 [](ironrace::PlayerTank& t, weaponstest::BattleWorld&) {
                   t.tankState = ironrace::TankState::Destroyed;
                 }},
        HoldCase{"WallInTheLineOfSight", {0, 0, 20},
                 [](ironrace::PlayerTank&, weaponstest::BattleWorld& w) {
                   // The cast holds because the test passes itself and its class derives from
                   // EnemyWorld. The wall stands halfway to the tank, and with its centre at 1 and
                   // a height of 4 it covers -1 to 3.
                   static_cast<EnemyWorld&>(w).MakeProbe({0, 1, 10}, {4, 4, 1});
                 }}),
    [](const auto& info) { return info.param.name; });

TEST_F(EnemyWorld, AGunResumesWhenTheRespawnedTankIsNoLongerIgnored) {
  Session();
  Pool();
  MakeTank({0, 0, 20});
  tank_->Ignore = true;
  Manager({Gun({0, 0, 0})});
  StepSeconds(2.0f);
  // Stops the test if the gun has fired already, so that shots found later can be put down to the
  // flag being cleared.
  ASSERT_EQ(EnemyShotsSoFar(), 0);
  tank_->Ignore = false;
  StepSeconds(2.0f);
  EXPECT_GT(EnemyShotsSoFar(), 0);
}

TEST_F(EnemyWorld, ALockedGunFollowsTheTankAllRound) {
  Session();
  Pool();
  MakeTank({0, 0, 20});
  Manager({Gun({0, 0, 0})});
  auto* gun = EnemyAt<ironrace::MachineGunEnemy>(0);
  // The lock must come before the move. A gun that has not locked holds its fire at a tank behind
  // it, and the rest of the test would then wait for nothing.
  ASSERT_TRUE(StepUntil([&] { return gun->Lock; }, 1.0f));
  tank_->object().SetPosition({0, 0, -20});
  StepSeconds(1.0f);  // bullets of the first aim are still out
  // The pool's index is compared instead of the count of used bullets, since that count would
  // still include those fired at the first position.
  const int before = pool_->enemyBulletIndex;
  StepSeconds(5.0f);
  EXPECT_NE(pool_->enemyBulletIndex, before);
  EXPECT_LT(engine::math::Angle(gun->UpperBody->forward(), Vec3(0, 0, -1)), 10.0f);
}

TEST_F(EnemyWorld, ADecoyDrawsTheFireUntilTheGunLosesSightOfIt) {
  Session();
  Pool();
  MakeTank({0, 0, 25});
  weaponstest::Probe* decoy = MakeProbe({8, 1, 20}, {2, 2, 2}, "Decoy");
  Manager({Gun({0, 0, 0})});
  auto* gun = EnemyAt<ironrace::MachineGunEnemy>(0);
  // Attack takes a scene object, so a decoy can be a target as well as the tank. The tank stands
  // straight ahead at 25, where it would be hit if the decoy did not draw the fire.
  gun->Attack(&decoy->object());
  const float tankHealth = tank_->Health;
  StepSeconds(2.0f);
  EXPECT_GT(decoy->hits, 0);
  EXPECT_FLOAT_EQ(tank_->Health, tankHealth);

  // The line from the gun to the decoy at (8, 1, 20) passes x = 8 * 7.5 / 20 = 3 at z = 7.5, which
  // is the middle of this wall.
  MakeProbe({3, 1, 7.5f}, {5, 4, 1});  // a wall between the gun and the decoy
  StepSeconds(0.5f);
  EXPECT_FALSE(gun->TargetAttack);
}

TEST_F(EnemyWorld, ATowerWithMoreHeadsThanFreeMissilesFiresOnlyThoseThatAreFree) {
  Session();
  ironrace::WeaponsPool* pool = Pool();
  MakeTank({0, 0, -200});
  ironrace::EnemyTuning tuning;
  tuning.TowerHeads = 3;
  Manager({{EnemyKind::Tower, {0, 0, 0}, 0}}, false, tuning);
  // Takes eight missiles out of the pool. They fly at a height of 500 and more, far from anything
  // they could hit, so they are still in use when the tower fires.
  for (int i = 0; i < 8; ++i) Launch(pool->NextEnemyMissile(), {0, 500, 0}, {0, 600, 0});

  // Fired by a direct call, as the tank is 200 units away and out of its reach. Two missiles are
  // free for three heads: 8 + 2 = 10 end up in use, and the head left without one is reported in
  // the log.
  EnemyAt<ironrace::TowerEnemy>(0)->NewBullet();
  int used = 0;
  for (auto* m : pool->enemiesMissiles) used += m->used ? 1 : 0;
  EXPECT_EQ(used, 10);
  EXPECT_TRUE(log_.Contains("Not enough missiles for every enemy"));
}

// --- deaths ---

struct DeathCase {
  const char* name;
  EnemyKind kind;
  // The expected counts: a machine gun adds to the cannons and a tower to the heavy cannons, and
  // the other count must stay at 0.
  int cannons, heavy;
};
void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.name; }

class GunDeathTest : public EnemyWorld, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(GunDeathTest, ADestroyedGunCountsOnceLeavesTheListAndTheScene) {
  const DeathCase& c = GetParam();
  auto* game = Session();
  MakeTank({0, 0, -200});
  // The second gun is there to show that a death removes the dead gun and nothing else from the
  // list.
  Manager({{c.kind, {0, 0, 0}, 0}, Gun({10, 0, 0})});
  Enemy* gun = EnemyAt(0);
  engine::Ref<engine::SceneObject> obj(&gun->object());

  InFrame([&] {
    gun->TakeHit(1e6f);
    gun->TakeHit(1e6f);  // health stays at or below 0: every further hit calls Die again
    gun->Die();
    // Checked within the frame: the count and the list change at once, while the object itself
    // remains until the frame ends.
    EXPECT_EQ(game->Result.CannonsDestroyed, c.cannons);
    EXPECT_EQ(game->Result.HeavyCannonDestroyed, c.heavy);
    EXPECT_EQ(std::count(manager_->enemies.begin(), manager_->enemies.end(), gun), 0);
    EXPECT_EQ(manager_->enemies.size(), 1u);
  });
  EXPECT_FALSE(obj);
}

INSTANTIATE_TEST_SUITE_P(Kinds, GunDeathTest,
                         ::testing::Values(DeathCase{"MachineGun", EnemyKind::MachineGun, 1, 0},
                                           DeathCase{"Tower", EnemyKind::Tower, 0, 1}),
                         [](const auto& info) { return info.param.name; });

TEST_F(EnemyWorld, SceneryBreaksOnceIntoACubeBurstWhenItsHealthRunsOut) {
  auto* fxObj = engine().CreateObject("Effects");
  auto* cubesObj = engine().CreateObject("Cubes", fxObj);
  // A stock of 20 inactive cubes for the burst to draw on. They start inactive so that the cubes
  // active at the end are those the burst has used.
  for (int i = 0; i < 20; ++i) {
    auto* c = engine().CreateObject("Cube", cubesObj);
    c->layer = ironrace::layers::Effects;
    c->AddComponent<engine::BoxCollider>(Vec3(0.3f));
    c->AddComponent<engine::RigidBody>();
    c->SetActive(false);
  }
  auto* cubes = cubesObj->AddComponent<ironrace::CubeParticles>();
  fxObj->AddComponent<ironrace::EffectManager>()->cube = cubes;
  auto* crateObj = engine().CreateObject("Crate");
  auto* crate = ironrace::BuildScenery(*crateObj);
  engine::Ref<engine::SceneObject> crateRef(crateObj);
  // Read now, because the crate is gone by the time the burst is counted.
  const int pieces = crate->EffectParams.Numbers;
  ASSERT_GT(pieces, 0);
  Step();

  InFrame([&] {
    // Two hits of 40 use up the crate's health. The third comes in the same frame, before the
    // object is removed, and must not set off a second burst.
    crate->TakeHit(40);
    EXPECT_TRUE(crateRef);
    crate->TakeHit(40);
    crate->TakeHit(40);  // at or below 0: every further hit calls Die again
  });
  EXPECT_FALSE(crateRef);
  const auto burst = std::count_if(cubes->cubes.begin(), cubes->cubes.end(),
                                   [](auto* c) { return c->activeSelf(); });
  EXPECT_EQ(burst, pieces);
}

struct SensorCase {
  const char* name;
  const char* intruder;  // tag of what stands in the sensor; the tank itself when "Tank"
  bool releases;
};
void PrintTo(const SensorCase& c, std::ostream* os) { *os << c.name; }

class BuildingSensorTest : public EnemyWorld, public ::testing::WithParamInterface<SensorCase> {};

TEST_P(BuildingSensorTest, ATankOrDecoyInTheSensorCountsTheBuildingDownToADrone) {
  const SensorCase& c = GetParam();
  // Wrapped in a string to compare the text; comparing the two pointers would compare addresses.
  const bool tankInside = std::string(c.intruder) == "Tank";
  MakeTank(tankInside ? Vec3(0, 0, 15) : Vec3(0, 0, -55));  // near enough to keep the building active
  if (!tankInside) MakeProbe({0, 1, 15}, {2, 2, 2}, c.intruder);
  Manager({{EnemyKind::DroneBuilding, {0, 0, 0}, 0}});
  auto* building = EnemyAt<ironrace::DroneBuilding>(0);
  ASSERT_NE(building, nullptr);

  StepSeconds(2.5f);  // less than the building's 3 s of presence
  EXPECT_EQ(building->dronesReleased, 0);
  // 4.5 s in all, past the 3 s of presence, by when exactly one drone is expected.
  StepSeconds(2.0f);
  EXPECT_EQ(building->dronesReleased, c.releases ? 1 : 0);
  EXPECT_EQ(manager_->enemies.size(), c.releases ? 2u : 1u) << "a released drone joins the manager";
}

INSTANTIATE_TEST_SUITE_P(Intruders, BuildingSensorTest,
                         ::testing::Values(SensorCase{"Tank", "Tank", true}, SensorCase{"Decoy", "Decoy", true},
                                           SensorCase{"Other", "Untagged", false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(EnemyWorld, ABuildingFliesItsPooledDronesAgainInsteadOfBuildingNewOnes) {
  MakeTank({0, 0, 15});
  tank_->Health = tank_->MaxHealth = 1000;  // it takes every drone and keeps driving
  Manager({{EnemyKind::DroneBuilding, {0, 0, 0}, 0}});
  auto* building = EnemyAt<ironrace::DroneBuilding>(0);
  ASSERT_NE(building, nullptr);
  Step();
  ASSERT_EQ(building->pool.size(), 2u);
  for (auto* d : building->pool) EXPECT_TRUE(d->parked()) << "ready in the building, out of sight";
  // Taken once the pool is filled, so that the same number at the end shows the releases have
  // reused objects.
  const std::size_t objects = engine().objectCount();
  const float health = tank_->Health;

  // Three releases: the third flies a drone that has died once already.
  for (int release = 1; release <= 3; ++release) {
    ASSERT_TRUE(StepUntil([&] { return building->dronesReleased == release; }, 8.0f)) << release;
    // A parked drone is waiting in the building, so the one that is not parked is the one just
    // released.
    auto out = std::find_if(building->pool.begin(), building->pool.end(), [](auto* d) { return !d->parked(); });
    ASSERT_NE(out, building->pool.end()) << "release " << release << " flies a pooled drone";
    ironrace::DroneEnemy* drone = *out;
    // A drone that has died must come back with full health and Active, although for other enemies
    // Dead is final. Without that reset the third release would fail here.
    EXPECT_FLOAT_EQ(drone->Health, drone->maxHealth);
    EXPECT_EQ(drone->currentState, State::Active);
    EXPECT_EQ(manager_->enemies.size(), 2u) << "the flying drone joins the manager";
    ASSERT_TRUE(StepUntil([&] { return drone->parked(); }, 4.0f)) << "it hits the tank and parks again";
    EXPECT_EQ(manager_->enemies.size(), 1u);
  }
  // Three drones at 100 each make 300; a drone that hit twice or missed would change the sum.
  EXPECT_FLOAT_EQ(tank_->Health, health - 300.0f) << "each drone hit once";
  EXPECT_EQ(engine().objectCount(), objects) << "nothing built or destroyed mid-battle";
}

// --- drones ---

class DroneTest : public EnemyWorld {
 protected:
  // Puts a drone into the scene without a building: it gets its target and is added to the manager
  // by hand, so Manager must have been called. The step lets it start, but it stays put until a
  // test calls Attack.
  ironrace::DroneEnemy* Release(Vec3 at, float yaw = 0) {
    engine::SceneObject* obj =
        engine().Instantiate(ironrace::MakeDroneTemplate(), at, engine::math::Euler(0, yaw, 0));
    auto* drone = obj->GetComponent<ironrace::DroneEnemy>();
    drone->opponentTank = tank_;
    manager_->AddEnemy(drone);
    Step();
    return drone;
  }
};

TEST_F(DroneTest, ADroneCannotBeHurtBeforeItMovesAndCountsOnceWhenShotDown) {
  auto* game = Session();
  MakeTank({0, 0, 40});
  Manager({});
  ironrace::DroneEnemy* drone = Release({0, 0, 0});
  // Far more than its health of 50, and still nothing is lost, because the drone has not started
  // to move.
  drone->TakeHit(1000);
  EXPECT_FLOAT_EQ(drone->Health, 50);
  EXPECT_FALSE(drone->startedMoving);

  drone->Attack(tank_);
  Step();
  ASSERT_TRUE(drone->startedMoving);
  drone->TakeHit(30);
  EXPECT_FLOAT_EQ(drone->Health, 20);
  // The health goes from 20 to -10 with the first hit. The second finds it at or below zero, and
  // the kill must still be counted once.
  InFrame([&] {
    drone->TakeHit(30);
    drone->TakeHit(30);  // a second bullet of the same frame
  });
  EXPECT_EQ(game->Result.DronesDestroyed, 1);
  EXPECT_TRUE(manager_->enemies.empty());
}

TEST_F(DroneTest, ADroneTurnsFirstThenFliesIntoTheTankAndExplodesWithoutCounting) {
  auto* game = Session();
  // The tank stands 45 degrees off the drone's heading, so there is something to turn through
  // before it flies.
  MakeTank({20, 0, 20});
  Manager({});
  ironrace::DroneEnemy* drone = Release({0, 0, 0});
  engine::Ref<engine::SceneObject> obj(&drone->object());
  drone->Attack(tank_);
  const float health = tank_->Health;

  StepSeconds(0.9f);
  EXPECT_EQ(drone->object().position(), Vec3(0, 0, 0)) << "it only turns during the first second";
  // This drone belongs to no pool, so the crash destroys it, where one from a building would park.
  ASSERT_TRUE(StepUntil([&] { return !obj; }, 2.0f));
  EXPECT_FLOAT_EQ(tank_->Health, health - 100.0f);
  EXPECT_TRUE(tank_->hitForce);
  // Flying into the tank is not a kill by the player, so the result stays at 0.
  EXPECT_EQ(game->Result.DronesDestroyed, 0);
  EXPECT_TRUE(manager_->enemies.empty());
}

}  // namespace

namespace {

// The guns' shots must land on a tank anywhere in their range: bullets fly low over the ground at the
// tank's foot, missiles arc and drop.
struct RangeCase {
  const char* name;
  EnemyKind kind;
  float distance;
};
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class GunRangeTest : public EnemyWorld, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(GunRangeTest, ShotsReachAStandingTankAnywhereInRange) {
  const RangeCase& c = GetParam();
  Session();
  Pool();
  MakeTank({0, 0, c.distance});
  Manager({{c.kind, {0, 0, 0}, 0}});
  const float health = tank_->Health;
  // One hit within 6 s is enough; how many shots land is left open.
  StepSeconds(6.0f);
  EXPECT_LT(tank_->Health, health);
}

// The tank stands straight ahead, so the distance is all that varies. Both kinds are tried close
// by at 8 and near their far end, 48 for the machine gun and 45 for the tower.
INSTANTIATE_TEST_SUITE_P(Distances, GunRangeTest,
                         ::testing::Values(RangeCase{"MachineGunNear", EnemyKind::MachineGun, 8},
                                           RangeCase{"MachineGunMid", EnemyKind::MachineGun, 30},
                                           RangeCase{"MachineGunFar", EnemyKind::MachineGun, 48},
                                           RangeCase{"TowerNear", EnemyKind::Tower, 8},
                                           RangeCase{"TowerMid", EnemyKind::Tower, 25},
                                           RangeCase{"TowerFar", EnemyKind::Tower, 45}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
