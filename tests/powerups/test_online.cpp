// The attacks of an online battle on the wire: one peer is a whole battle scene, the other a bare pair of
// networked views that record what arrives and send what a peer may send.
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "hud/ProgressBarScript.h"
#include "hud/UIManager.h"
#include "platform/services/room_loopback.h"
#include "powerups/BlockAnimation.h"
#include "powerups/BlockPowerUp.h"
#include "powerups/BlockScript.h"
#include "powerups/ProxyMine.h"
#include "powerups/ProxyPowerUp.h"
#include "scenes/PowerUpsBuilder.h"
#include "tanks/GhostTankScript.h"
#include "powerup_fixture.h"

namespace poweruptest {
namespace {

using engine::RoomArgs;
using engine::RoomTarget;

struct Call {
  std::string name;
  RoomArgs args;
};

class OnlineTest : public PowerUpTest {
 protected:
  OnlineTest() : a(hub.CreateClient(engine())), b(hub.CreateClient(engine())) {
    a->Connect();
    b->Connect();
    a->CreateRoom("4242", {});
    b->JoinRoom("4242");
    previous_ = engine::RoomService::Default();
    engine::RoomService::SetDefault(a.get());
    // The other peer: the driver's view and the mine's view, recording every call.
    auto record = [this](engine::NetworkView* v, const char* name) {
      v->RegisterRpc(name, [this, name](const RoomArgs& args) { got.push_back({name, args}); });
    };
    driver = engine().CreateObject("OtherDriver")->AddComponent<engine::NetworkView>();
    driver->Bind(b.get(), ironrace::LevelManager::kViewId, 0);
    for (const char* n : {"offenseAttack", "showProp", "hideProp", "HandShake"}) record(driver, n);
    mine = engine().CreateObject("OtherMine")->AddComponent<engine::NetworkView>();
    mine->Bind(b.get(), ironrace::kProxyViewId, 0);
    record(mine, "hideDrone");
  }
  ~OnlineTest() override { engine::RoomService::SetDefault(previous_); }

  void Online(const std::string& kind10 = "Block") {
    auto content = LongRoute();
    content.powerUps.kind10 = kind10;
    Battle(ironrace::GameModes::Multi, {}, content);
    lm->currentState = ironrace::GameState::Started;
  }
  // The calls named `name` that arrived at the other peer.
  std::vector<RoomArgs> Got(const std::string& name) {
    std::vector<RoomArgs> out;
    for (auto& c : got)
      if (c.name == name) out.push_back(c.args);
    return out;
  }
  bool Icon(int tank, bool block) {
    auto* w = static_cast<ironrace::UIManager*>(lm->uiManager)->ProgressBar->ProgressTank[static_cast<std::size_t>(tank)];
    return (block ? w->Block : w->ZapEffect)->activeSelf();
  }

  engine::LoopbackRoomHub hub;
  std::unique_ptr<engine::LoopbackRoomClient> a, b;
  engine::NetworkView* driver = nullptr;
  engine::NetworkView* mine = nullptr;
  std::vector<Call> got;

 private:
  engine::RoomService* previous_ = nullptr;
};

template <class T>
T As(const engine::RoomValue& v) {
  EXPECT_TRUE(std::holds_alternative<T>(v)) << "argument of the wrong type";
  return std::holds_alternative<T>(v) ? std::get<T>(v) : T{};
}

TEST_F(OnlineTest, AttacksGoToTheOtherPeerAsKindAndStrength) {
  Online();
  const float health = player->Health;
  for (PowerUpTypes k : {PowerUpTypes::SlowDownOther, PowerUpTypes::Plasma, PowerUpTypes::Block, PowerUpTypes::Fire})
    Fire(k, 42.5f);
  // The kinds that act on this peer only send nothing.
  Fire(PowerUpTypes::Heal, 10);
  Fire(PowerUpTypes::Armor, 10);
  Fire(PowerUpTypes::Speed, 1);
  Step(2);
  auto calls = Got("offenseAttack");
  ASSERT_EQ(calls.size(), 4u);
  const int kinds[] = {7, 9, 10, 11};
  for (std::size_t i = 0; i < calls.size(); ++i) {
    ASSERT_EQ(calls[i].size(), 2u);
    EXPECT_EQ(As<int>(calls[i][0]), kinds[i]);
    EXPECT_FLOAT_EQ(As<float>(calls[i][1]), 42.5f);
  }
  StepSeconds(1.5f);
  // Here only the looks: the missile's icon on the race bar, the statistics; nothing lands on a tank.
  EXPECT_TRUE(Icon(1, false));
  EXPECT_TRUE(Icon(1, true));
  EXPECT_FLOAT_EQ(game->Result.DamageToOther, 42.5f + 425);
  EXPECT_FALSE(lm->OtherTank);
  EXPECT_TRUE(lm->GhostTank->onFire) << "the ghost shows the flames";
  EXPECT_GE(player->Health, health);
}

TEST_F(OnlineTest, AnIncomingAttackHitsTheLocalTankAndAForbiddenOneIsDropped) {
  Online();
  const float health = player->Health;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Kinds that are no attack, strengths no attack can have, and argument lists of no call.
  for (RoomArgs args : std::vector<RoomArgs>{{4, 500.0f}, {9, -500.0f}, {9, nan}, {9}, {9, 5.0f, 1}, {99, 5.0f}})
    driver->RPC("offenseAttack", RoomTarget::Others, args);
  driver->RPC("showProp", RoomTarget::Others, {9, Vec3{0}, Vec3{0, 0, 1}});
  driver->RPC("hideProp", RoomTarget::Others, {3});
  StepSeconds(1.5f);
  EXPECT_FLOAT_EQ(player->Health, health);
  EXPECT_FALSE(player->IsStopped());

  driver->RPC("offenseAttack", RoomTarget::Others, {9, 75.0f});
  StepSeconds(1);
  EXPECT_FLOAT_EQ(player->Health, health - 75);
  EXPECT_TRUE(player->IsStopped());
  EXPECT_TRUE(Icon(0, false));
}

TEST_F(OnlineTest, TheAttackedPeerReportsWhereItsWallStandsAndWhenItIsGone) {
  Online();
  auto* block = Kind<ironrace::BlockPowerUp>(PowerUpTypes::Block);
  driver->RPC("offenseAttack", RoomTarget::Others, {10, 150.0f});
  StepSeconds(1.2f);
  ASSERT_TRUE(block->Block->Standing());
  EXPECT_TRUE(player->IsStopped());
  auto shown = Got("showProp");
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(shown[0].size(), 3u);
  EXPECT_EQ(As<int>(shown[0][0]), 10);
  EXPECT_NEAR(As<Vec3>(shown[0][1]).z, 12, 0.01f) << "the wall 12 ahead on the route";
  EXPECT_NEAR(As<Vec3>(shown[0][2]).z, -1, 1e-4f) << "facing back down the route";

  block->Block->object().GetComponent<ironrace::BlockScript>()->TakeHit(150);
  Step(2);
  auto hidden = Got("hideProp");
  ASSERT_EQ(hidden.size(), 1u);
  ASSERT_EQ(hidden[0].size(), 1u);
  EXPECT_EQ(As<int>(hidden[0][0]), 10);
  EXPECT_FALSE(player->IsStopped());

  // The other way: the other peer's wall shows here in front of the ghost, and goes.
  driver->RPC("showProp", RoomTarget::Others, {10, Vec3{3, 0, 50}, Vec3{0, 0, -1}});
  Step(2);
  EXPECT_TRUE(block->GhostBlock->Standing());
  EXPECT_EQ(block->GhostBlock->object().position(), (Vec3{3, 0, 50}));
  driver->RPC("hideProp", RoomTarget::Others, {10});
  Step(2);
  EXPECT_FALSE(block->GhostBlock->Standing());
}

TEST_F(OnlineTest, WithTheMineChosenForKindTenAnAttackLaysAMineAndItsEndIsTold) {
  Online("Proxy");
  auto* proxy = Kind<ironrace::ProxyPowerUp>(PowerUpTypes::Block);
  ASSERT_TRUE(proxy);
  // This peer's attack with kind 10 goes out as kind 10.
  Fire(PowerUpTypes::Block, 60);
  Step(2);
  auto calls = Got("offenseAttack");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(As<int>(calls[0][0]), 10);
  EXPECT_TRUE(proxy->GhostMine->object().activeSelf());

  // An incoming kind 10 is this peer's own class: a mine, no wall.
  driver->RPC("offenseAttack", RoomTarget::Others, {10, 60.0f});
  Step(2);
  ASSERT_TRUE(proxy->Mine->active);
  EXPECT_FALSE(player->IsStopped());
  proxy->Mine->TakeHit(60);
  Step(2);
  EXPECT_FALSE(proxy->Mine->active);
  auto drones = Got("hideDrone");
  ASSERT_EQ(drones.size(), 1u);
  EXPECT_TRUE(drones[0].empty());

  mine->RPC("hideDrone", RoomTarget::Others, {});
  Step(2);
  EXPECT_FALSE(proxy->GhostMine->object().activeSelf());
}

}  // namespace
}  // namespace poweruptest
