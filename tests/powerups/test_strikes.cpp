// The kinds that strike the roadside enemies or guard against them: the air strike, napalm, the sniper
// and the decoy, with the ground targeting they start.
#include <gmock/gmock.h>

#include "effects/EffectManager.h"
#include "hud/UIManager.h"
#include "powerups/DecoyPowerUp.h"
#include "powerups/DecoyScript.h"
#include "powerups/MissleAttack.h"
#include "platform/render/renderer.h"
#include "powerup_fixture.h"

namespace poweruptest {
namespace {

// Measured from the aim point (0, 42) on the ground, the posts lie about 5.4, 8.9 and 25.6 units
// away, so the first two are inside the blast radius of 10 and the third is outside. The player's
// tank stands 2 units from the point and must still keep its health.
TEST_F(PowerUpTest, AirStrikeHitsTheEnemiesNearItsPointWithTheBuffAtImpact) {
  Battle(ironrace::GameModes::Training, {Post({5, 0, 40}), Post({-8, 0, 46}), Post({20, 0, 58})});
  auto enemies = Enemies();
  ASSERT_EQ(enemies.size(), 3u);
  std::vector<float> before;
  for (auto* e : enemies) before.push_back(e->Health);
  player->object().SetPosition({0, 0, 40});
  const float playerHealth = player->Health;
  FireAt(PowerUpTypes::AirStrike, 30, {0, 0.2f, 42});
  // A second use while the missile is on its way changes the strength it lands with.
  Kind(PowerUpTypes::AirStrike)->Buff = 60;
  // The two waits split the flight: at 0.9 s nothing may have landed, and by 1.7 s the missile has
  // hit.
  StepSeconds(0.9f);
  EXPECT_EQ(enemies[0]->Health, before[0]) << "one second passes before the missile leaves";
  StepSeconds(0.8f);
  // The loss is 60, not the 30 the strike was fired with, because the strength is read from the
  // kind's Buff at impact and not stored at launch.
  EXPECT_FLOAT_EQ(enemies[0]->Health, before[0] - 60);
  EXPECT_FLOAT_EQ(enemies[1]->Health, before[1] - 60);
  EXPECT_FLOAT_EQ(enemies[2]->Health, before[2]) << "20 units away is outside the 10-unit blast";
  EXPECT_EQ(player->Health, playerHealth) << "tanks are not hit";
  EXPECT_TRUE(Played("AirStrike"));
}

// Unlike the air strike, napalm doesn't spare tanks. The gun stands at the last blast point, z =
// 44, and the player's tank at the middle one, z = 40.
TEST_F(PowerUpTest, NapalmBurnsEverythingNearItsBlastsTheOwnTankIncluded) {
  Battle(ironrace::GameModes::Training, {Post({0, 0, 44})});
  auto* gun = Enemies().at(0);
  const float gunHealth = gun->Health;
  player->object().SetPosition({0, 0, 40});
  Step(2);
  const float playerHealth = player->Health;
  // The strip lies along the tank's heading (+z): blasts at 36, 40 and 44.
  FireAt(PowerUpTypes::Napalm, 1, {0, 0.2f, 40});
  StepSeconds(3);
  // Exactly 100 is lost over the whole strip, with a buff of 1.
  EXPECT_FLOAT_EQ(gun->Health, gunHealth - 100);
  EXPECT_LT(player->Health, playerHealth) << "the own tank stood on the strip";
  EXPECT_TRUE(Played("Napalm"));
}

// A use only marks the enemies in reach; the damage comes from the later call to Shoot, which
// stands in for the player's tap on a mark. The first two posts are about 20.6 and 25.5 units
// away, inside the reach of 30.
TEST_F(PowerUpTest, SniperMarksTheEnemiesInReachAndOneTapShootsOne) {
  Battle(ironrace::GameModes::Training, {Post({5, 0, 20}), Post({-5, 0, 25}), Post({0, 0, 55})});
  auto enemies = Enemies();
  auto* sniper = Kind<ironrace::MissleAttack>(PowerUpTypes::Sniper);
  ASSERT_TRUE(sniper);
  Fire(PowerUpTypes::Sniper, 1);
  EXPECT_TRUE(enemies[0]->InitTarget && enemies[1]->InitTarget);
  EXPECT_FALSE(enemies[2]->InitTarget) << "55 units away is beyond the 30-unit reach";
  const float health = enemies[1]->Health;
  sniper->Shoot(enemies[1]);
  // The marks go at once, before any time is stepped, while the damage to the chosen enemy is
  // checked a second later.
  for (auto* e : enemies) EXPECT_FALSE(e->InitTarget) << "one tap removes every mark";
  StepSeconds(1);
  EXPECT_FLOAT_EQ(enemies[1]->Health, health - 100);
  EXPECT_TRUE(Played("Sniper"));
}

// Marks are borrowed from a set made with the scene and returned to it, so the number of children
// under TargetParent must stay the same through both uses. The second round shows that a returned
// mark can be handed out again.
TEST_F(PowerUpTest, SniperMarksAreParkedWhenTakenAwayAndShownAgainAtTheNextUse) {
  Battle(ironrace::GameModes::Training, {Post({5, 0, 20}), Post({-5, 0, 25})});
  auto enemies = Enemies();
  auto* ui = static_cast<ironrace::UIManager*>(lm->uiManager);
  auto* sniper = Kind<ironrace::MissleAttack>(PowerUpTypes::Sniper);
  ASSERT_TRUE(sniper && ui->TargetParent);
  const std::size_t marks = ui->TargetParent->children().size();
  ASSERT_GE(marks, enemies.size()) << "made with the scene";
  for (int use = 0; use < 2; ++use) {
    SCOPED_TRACE(use);
    Fire(PowerUpTypes::Sniper, 1);
    ASSERT_TRUE(enemies[0]->InitTarget && enemies[1]->InitTarget);
    EXPECT_NE(enemies[0]->InitTarget.get(), enemies[1]->InitTarget.get()) << "one mark each";
    EXPECT_TRUE(enemies[0]->InitTarget->activeInHierarchy());
    // Shoot clears InitTarget, so the plain pointer is kept here to look at the mark object
    // afterwards.
    engine::SceneObject* shown = enemies[0]->InitTarget.get();
    sniper->Shoot(enemies[1]);
    EXPECT_FALSE(enemies[0]->InitTarget || enemies[1]->InitTarget) << "one tap removes every mark";
    EXPECT_FALSE(shown->activeInHierarchy()) << "parked, not left on screen";
    EXPECT_EQ(ui->TargetParent->children().size(), marks) << "no mark made mid-battle";
    StepSeconds(1);  // the shot lands
  }
}

// A use with an empty target list has to run through without a mark; the only post is 55 units
// away, beyond the reach of 30.
TEST_F(PowerUpTest, SniperWithNoEnemyInReachMarksNothing) {
  Battle(ironrace::GameModes::Training, {Post({0, 0, 55})});
  Fire(PowerUpTypes::Sniper, 1);
  EXPECT_FALSE(Enemies().at(0)->InitTarget);
}

// The decoy goes through three stages: Fire makes it half transparent, MouseDown moves it along
// with the aim, and ApplyPowerUp with a point puts it in place, turns it opaque and makes it the
// target of the enemies within 50 units.
TEST_F(PowerUpTest, DecoyFollowsTheAimThenDrawsTheEnemiesNearIt) {
  Battle(ironrace::GameModes::Training, {Post({10, 0, 30}), Post({0, 0, 58})});
  auto enemies = Enemies();
  auto* kind = Kind<ironrace::DecoyPowerUp>(PowerUpTypes::Decoy);
  Fire(PowerUpTypes::Decoy, 250);
  ironrace::DecoyScript* decoy = kind->Instdecoy.get();
  ASSERT_TRUE(decoy);
  EXPECT_TRUE(decoy->object().activeSelf());
  EXPECT_FLOAT_EQ(decoy->Health, 250);
  for (auto* r : decoy->renderers) EXPECT_FLOAT_EQ(r->material().color.a, 0.5f) << "half transparent while placed";
  lm->MouseDown(PowerUpTypes::Decoy, {3, 0.2f, 10});
  EXPECT_EQ(decoy->object().position(), (Vec3{3, 0.2f, 10}));
  // Ends the aiming by hand, so that the next call places the decoy at the point.
  lm->waitingForTarget = false;
  lm->ApplyPowerUp(PowerUpTypes::Decoy, {3, 0.2f, 10});
  for (auto* r : decoy->renderers) EXPECT_FLOAT_EQ(r->material().color.a, 1);
  // From (3, 10) the posts are about 21 and 48 units away, so both enemies turn to the decoy.
  EXPECT_EQ(enemies[0]->TargetAttack.get(), &decoy->object());
  EXPECT_EQ(enemies[1]->TargetAttack.get(), &decoy->object()) << "48 units is within 50";
  // 300 is more than the 250 health it was given by the buff. The object is only switched off, not
  // destroyed, which is why the pointer can still be used on the next line.
  decoy->TakeHit(300);
  EXPECT_FALSE(decoy->object().activeSelf()) << "a dead decoy goes back to its pool";
}

// Energy is paid when aiming starts, not when the decoy is placed: 8 - 5 = 3. Letting the five
// seconds run out ends the wait without a refund and without drawing any enemy.
TEST_F(PowerUpTest, ATargetedKindNotAimedWithinFiveSecondsKeepsTheEnergySpent) {
  Battle(ironrace::GameModes::Training, {Post({10, 0, 30})});
  auto* gun = Enemies().at(0);
  player->Energy = 8;
  lm->ApplyPowerUp(PowerUpTypes::Decoy, 100, 5);
  EXPECT_FLOAT_EQ(player->Energy, 3);
  ironrace::DecoyScript* decoy = Kind<ironrace::DecoyPowerUp>(PowerUpTypes::Decoy)->Instdecoy.get();
  ASSERT_TRUE(decoy);
  const Vec3 where = decoy->object().position();
  StepSeconds(5.2f);
  EXPECT_FALSE(lm->waitingForTarget);
  // The only gain is the normal refill over 5.2 s. The tolerance of 0.2 is far below the cost of
  // 5, so a refund would be noticed.
  EXPECT_NEAR(player->Energy, 3 + 5.2f * player->EnergyFillSpeed, 0.2f) << "nothing is paid back";
  EXPECT_TRUE(decoy->object().activeSelf()) << "the decoy stays where it was made, half transparent";
  EXPECT_EQ(decoy->object().position(), where);
  for (auto* r : decoy->renderers) EXPECT_FLOAT_EQ(r->material().color.a, 0.5f);
  EXPECT_FALSE(gun->TargetAttack);
}

}  // namespace
}  // namespace poweruptest
