// The rematch dialogue between two peers of a finished online battle, on a loopback room: the request,
// the waiting screen and the dialogue, and where each answer leads.
#include <gtest/gtest.h>

#include "battle/LevelManager.h"
#include "hud/HudLayout.h"
#include "hud/UIManager.h"
#include "platform/services/room_loopback.h"
#include "profile/GameManager.h"
#include "support/engine_fixture.h"

namespace {

using ironrace::LevelManager;

struct Peer {
  std::unique_ptr<engine::LoopbackRoomClient> room;
  LevelManager* lm = nullptr;
  ironrace::UIManager* ui = nullptr;
};

class RematchTest : public testsupport::EngineTest {
 protected:
  RematchTest() {
    game = ironrace::GameManager::Create(engine());
    game->SetTutorial(3);
    game->GameMode = ironrace::GameModes::Multi;
    engine().RegisterTemplate(engine::Template{"NetworkData", [](engine::SceneObject& root) {
      root.AddComponent<engine::NetworkView>();
    }});
    engine().RegisterScene(1, "Menu", [this](engine::Engine&) { ++menuLoads; });
    engine().RegisterScene(2, "Battle", [this](engine::Engine&) { ++battleLoads; });
    master = MakePeer("Master");
    other = MakePeer("Other");
    master.room->CreateRoom("0042", {});
    other.room->JoinRoom("0042");
    Step();
  }
  Peer MakePeer(const std::string& name) {
    Peer p;
    p.room = hub.CreateClient(engine());
    p.room->Connect();
    p.ui = ironrace::BuildHud(engine(), {});
    auto* obj = engine().CreateObject(name + "_Driver");
    obj->AddComponent<engine::NetworkView>()->Bind(p.room.get(), LevelManager::kViewId, 0);
    p.lm = obj->AddComponent<LevelManager>();
    p.lm->SetState(ironrace::BattleState::FromSession(*game));
    p.lm->uiManager = p.ui;
    p.ui->levelManager = p.lm;
    return p;
  }
  int CallsFrom(const Peer& p, const std::string& name) {
    int n = 0;
    for (auto& c : hub.CallLog())
      if (c.name == name && c.senderActor == p.room->LocalActor()) ++n;
    return n;
  }

  engine::LoopbackRoomHub hub;
  ironrace::GameManager* game = nullptr;
  Peer master, other;
  int menuLoads = 0, battleLoads = 0;
};

TEST_F(RematchTest, ARequestWaitsHereAndAsksThere) {
  master.ui->Rematch();
  Step(3);
  EXPECT_EQ(CallsFrom(master, "RematchRequest"), 1);
  EXPECT_TRUE(master.ui->WaitingScreen->activeSelf()) << "the asking peer waits for the answer";
  EXPECT_TRUE(other.ui->RematchDialogue->activeSelf()) << "the other peer is asked";
  EXPECT_FALSE(master.ui->RematchDialogue->activeSelf());
  EXPECT_EQ(menuLoads + battleLoads, 0);
}

TEST_F(RematchTest, AcceptingTellsTheOtherPeerAndLoadsANewBattle) {
  other.ui->AcceptRematch();
  EXPECT_EQ(CallsFrom(other, "AcceptRematch"), 1);
  EXPECT_EQ(battleLoads, 1);
  EXPECT_EQ(menuLoads, 0);
}

TEST_F(RematchTest, DecliningTellsTheOtherPeerAndGoesToTheMenu) {
  other.ui->DeclineRematch();
  EXPECT_EQ(CallsFrom(other, "DeclineRematch"), 1);
  EXPECT_EQ(menuLoads, 1);
  EXPECT_EQ(battleLoads, 0);
}

}  // namespace
