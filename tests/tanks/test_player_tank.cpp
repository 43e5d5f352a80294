// The player's tank: incoming damage (multiplier, smoke, armour), destruction and respawn, the charged
// shot, energy, the speed button, the turret's snap, and the machine gun.
#include "tank_fixture.h"

#include <cmath>

#include "enemies/EnemiesManager.h"
#include "enemies/Enemy.h"
#include "platform/render/particles.h"
#include "platform/render/renderer.h"
#include "tanks/TrajectoryArc.h"
#include "weapons/ProjectileBuilder.h"
#include "weapons/WeaponsPool.h"

namespace tanktest {
namespace {

using ironrace::PlayerTank;
using ironrace::TankState;

class PlayerTankTest : public TankScene {
 protected:
  // A started player tank with 1000 health on a long straight route.
  PlayerTank* Tank() {
    // Only the first call in a test adds the road; tanks built by later calls share it.
    if (routes->AllRoutes.empty()) AddRoute({{0, 0, 500}, {0, 0, 1000}});
    auto* t = AddTank<PlayerTank>();
    // The step lets the tank start before its health is set, so the start cannot replace the 1000.
    Step();
    t->Health = t->MaxHealth = 1000;
    return t;
  }
  static bool ModelShown(const PlayerTank& t) {
    // One hidden part is enough for false, and so is an empty list: a model without parts does not
    // count as shown.
    for (auto* r : t.AllMaterials)
      if (!r->enabled()) return false;
    return !t.AllMaterials.empty();
  }
};

TEST_F(PlayerTankTest, IncomingDamageByFactorSmokeAndArmour) {
  struct Case {
    const char* what;
    float speedFactor;
    float damageFactor;
    float armor;
    float hit;
    float healthLost;
    float armorLeft;
    float multiplierAfter;
  } cases[] = {
      {"driving: the first hit at 1x, the multiplier climbs", 1, 1, 0, 100, 100, 0, 1.05f},
      {"slowed by its own attack: exactly the base damage", 0.6f, 1, 0, 100, 100, 0, 1},
      {"inside smoke", 0.6f, 0.5f, 0, 100, 50, 0, 1},
      {"smoke of 100 or more takes everything", 0.6f, -0.2f, 0, 100, 0, 0, 1},
      {"armour takes a hit however large", 0.6f, 1, 50, 500, 0, -450, 1},
      {"armour partly used", 0.6f, 1, 300, 100, 0, 200, 1},
  };
  // Each row gets a fresh tank, so the multiplier starts at 1. In smoke 100 x 0.5 costs 50 health,
  // and a negative factor costs nothing rather than healing. Armour of 50 hit by 500 goes to -450
  // and the excess never reaches the health.
  for (const auto& c : cases) {
    auto* t = Tank();
    t->speedFactor = c.speedFactor;
    t->DamageFactor = c.damageFactor;
    if (c.armor > 0) t->GotArmor(c.armor);
    t->TakeHit(c.hit);
    EXPECT_FLOAT_EQ(1000 - t->Health, c.healthLost) << c.what;
    EXPECT_FLOAT_EQ(t->armor, c.armorLeft) << c.what;
    EXPECT_FLOAT_EQ(t->multiplier, c.multiplierAfter) << c.what;
    if (c.armor > 0) {
      const bool left = c.armorLeft > 0;
      EXPECT_EQ(t->Shield->object().activeSelf(), left) << c.what;
      // While armour is left, the shield's alpha is its share of the maximum; once it is used up,
      // alpha is back at 1 for the next pick-up.
      EXPECT_FLOAT_EQ(t->Shield->startColor.a, left ? c.armorLeft / t->ArmorMax : 1) << c.what;
    }
  }
}

TEST_F(PlayerTankTest, MultiplierCapsAtTwoHoldsHalfASecondThenFallsBackToOne) {
  auto* t = Tank();
  // Each hit on a driving tank adds 0.05, so 20 hits reach 2 and the other ten prove the cap.
  for (int i = 0; i < 30; ++i) t->TakeHit(1);
  EXPECT_FLOAT_EQ(t->multiplier, 2);
  const float before = t->Health;
  t->TakeHit(10);
  EXPECT_FLOAT_EQ(before - t->Health, 20) << "a driving tank takes up to twice the damage";
  Run(0.45f);
  EXPECT_FLOAT_EQ(t->multiplier, 2);
  // 1.5 s after the last hit the multiplier has fallen for one second, from 2 to 1.6. Another two
  // seconds at that rate would give 0.8, so the last check also proves the floor of 1.
  Run(1.05f);  // 0.5 s hold, then about a second of falling
  EXPECT_NEAR(t->multiplier, 1.6f, 0.03f);
  Run(2);
  EXPECT_EQ(t->multiplier, 1);
}

TEST_F(PlayerTankTest, DestructionAndRespawnTimings) {
  auto* t = Tank();
  t->Energy = 80;
  // Driving for a second takes the tank away from its start point, so a respawn there could not
  // pass for one on the spot.
  Run(1);
  t->TakeHit(5000);
  EXPECT_EQ(t->tankState, TankState::Destroyed);
  EXPECT_TRUE(t->IsStopped());
  EXPECT_EQ(t->Energy, 0);
  EXPECT_FALSE(ModelShown(*t));
  const Vec3 where = t->object().position();
  t->TakeHit(100);  // ignored, and no second destruction
  // The runs of 2.9 s and 0.2 s bracket the wait of 3 s before the respawn begins.
  Run(2.9f);
  EXPECT_EQ(t->tankState, TankState::Destroyed);
  EXPECT_EQ(t->Energy, 0) << "no refill while destroyed";
  Run(0.2f);
  EXPECT_EQ(t->tankState, TankState::Respawning);
  EXPECT_TRUE(ModelShown(*t));
  // Now about 4.1 s after the destruction: the respawn phase has lasted a second and the tank
  // drives again with half of its 1000 health.
  Run(1.0f);
  EXPECT_EQ(t->tankState, TankState::Moving);
  EXPECT_FLOAT_EQ(t->Health, 500);
  EXPECT_TRUE(t->Ignore);
  EXPECT_FALSE(t->IsStopped());
  EXPECT_NEAR(engine::math::Distance(where, t->object().position()), 0, 1.0f) << "respawned on the spot";
  // Ignore outlasts the respawn by about 3 s: it still holds at 6.9 s after the destruction and is
  // gone at 7.1 s.
  Run(2.8f);
  EXPECT_TRUE(t->Ignore);
  Run(0.2f);
  EXPECT_FALSE(t->Ignore);
}

TEST_F(PlayerTankTest, DestroyedWhileChargingFiresNothing) {
  auto* t = Tank();
  t->StartChargedAttack();
  Run(1);
  // The charge must already be enough for a shot, or the missing shot would prove nothing about
  // the destruction.
  ASSERT_GT(t->ChargeScale(), 1.5f);
  t->TakeHit(5000);
  EXPECT_FALSE(t->IsChargedAttack);
  EXPECT_EQ(t->chargedShotsFired, 0);
}

TEST_F(PlayerTankTest, ChargedShotFiresOnlyAboveAChargeOfOne) {
  struct Case {
    float held;
    int fired;
    float charge;
  } cases[] = {{0.45f, 0, 0.9f}, {0.6f, 1, 1.2f}, {3, 1, 4}};
  // The charge grows by 2 a second up to 4: 0.45 s gives 0.9 and no shot, 0.6 s gives 1.2 and a
  // shot, and 3 s would give 6 but stops at 4. A new tank per row starts the shot count at 0.
  for (const auto& c : cases) {
    auto* t = Tank();
    t->StartChargedAttack();
    Run(c.held);
    EXPECT_NEAR(t->ChargeScale(), c.charge, 0.05f) << c.held << " s";
    EXPECT_TRUE(t->lineRenderer->enabled());
    t->ChargedAttack();
    EXPECT_EQ(t->chargedShotsFired, c.fired) << c.held << " s";
    EXPECT_FALSE(t->lineRenderer->enabled());
    EXPECT_FALSE(t->Charge->activeSelf());
    t->ChargedAttack();  // a release without a charge does nothing
    EXPECT_EQ(t->chargedShotsFired, c.fired);
  }
}

TEST_F(PlayerTankTest, AimingLineGrowsWithTheCharge) {
  auto* t = Tank();
  t->StartChargedAttack();
  Run(1);
  // The charge is read back rather than taken as exactly 2, so the expected length, about 23.7
  // units at charge 2, follows the steps that really ran.
  const float charge = t->ChargeScale();
  const auto& pts = t->arc->points();
  EXPECT_LT(engine::math::Distance(pts[0], t->head->position()), 0.5f);
  // Nothing in the way: head + forward x charge x 75 x 0.25 x 0.6324555.
  EXPECT_NEAR(engine::math::Distance(pts[0], pts[1]), charge * 75 * 0.25f * 0.6324555f, 0.6f);
  // Charge 2 is half of the highest charge of 4, so green has dropped from 1 in white to about 0.5
  // on its way to 0 in red.
  EXPECT_GT(t->arc->color().g, 0.4f);
  EXPECT_LT(t->arc->color().g, 0.6f) << "halfway from white to red at charge 2";
}

TEST_F(PlayerTankTest, EnergyRefillsSpendsAndCaps) {
  auto* t = Tank();
  t->MaxEnergy = 100;
  t->EnergyFillSpeed = 10;
  // Two seconds at 10 a second fill an empty store to 20.
  Run(2);
  EXPECT_NEAR(t->Energy, 20, 0.5f);
  const float e = t->Energy;
  // A request above the store is refused as a whole: nothing is spent, not even the part that is
  // there.
  EXPECT_FALSE(t->UseEnergy(50));
  EXPECT_EQ(t->Energy, e);
  EXPECT_TRUE(t->UseEnergy(15));
  EXPECT_NEAR(t->Energy, e - 15, 1e-4f);
  t->GotEnergy(500);
  EXPECT_EQ(t->Energy, 100);

  lm->IsTutorial = true;  // the tutorial refills by itself when it wants to
  t->Energy = 0;
  // A second of normal steps adds nothing in the tutorial, while the direct UpdateEnergy call
  // below still does.
  Run(1);
  EXPECT_EQ(t->Energy, 0);
  t->UpdateEnergy();
  EXPECT_GT(t->Energy, 0);
}

TEST_F(PlayerTankTest, SpeedButtonIsLockedByPowerUpsAndWhileRespawning) {
  auto* t = Tank();
  EXPECT_TRUE(t->SpeedUp());
  EXPECT_EQ(t->speedFactor, 2);
  EXPECT_TRUE(t->SpeedDown());
  EXPECT_EQ(t->speedFactor, 1);
  // While the timed speed of 0.2 runs, the button is refused and leaves the factor alone.
  t->ControlSpeed(0.2f, 2);
  EXPECT_FALSE(t->SpeedUp());
  EXPECT_EQ(t->speedFactor, 0.2f);
  // Outlasts the 2 s of controlled speed, so the refusals below come from the respawn alone.
  Run(2.1f);
  t->TakeHit(5000);
  // 3.5 s falls between the respawn's start at about 3 s and its end at about 4 s.
  Run(3.5f);
  ASSERT_EQ(t->tankState, TankState::Respawning);
  EXPECT_FALSE(t->SpeedUp());
  EXPECT_FALSE(t->SpeedDown());
}

TEST_F(PlayerTankTest, AttackingSlowsTheTankUntilBothButtonsAreUp) {
  auto* t = Tank();
  t->Attack(true);
  Step();
  EXPECT_FLOAT_EQ(t->speedFactor, 0.6f);
  t->StartChargedAttack();
  // The gun is released while the charge is still held, so the slow-down must stay; it ends only
  // after ChargedAttack lets go of the second button.
  t->Attack(false);
  Step();
  EXPECT_FLOAT_EQ(t->speedFactor, 0.6f);
  t->ChargedAttack();
  Step();
  EXPECT_EQ(t->speedFactor, 1);
}

TEST_F(PlayerTankTest, SuperAttackHalvesTheGunDelayForItsTime) {
  auto* t = Tank();
  t->StartSuperAttack(2);
  EXPECT_FLOAT_EQ(t->machineGunDelay, 0.05f);
  // The boost was started for 2 s, so after 2.1 s the delay must be back from 0.05 to 0.1.
  Run(2.1f);
  EXPECT_FLOAT_EQ(t->machineGunDelay, 0.1f);
}

TEST_F(PlayerTankTest, WheelsSpinAboutTheirAxlesAcrossTheTank) {
  auto* t = Tank();
  ASSERT_EQ(t->Tires.size(), 4u);
  std::vector<engine::Quat> before;
  for (auto* tire : t->Tires) before.push_back(tire->localRotation());
  Run(0.3f);
  const Vec3 across = engine::math::Rotate(t->object().rotation(), engine::math::kRight);
  for (std::size_t i = 0; i < t->Tires.size(); ++i) {
    auto* wheel = t->Tires[i]->GetComponentInChildren<engine::MeshRenderer>();
    ASSERT_NE(wheel, nullptr);
    // A cylinder's axis is its own y: the axle must still run across the tank, not tumble forward.
    const Vec3 axle = engine::math::Rotate(wheel->object().rotation(), engine::math::kUp);
    // The absolute value accepts an axle pointing left or right, as wheels on opposite sides may
    // be mirrored.
    EXPECT_NEAR(std::fabs(engine::math::Dot(axle, across)), 1, 1e-3f) << "wheel " << i;
    // A dot product more than 0.001 away from 1 means a turn of over about 2.5 degrees. Whole
    // revolutions would read as no turn, so the run time and wheel speed must not add up to one.
    EXPECT_GT(std::fabs(engine::math::Dot(engine::math::Rotate(before[i], engine::math::kUp),
                                          engine::math::Rotate(t->Tires[i]->localRotation(), engine::math::kUp)) -
                        1),
              1e-3f)
        << "wheel " << i << " turned";
  }
}

TEST_F(PlayerTankTest, HitFlashAndRespawnLeaveEveryPartItsOwnColour) {
  auto* t = Tank();
  std::vector<engine::Color> own;
  for (auto* r : t->AllMaterials) own.push_back(r->material().color);
  ASSERT_GT(own.size(), 2u);
  // If the first and last part had the same colour, code that painted the whole model in one
  // colour could still pass.
  ASSERT_NE(own.front(), own.back()) << "a model of several colours shows the fault";
  auto expectOwnColours = [&](const char* when) {
    for (std::size_t i = 0; i < own.size(); ++i)
      EXPECT_EQ(t->AllMaterials[i]->material().color, own[i]) << when << ", part " << i;
  };
  t->TakeHit(10);
  Step();
  EXPECT_NE(t->AllMaterials.back()->material().color, own.back()) << "flashing";
  Run(0.3f);
  expectOwnColours("after a flash");
  t->TakeHit(5000);
  ASSERT_EQ(t->tankState, TankState::Destroyed);
  // Covers the wait, the respawn and the time of Ignore after it, about 7 s together, so any
  // colour change on the way must be undone.
  Run(7.2f);
  expectOwnColours("after the respawn");
}

TEST_F(PlayerTankTest, HealingIsCappedAtTheMaximum) {
  auto* t = Tank();
  // The first hit lands at multiplier 1, so it costs exactly 300: 700 + 200 = 900, and the next
  // 500 stops at 1000.
  t->TakeHit(300);
  t->Heal(200);
  EXPECT_FLOAT_EQ(t->Health, 900);
  t->Heal(500);
  EXPECT_FLOAT_EQ(t->Health, 1000);
}

// --- turret aim and snap ---

class TurretTest : public PlayerTankTest {
 protected:
  void SetUp() override {
    auto* holder = engine().CreateObject("Enemies");
    // The holder stays inactive until both tagged enemies and the manager exist, so they all
    // become active together.
    holder->SetActive(false);
    for (int i = 0; i < 2; ++i) {
      auto* e = engine().CreateObject("Enemy" + std::to_string(i), holder);
      e->tag = "Enemy";
      enemies[i] = e->AddComponent<ironrace::Enemy>();
    }
    auto* manager = holder->AddComponent<ironrace::EnemiesManager>();
    holder->SetActive(true);
    tank = Tank();
    manager->Tank = tank;
    // A tank standing still keeps the distances set by Place valid. With ShootAngel at 0, the
    // stick's yaw is also the world yaw.
    tank->MoveSpeed = 0;
    tank->ShootAngel = 0;
  }
  void Place(int i, float yaw, float distance) {
    // Yaw runs from +z toward +x, so 90 puts the enemy on the +x side. The distance is measured
    // from the turret, not from the tank's root.
    const float a = yaw * engine::math::kDeg2Rad;
    enemies[i]->object().SetPosition(tank->UpperBody->position() + Vec3(std::sin(a), 0, std::cos(a)) * distance);
  }
  float AimFor(float stickYaw) {
    const float a = stickYaw * engine::math::kDeg2Rad;
    // The stick is held for 90 steps so that the turret has time to finish turning before its yaw
    // is read.
    for (int i = 0; i < 90; ++i) {
      tank->ApplyMachineGun({std::sin(a), std::cos(a)});
      Step();
    }
    // Wrapping turns a reading of 357 into -3, so it can be compared with the signed angles in the
    // table.
    return engine::math::WrapAngle(tank->UpperBody->eulerAngles().y);
  }
  ironrace::Enemy* enemies[2]{};
  PlayerTank* tank = nullptr;
};

TEST_F(TurretTest, SnapsOntoTheNearestEnemyWithinItsAngle) {
  struct Case {
    const char* what;
    float yaw0, dist0, yaw1, dist1;
    float stick;
    float expected;
  } cases[] = {
      {"an enemy 5 degrees off", 5, 20, 90, 45, 0, 5},
      {"an enemy 15 degrees off is not caught", 15, 20, 90, 45, 0, 0},
      {"an enemy beyond 30 units is not caught", 5, 35, 90, 45, 0, 0},
      {"the nearer of two wins", 5, 25, -3, 10, 0, -3},
      // The second enemy is compared with the angle the first one set: 11 degrees off it.
      {"later enemies meet the snapped angle", 5, 25, -6, 10, 0, 5},
      {"no snap across the seam", 178, 20, 90, 45, -178, -178},
  };
  // A second enemy at distance 45 is out of reach and plays no part. At yaw -3 it is 8 degrees off
  // the first one's 5 and takes over. Across the seam, 178 and -178 are 4 degrees apart on the
  // circle but differ by 356 as numbers, so there is no snap.
  for (const auto& c : cases) {
    Place(0, c.yaw0, c.dist0);
    Place(1, c.yaw1, c.dist1);
    EXPECT_NEAR(AimFor(c.stick), c.expected, 0.5f) << c.what;
  }
}

TEST_F(TurretTest, TheScreenAngleTurnsStickDirectionsIntoWorldYaw) {
  // Both enemies stand beyond the 30 units of the snap, so the turret shows the plain conversion.
  Place(0, 90, 45);
  Place(1, -90, 45);
  tank->ShootAngel = -45;
  EXPECT_NEAR(AimFor(0), -45, 0.5f);
  // The pilot's helper gives the stick direction that aims at a point.
  const Vec3 target = tank->UpperBody->position() + Vec3(10, 0, 10);
  // The target lies at world yaw 45. With ShootAngel at -45 the stick must point to 90, since 90 -
  // 45 = 45.
  const engine::Vec2 stick = tank->StickToward(target);
  EXPECT_NEAR(AimFor(std::atan2(stick.x, stick.y) * engine::math::kRad2Deg), 45, 0.5f);
  // A released stick leaves the turret where it is.
  for (int i = 0; i < 30; ++i) {
    tank->ApplyMachineGun({0, 0});
    Step();
  }
  EXPECT_NEAR(engine::math::WrapAngle(tank->UpperBody->eulerAngles().y), 45, 0.5f);
}

// --- machine gun ---

TEST_F(PlayerTankTest, MachineGunFiresTenBulletsASecondFromTheRing) {
  auto* poolObject = engine().CreateObject("Pool");
  auto* pool = poolObject->AddComponent<ironrace::WeaponsPool>();
  ironrace::SetPoolTemplates(*pool);
  auto* t = Tank();
  Step();
  ASSERT_NE(ironrace::WeaponsPool::Instance(), nullptr);
  t->Attack(true);
  // One second at a delay of 0.1 s gives ten shots; the tolerance of one covers where the first
  // and last shot fall.
  Run(1);
  t->Attack(false);
  EXPECT_NEAR(t->shotsFired, 10, 1);
  // Each shot carries the tank's own damage (20 at the lowest levels), not the pool's stamp.
  int stamped = 0;
  // Adds one for each bullet that carries the tank's damage. The match with shotsFired also needs
  // every shot to have its own bullet: one used twice would count once.
  for (auto* b : pool->tanksBullets) stamped += b->Damage == 20;
  EXPECT_EQ(stamped, t->shotsFired);
  t->StartSuperAttack(5);
  t->Attack(true);
  Run(1);
  // The count runs on from the first burst: about 10, plus 1 / 0.05 = 20 in the boosted second.
  EXPECT_NEAR(t->shotsFired, 30, 2) << "twice as fast";
}

}  // namespace
}  // namespace tanktest
