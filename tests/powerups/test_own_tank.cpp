// The kinds that act on the local player's own tank or on the enemies around it: Heal, Armor, Speed,
// SuperAttack, EMP and the smoke screen.
#include <gmock/gmock.h>

#include "platform/physics/physics.h"
#include "powerups/SmokeScreenPowerUp.h"
#include "powerups/SmokeScript.h"
#include "powerup_fixture.h"

namespace poweruptest {
namespace {

// The cases run in order in one battle, so a later case starts with the effects of the earlier
// ones still in place. Each sets its starting value in `before`, fires the kind with its buff and
// reads the result in `check`.
TEST_F(PowerUpTest, OwnTankKindsActOnTheLocalTankOnly) {
  Battle();
  ASSERT_TRUE(player && ai);
  const float max = player->MaxHealth;
  struct Case {
    const char* what;
    PowerUpTypes kind;
    float buff;
    std::function<void()> before;
    std::function<void()> check;
  } cases[] = {
      {"a heal at full health stays at the maximum", PowerUpTypes::Heal, 500, [&] { player->Health = max; },
       [&] { EXPECT_FLOAT_EQ(player->Health, max); }},
      {"a heal adds its buff", PowerUpTypes::Heal, 100, [&] { player->Health = max - 300; },
       [&] { EXPECT_FLOAT_EQ(player->Health, max - 200); }},
      {"a second armour replaces the pool", PowerUpTypes::Armor, 150, [&] { player->GotArmor(400); },
       [&] { EXPECT_FLOAT_EQ(player->Armor(), 150); }},
      {"speed sets the factor 1.6", PowerUpTypes::Speed, 2, [] {},
       [&] {
         EXPECT_FLOAT_EQ(player->SpeedFactor(), 1.6f);
         EXPECT_TRUE(player->speedControlled);
       }},
      {"super attack halves the machine-gun delay", PowerUpTypes::SuperAttack, 2, [&] { player->machineGunDelay = 0.1f; },
       [&] { EXPECT_FLOAT_EQ(player->machineGunDelay, 0.05f); }},
  };
  // The loop steps no time itself, so the effects of Speed and SuperAttack are both still running
  // when it ends and can be timed out together below.
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    // Read again for each case, so that a change to the opponent is pinned to the kind that caused
    // it.
    const float aiHealth = ai->Health, aiFactor = ai->SpeedFactor();
    Fire(c.kind, c.buff);
    c.check();
    EXPECT_EQ(ai->Health, aiHealth) << "the opponent is untouched";
    EXPECT_EQ(ai->SpeedFactor(), aiFactor);
  }
  // The timed ones end after their buff's seconds.
  StepSeconds(2.1f);
  // Both timed cases used a buff of 2, and 2.1 s is just past it. The speed factor goes from 1.6
  // back to 1 and the delay from 0.05 back to the 0.1 set before the attack.
  EXPECT_FLOAT_EQ(player->SpeedFactor(), 1);
  EXPECT_FALSE(player->speedControlled);
  EXPECT_FLOAT_EQ(player->machineGunDelay, 0.1f);
  EXPECT_TRUE(Played("Armour") && Played("Heal") && Played("Speed") && Played("SuperAttack"));
}

// With the tank at z = 10 the posts are about 14, 36 and 49 units away. The first two must go
// inactive through the EMP itself; the third is disabled by hand, so its state right after the
// shot would prove nothing and isn't checked.
TEST_F(PowerUpTest, EmpSwitchesOffTheEnemiesNearTheTankThenWakesThemAll) {
  Battle(ironrace::GameModes::Training, {Post({10, 0, 20}), Post({-10, 0, 45}), Post({12, 0, 58})});
  auto enemies = Enemies();
  ASSERT_EQ(enemies.size(), 3u);
  player->object().SetPosition({0, 0, 10});
  enemies[2]->Disable();  // switched off already; the EMP's end wakes it as well
  Fire(PowerUpTypes::EMP, 3);
  using State = ironrace::Enemy::State;
  EXPECT_EQ(enemies[0]->currentState, State::Inactive);
  EXPECT_EQ(enemies[1]->currentState, State::Inactive);
  EXPECT_TRUE(Played("EMP"));
  // 2.9 s and then 3.1 s in total bracket the buff of 3 seconds: still off just before the end,
  // awake just after it.
  StepSeconds(2.9f);
  EXPECT_EQ(enemies[0]->currentState, State::Inactive);
  StepSeconds(0.2f);
  for (auto* e : enemies) EXPECT_EQ(e->currentState, State::Active);
}

// Each use starts its own wait, and a second use doesn't extend the first. The uses come at 0 s
// and 2 s, so the waits end at 3 s and 5 s; at 3.1 s the gun is already active.
TEST_F(PowerUpTest, EmpUsedDuringAnotherEmpIsWokenEarlyByTheFirst) {
  Battle(ironrace::GameModes::Training, {Post({10, 0, 20})});
  auto* gun = Enemies().at(0);
  Fire(PowerUpTypes::EMP, 3);
  StepSeconds(2);
  Fire(PowerUpTypes::EMP, 3);
  StepSeconds(1.1f);
  EXPECT_EQ(gun->currentState, ironrace::Enemy::State::Active) << "the first wait's end wakes everything";
}

// Smoke reacts to a tank entering or leaving its cloud, so a test has to move the tank and step
// the scene before it reads DamageFactor.
class SmokeTest : public PowerUpTest {
 protected:
  // Stands the player's tank at `at` and lets the physics see it there.
  void Put(Vec3 at) {
    player->object().SetPosition(at);
    Step(2);
  }
};

// The buff is a percentage taken off the damage factor: 40 gives 1 - 0.4 = 0.6. The factor changes
// on entering and leaving, and the end of the smoke restores it even though the tank hasn't moved.
TEST_F(SmokeTest, ACloudLowersTheDamageOfTheTankInsideUntilItHasFaded) {
  Battle();
  Put({0, 0, 0});
  FireAt(PowerUpTypes::SmokeScreen, 40, {0, 0.2f, 0});
  Step(2);
  EXPECT_FLOAT_EQ(player->DamageFactor, 0.6f);
  EXPECT_TRUE(Played("SmokeScreen"));

  // Out and back in: the reduction follows the tank.
  Put({0, 0, 40});
  EXPECT_FLOAT_EQ(player->DamageFactor, 1);
  Put({0, 0, 0});
  EXPECT_FLOAT_EQ(player->DamageFactor, 0.6f);

  // 10 s of smoke, then 2 s of fading with the reduction given back, then the cloud is gone.
  StepSeconds(10.1f);
  EXPECT_FLOAT_EQ(player->DamageFactor, 1);
  auto* smoke = Kind<ironrace::SmokeScreenPowerUp>(PowerUpTypes::SmokeScreen);
  ASSERT_FALSE(smoke->Smoke.empty());
  // At this point the factor is back at 1 but the cloud is still fading, so Busy must stay true; a
  // cloud counts as free only after the 2 further seconds.
  EXPECT_TRUE(smoke->Smoke[0]->Busy());
  StepSeconds(2);
  EXPECT_FALSE(smoke->Smoke[0]->Busy());
  EXPECT_FLOAT_EQ(player->DamageFactor, 1);
}

// The clouds add up on one shared factor and nothing clamps it: 1 - 0.3 - 0.8 = -0.1. Because the
// sum may go below 0, each cloud can later add back exactly what it took; a clamp at 0 would leave
// the factor too high after the first one ends.
TEST_F(SmokeTest, OverlappingCloudsEachGiveBackOnlyTheirOwnAndFullSmokeStopsAllDamage) {
  Battle();
  Put({0, 0, 0});
  FireAt(PowerUpTypes::SmokeScreen, 30, {0, 0.2f, 0});
  StepSeconds(3);
  FireAt(PowerUpTypes::SmokeScreen, 80, {1, 0.2f, 0});
  Step(2);
  EXPECT_NEAR(player->DamageFactor, -0.1f, 1e-5f);
  const float health = player->Health;
  player->TakeHit(50);
  EXPECT_EQ(player->Health, health) << "a factor at or below 0 takes no damage";
  // The second cloud started 3 s after the first. At about 12.5 s the first has given back its
  // 0.3, while the second smokes until 13 s, which leaves 1 - 0.8 = 0.2. The next 3.5 s go past
  // its end as well.
  StepSeconds(9.5f);  // the first cloud has faded out
  EXPECT_NEAR(player->DamageFactor, 0.2f, 1e-5f);
  StepSeconds(3.5f);
  EXPECT_FLOAT_EQ(player->DamageFactor, 1);
}

// Both tanks stand in the cloud, yet the player's factor drops once, to 1 - 0.5. When the AI tank
// is moved 200 units away, its exit must not be taken for the player's.
TEST_F(SmokeTest, OnlyTheLocalTanksLeavingGivesTheReductionBack) {
  Battle();
  Put({0, 0, 0});
  ai->object().SetPosition({2, 0, 0});
  FireAt(PowerUpTypes::SmokeScreen, 50, {0, 0.2f, 0});
  Step(2);
  EXPECT_FLOAT_EQ(player->DamageFactor, 0.5f);
  ai->object().SetPosition({200, 0, 0});
  Step(2);
  EXPECT_FLOAT_EQ(player->DamageFactor, 0.5f) << "the AI driving out of the cloud does not end the player's cover";
}

}  // namespace
}  // namespace poweruptest
