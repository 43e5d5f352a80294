// The attacks on the opponent offline (onto the AI tank) and the incoming attacks on the local tank
// (Offense, the one entry of every attack the player suffers), and the AI's use of every kind.
#include <gmock/gmock.h>

#include "hud/ProgressBarScript.h"
#include "hud/UIManager.h"
#include "powerups/BlockAnimation.h"
#include "powerups/BlockPowerUp.h"
#include "powerups/BlockScript.h"
#include "powerups/ProxyMine.h"
#include "powerups/ProxyPowerUp.h"
#include "profile/GameManager.h"
#include "powerup_fixture.h"

namespace poweruptest {
namespace {

// Follows attacks in both directions through a built battle: Fire sends one from the local player
// to the AI tank, offenseAttack brings one onto the local tank, and the last suite lets the AI
// pick and use its own card. Each path is checked on the target's health, stop, speed or fire
// state once the missile, wall or mine has had time to arrive. Shown reads a tank's effect icon,
// with index 0 for the local tank and 1 for the opponent; a name other than Zap or Block means the
// slow-down icon.
bool Shown(ironrace::UIManager* ui, int tank, const char* icon) {
  auto* w = ui->ProgressBar->ProgressTank[static_cast<std::size_t>(tank)];
  engine::SceneObject* o = std::string(icon) == "Zap" ? w->ZapEffect : std::string(icon) == "Block" ? w->Block : w->SlowDown;
  return o && o->activeSelf();
}

TEST_F(PowerUpTest, PlasmaStunsTheAIAndHitsItWithTheBuffAtImpact) {
  Battle();
  ai->object().SetPosition({0, 0, 30});
  const float health = ai->Health;
  Fire(PowerUpTypes::Plasma, 120);
  // The result counts the damage at the moment of firing, so it holds 120 whatever the strength is
  // at impact.
  EXPECT_FLOAT_EQ(game->Result.DamageToOther, 120);
  EXPECT_FALSE(ai->IsStopped()) << "nothing lands before the missile";
  // Changed while the missile is in flight: the AI then loses 150, because this direction reads
  // the strength on landing.
  Kind(PowerUpTypes::Plasma)->Buff = 150;
  StepSeconds(1);
  EXPECT_FLOAT_EQ(ai->Health, health - 150);
  EXPECT_TRUE(ai->IsStopped());
  EXPECT_TRUE(Shown(static_cast<ironrace::UIManager*>(lm->uiManager), 1, "Zap"));
  // The first second covered the flight and left the stop running; this one outlasts it.
  StepSeconds(1);
  EXPECT_FALSE(ai->IsStopped()) << "a one-second stop";
}

TEST_F(PowerUpTest, IncomingPlasmaAndFireLandWithTheStrengthCapturedAtTheStart) {
  Battle();
  const float health = player->Health;
  lm->offenseAttack(PowerUpTypes::Plasma, 80);
  // If the incoming attack read this shared field on landing, the player would lose 999 and not
  // 80.
  Kind(PowerUpTypes::Plasma)->Buff = 999;  // the local player's own next use
  StepSeconds(1.2f);
  EXPECT_FLOAT_EQ(player->Health, health - 80);
  EXPECT_TRUE(Shown(static_cast<ironrace::UIManager*>(lm->uiManager), 0, "Zap"));

  // Health is put back so that the fire's damage is measured apart from the plasma's.
  player->Health = health;
  lm->offenseAttack(PowerUpTypes::Fire, 40);
  Kind(PowerUpTypes::Fire)->Buff = 999;
  StepSeconds(0.8f);
  EXPECT_GT(player->fireTimer, 0) << "on fire";
  // The tank is still burning, so the loss is bounded, not exact: at least the 40 sent, and less
  // than the 999 set afterwards.
  EXPECT_LE(player->Health, health - 40);
  EXPECT_GT(player->Health, health - 999);
  EXPECT_TRUE(Played("FireExplode"));
}

TEST_F(PowerUpTest, FireSetsTheAIBurningAndCountsTenTimesItsStrength) {
  Battle();
  const float health = ai->Health;
  Fire(PowerUpTypes::Fire, 30);
  StepSeconds(1);
  EXPECT_GT(ai->fireTimer, 0);
  EXPECT_LT(ai->Health, health);
  // 30 x 10 = 300 is credited in full although the fire is still burning.
  EXPECT_FLOAT_EQ(game->Result.DamageToOther, 300);
}

TEST_F(PowerUpTest, SlowDownHoldsTheOpponentAtItsSlowFactor) {
  Battle();
  // The strength is a time in seconds here: 3 is over by 3.1 s, and the incoming 2 by 2.1 s. The
  // factor is 0.2 either way.
  Fire(PowerUpTypes::SlowDownOther, 3);
  EXPECT_FLOAT_EQ(ai->SpeedFactor(), 0.2f);
  EXPECT_TRUE(ai->speedControlled);
  EXPECT_FLOAT_EQ(player->SpeedFactor(), 1);
  StepSeconds(3.1f);
  EXPECT_FALSE(ai->speedControlled);

  lm->offenseAttack(PowerUpTypes::SlowDownOther, 2);
  EXPECT_FLOAT_EQ(player->SpeedFactor(), 0.2f);
  EXPECT_TRUE(Shown(static_cast<ironrace::UIManager*>(lm->uiManager), 0, "SlowDown"));
  StepSeconds(2.1f);
  EXPECT_FLOAT_EQ(player->SpeedFactor(), 1);
}

TEST_F(PowerUpTest, AnOfflineWallHoldsTheAIOnceAndASecondUseOnlyExtendsIt) {
  Battle();
  auto* block = Kind<ironrace::BlockPowerUp>(PowerUpTypes::Block);
  ASSERT_TRUE(block && block->GhostBlock);
  Fire(PowerUpTypes::Block, 500);
  EXPECT_TRUE(block->isGhostBlock);
  // The AI does not shoot this wall down; it stands for a time between 2.5 and 5 s, whatever its
  // strength.
  const float first = block->ghostTimer;
  EXPECT_GE(first, 2.5f);
  EXPECT_LE(first, 5.0f);
  StepSeconds(1.1f);  // falls 50 units at 100 per second, then unfolds in 0.5 s
  EXPECT_TRUE(ai->IsStopped());
  // A hold lowers stop by one and 0 means free. A second hold would make it -2, and the single
  // release at the end would leave the AI stuck.
  EXPECT_EQ(ai->stop, -1);
  Fire(PowerUpTypes::Block, 500);
  EXPECT_EQ(ai->stop, -1) << "held once";
  // About 1.1 s has run off and at least 2.5 s is added, with 0.1 s of slack on both: from a first
  // time of 3 s, more than 4.2 s must be left.
  EXPECT_GT(block->ghostTimer, first - 1.2f + 2.4f);
  StepSeconds(block->ghostTimer + 0.1f);
  EXPECT_FALSE(block->isGhostBlock);
  EXPECT_FALSE(block->GhostBlock->Standing());
  EXPECT_EQ(ai->stop, 0);
}

TEST_F(PowerUpTest, AnIncomingWallHoldsThePlayerUntilItIsShotDown) {
  Battle();
  auto* block = Kind<ironrace::BlockPowerUp>(PowerUpTypes::Block);
  auto* wall = block->Block->object().GetComponent<ironrace::BlockScript>();
  ASSERT_TRUE(wall);
  lm->offenseAttack(PowerUpTypes::Block, 200);
  StepSeconds(1.1f);
  EXPECT_TRUE(player->IsStopped());
  // The wall stands 12 units from the tank it holds.
  EXPECT_NEAR(engine::math::Distance(block->Block->object().position(), player->object().position()), 12, 0.01f);
  EXPECT_FLOAT_EQ(wall->Health, 200);
  EXPECT_TRUE(Shown(static_cast<ironrace::UIManager*>(lm->uiManager), 0, "Block"));

  // A second wall on the standing one adds its health and refills the bar; the tank is held once.
  lm->offenseAttack(PowerUpTypes::Block, 100);
  EXPECT_FLOAT_EQ(wall->Health, 300);
  EXPECT_FLOAT_EQ(wall->maxHealth, 300);
  // Still one hold for the two uses, so bringing the wall down once is enough to free the tank.
  EXPECT_EQ(player->stop, -1);

  // Leaves 1 of 300, so the wall must still hold; the next hit frees the tank within the call,
  // with no frame between.
  wall->TakeHit(299);
  EXPECT_TRUE(player->IsStopped());
  wall->TakeHit(1);
  EXPECT_FALSE(player->IsStopped());
  EXPECT_FALSE(block->Block->Standing());
  EXPECT_FALSE(Shown(static_cast<ironrace::UIManager*>(lm->uiManager), 0, "Block"));
}

TEST_F(PowerUpTest, AWallBroughtBackKeepsItsOneHealthBarAndShowsItAgain) {
  Battle();
  auto* ui = static_cast<ironrace::UIManager*>(lm->uiManager);
  auto* block = Kind<ironrace::BlockPowerUp>(PowerUpTypes::Block);
  auto* wall = block->Block->object().GetComponent<ironrace::BlockScript>();
  ASSERT_TRUE(wall && wall->HealthUI) << "the bar is made with the scene, not at the first stand";
  ironrace::HealthBar* bar = wall->HealthUI;
  EXPECT_FALSE(bar->object().activeInHierarchy()) << "hidden until the wall stands";
  // Counted before the first stand, so a bar added by either use shows up as a difference.
  const std::size_t bars = ui->HealthParent->children().size();
  // The second pass raises a wall that was already shot down, which is where the old bar must be
  // reused and come back full.
  for (int use = 0; use < 2; ++use) {
    SCOPED_TRACE(use);
    lm->offenseAttack(PowerUpTypes::Block, 200);
    StepSeconds(1.1f);
    ASSERT_TRUE(block->Block->Standing());
    EXPECT_EQ(wall->HealthUI, bar);
    EXPECT_TRUE(bar->object().activeInHierarchy()) << "shown while the wall stands";
    EXPECT_FLOAT_EQ(bar->health(), 1);
    wall->TakeHit(200);
    Step(1);
    EXPECT_FALSE(bar->object().activeInHierarchy()) << "hidden once it is shot down";
    EXPECT_EQ(ui->HealthParent->children().size(), bars) << "no second bar";
  }
}

TEST_F(PowerUpTest, TheMineIsLaidAheadAndGoesOffWhenTheTankComesNear) {
  auto content = LongRoute();
  // Chooses the mine for the slot that otherwise holds the wall; the calls below still name the
  // kind Block.
  content.powerUps.kind10 = "Proxy";
  Battle(ironrace::GameModes::Training, {}, content);
  auto* proxy = Kind<ironrace::ProxyPowerUp>(PowerUpTypes::Block);
  ASSERT_TRUE(proxy) << "the content chose the mine for kind 10";
  lm->offenseAttack(PowerUpTypes::Block, 40);
  ASSERT_TRUE(proxy->Mine->active);
  // Laid 30 units ahead of the tank, which stands at the origin facing +z.
  EXPECT_NEAR(proxy->Mine->object().position().z, 30, 0.01f);
  EXPECT_FLOAT_EQ(proxy->Mine->Health, 40);
  // Leaves a gap of 9 units, just inside the mine's range of 10.
  player->object().SetPosition({0, 0, 21});
  Step();
  EXPECT_FALSE(proxy->Mine->active) << "it went off within 10 units";
  EXPECT_TRUE(player->hitForce) << "and knocked the tank";

  // A mine laid again after one went off still goes off, now without a health bar.
  StepSeconds(0.6f);  // the knock is over
  lm->offenseAttack(PowerUpTypes::Block, 40);
  ASSERT_TRUE(proxy->Mine->active);
  EXPECT_EQ(proxy->Mine->HealthUI, nullptr);
  // Placed relative to the mine, since the tank now stands somewhere else than at the first
  // laying.
  player->object().SetPosition(proxy->Mine->object().position() - Vec3{0, 0, 5});
  Step();
  EXPECT_FALSE(proxy->Mine->active);

  // Offline the AI's mine stands for one the AI shoots down: it goes by itself within 10 s.
  Fire(PowerUpTypes::Block, 40);
  // The AI's mine is an object of its own, apart from the one laid for the player.
  EXPECT_TRUE(proxy->GhostMine->active);
  StepSeconds(10.1f);
  EXPECT_FALSE(proxy->GhostMine->active);
}

// Builds an equipped card that costs 5 energy and has one strength entry per level, so level 2
// reads the second.
ironrace::EquipedPowerUp Card(PowerUpTypes type, std::vector<float> buffs, int level = 1) {
  ironrace::CardInfo info;
  info.CardId = std::string(ironrace::ToString(type));
  info.Data.Energy = 5;
  info.Data.Buff = std::move(buffs);
  return {type, level, info};
}

// One kind of power-up and the state it must leave. The check gets both tanks, because some kinds
// act on the player and others on the AI or its enemies.
struct AICase {
  PowerUpTypes kind;
  std::function<void(ironrace::PlayerTank* player, ironrace::TankAI* ai)> check;
};

// Joins the battle helpers with a test parameter, so that one test body serves every kind in the
// table.
class AIUses : public PowerUpTest, public ::testing::WithParamInterface<AICase> {};

// The AI with one card of the kind, used once with the energy it has.
TEST_P(AIUses, TheKind) {
  const AICase& c = GetParam();
  // Attacks and speed read the first strength entry, the heal its level's.
  game->AIEquippedPowerUp = {Card(c.kind, {2, 20}, 2)};
  Battle(ironrace::GameModes::Training, {Post({5, 0, 20}), Post({-5, 0, 30}), Post({5, 0, 40})});
  // The table's expectations are counts left out of these three, so all must be on the AI's list
  // before it acts.
  ASSERT_EQ(ai->enemies.size(), 3u);
  // It fights none of them meanwhile (and pays for no fight begun): only the power-up crosses enemies off.
  ai->TankRange = 0;
  ai->closestEnemy.reset();
  ai->StopAllRoutines();
  // Exactly the price of one card.
  ai->Energy = 5;
  // Makes full health the starting point, so the heal case shows that 20 is added on top and not
  // cut off at the maximum.
  ai->MaxHealth = ai->Health;
  Step();
  StepSeconds(1.1f);  // missiles and walls arrive
  c.check(player, ai);
  // Catches a card that was never played as well as one played twice.
  EXPECT_EQ(ai->powerUpUses[static_cast<std::size_t>(c.kind)], 1);
}

// With a first strength of 2, armour, decoy and smoke give a noDamage of 2, while EMP gives 3. The
// area attacks cross two of the three enemies off and the sniper one. The function at the end
// names each case after its kind, so a failure shows which power-up broke; the names must stay
// unique.
INSTANTIATE_TEST_SUITE_P(
    PowerUps, AIUses,
    ::testing::Values(
        AICase{PowerUpTypes::SlowDownOther, []([[maybe_unused]] ironrace::PlayerTank* player, [[maybe_unused]] ironrace::TankAI* ai) { EXPECT_FLOAT_EQ(player->SpeedFactor(), 0.2f); }},
        AICase{PowerUpTypes::Plasma, []([[maybe_unused]] ironrace::PlayerTank* player, [[maybe_unused]] ironrace::TankAI* ai) { EXPECT_TRUE(player->IsStopped()); }},
        AICase{PowerUpTypes::Block, []([[maybe_unused]] ironrace::PlayerTank* player, [[maybe_unused]] ironrace::TankAI* ai) { EXPECT_TRUE(player->IsStopped()); }},
        AICase{PowerUpTypes::Fire, []([[maybe_unused]] ironrace::PlayerTank* player, [[maybe_unused]] ironrace::TankAI* ai) { EXPECT_GT(player->fireTimer, 0); }},
        AICase{PowerUpTypes::Speed, []([[maybe_unused]] ironrace::PlayerTank* player, [[maybe_unused]] ironrace::TankAI* ai) { EXPECT_FLOAT_EQ(ai->SpeedFactor(), 1.6f); }},
        AICase{PowerUpTypes::Heal, []([[maybe_unused]] ironrace::PlayerTank* player, [[maybe_unused]] ironrace::TankAI* ai) { EXPECT_FLOAT_EQ(ai->Health, ai->MaxHealth + 20); }},
        AICase{PowerUpTypes::Armor, []([[maybe_unused]] ironrace::PlayerTank* player, [[maybe_unused]] ironrace::TankAI* ai) { EXPECT_EQ(ai->noDamage, 2); }},
        AICase{PowerUpTypes::Decoy, []([[maybe_unused]] ironrace::PlayerTank* player, [[maybe_unused]] ironrace::TankAI* ai) { EXPECT_EQ(ai->noDamage, 2); }},
        AICase{PowerUpTypes::SmokeScreen, []([[maybe_unused]] ironrace::PlayerTank* player, [[maybe_unused]] ironrace::TankAI* ai) { EXPECT_EQ(ai->noDamage, 2); }},
        AICase{PowerUpTypes::EMP, []([[maybe_unused]] ironrace::PlayerTank* player, [[maybe_unused]] ironrace::TankAI* ai) { EXPECT_EQ(ai->noDamage, 3); }},
        AICase{PowerUpTypes::AirStrike, []([[maybe_unused]] ironrace::PlayerTank* player, [[maybe_unused]] ironrace::TankAI* ai) { EXPECT_EQ(ai->enemies.size(), 1u); }},
        AICase{PowerUpTypes::Napalm, []([[maybe_unused]] ironrace::PlayerTank* player, [[maybe_unused]] ironrace::TankAI* ai) { EXPECT_EQ(ai->enemies.size(), 1u); }},
        AICase{PowerUpTypes::SuperAttack, []([[maybe_unused]] ironrace::PlayerTank* player, [[maybe_unused]] ironrace::TankAI* ai) { EXPECT_EQ(ai->enemies.size(), 1u); }},
        AICase{PowerUpTypes::Sniper, []([[maybe_unused]] ironrace::PlayerTank* player, [[maybe_unused]] ironrace::TankAI* ai) { EXPECT_EQ(ai->enemies.size(), 2u); }}),
    [](const auto& info) { return std::string(ironrace::ToString(info.param.kind)); });

}  // namespace
}  // namespace poweruptest
