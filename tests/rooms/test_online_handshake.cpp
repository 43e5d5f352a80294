// The battle's start over a real room service: the handshake's calls count only from the right peer,
// a repeated "StartGame" makes no second state object, and the ghost follows the opponent's stream.
#include <gmock/gmock.h>

#include "battle/LevelManager.h"
#include "battle/NetworkData.h"
#include "hud/UIManager.h"
#include "profile/GameManager.h"
#include "rooms/rooms_fixture.h"

namespace {

using ironrace::GameState;
using ironrace::LevelManager;
using ironrace::NetworkData;

class OnlineHandshakeTest : public testsupport::RoomsTest {
 protected:
  struct Peer {
    std::unique_ptr<engine::EnetRoomClient> room;
    LevelManager* lm = nullptr;
    ironrace::UIManager* ui = nullptr;
  };

  OnlineHandshakeTest() {
    game = ironrace::GameManager::Create(engine());
    game->SetTutorial(3);
    game->GameMode = ironrace::GameModes::Multi;
    engine().RegisterTemplate(engine::Template{"NetworkData", [](engine::SceneObject& root) {
      root.AddComponent<engine::NetworkView>();
    }});
  }

  // The driver of a peer already in its room, as when the battle scene loads after the lobby.
  void AddDriver(Peer& p, const std::string& name) {
    p.ui = engine().CreateObject(name + "_HUD")->AddComponent<ironrace::UIManager>();
    p.ui->SetEnabled(false);
    auto* obj = engine().CreateObject(name + "_Driver");
    obj->AddComponent<engine::NetworkView>()->Bind(p.room.get(), LevelManager::kViewId, 0);
    p.lm = obj->AddComponent<LevelManager>();
    p.lm->SetState(ironrace::BattleState::FromSession(*game));
    p.lm->uiManager = p.ui;
    p.ui->levelManager = p.lm;
  }

  int StateObjectsOf(const Peer& p) {
    int n = 0;
    for (auto* o : engine().FindWithTag("Untagged"))
      if (auto* v = o->GetComponent<engine::NetworkView>(); v && v->room == p.room.get() && o->name == "NetworkData") ++n;
    return n;
  }

  ironrace::GameManager* game = nullptr;
};

TEST_F(OnlineHandshakeTest, CallsFromTheWrongPeerAreIgnoredAndStartGameCountsOnce) {
  Peer master, other;
  master.room = Client("Master");
  master.room->CreateRoom("0077", engine::RoomOptions{});
  ASSERT_TRUE(PumpUntil([&] { return master.room->InRoom(); }));
  other.room = Client("Other");
  other.room->JoinRoom("0077");
  ASSERT_TRUE(PumpUntil([&] { return other.room->InRoom() && master.room->PlayerCount() == 2; }));
  ASSERT_TRUE(master.room->IsMasterClient());
  AddDriver(master, "Master");
  AddDriver(other, "Other");
  engine().Frame(0.0f);  // both drivers start

  // The non-master plays the master's part: nobody answers it.
  using engine::RoomTarget;
  other.lm->view->RPC("HandShake", RoomTarget::Others);
  other.lm->view->RPC("StartGame", RoomTarget::All);
  master.lm->view->RPC("Respond", RoomTarget::Others);  // a "Respond" to a peer that is not the master
  PumpFor(0.3);
  EXPECT_EQ(log_.Count("HandShake from actor " + std::to_string(other.room->LocalActor()) + " ignored: wrong sender"), 1);
  EXPECT_EQ(log_.Count("StartGame from actor " + std::to_string(other.room->LocalActor()) + " ignored: wrong sender"), 2)
      << "neither on the master nor on the sender itself";
  EXPECT_EQ(log_.Count("Respond from actor " + std::to_string(master.room->LocalActor()) + " ignored: wrong sender"), 1);
  EXPECT_EQ(StateObjectsOf(master) + StateObjectsOf(other), 0);
  EXPECT_FALSE(master.lm->otherResponded);

  // The real handshake, in game time: the master's routine, the answer, one "StartGame" to all.
  for (int i = 0; i < 200 && !(master.ui->enabled() && other.ui->enabled()); ++i) {
    engine().Frame();
    PumpFor(0.005);
  }
  ASSERT_TRUE(master.ui->enabled() && other.ui->enabled());
  ASSERT_TRUE(PumpUntil([&] { return StateObjectsOf(master) == 2 && StateObjectsOf(other) == 2; }));

  // A second "StartGame" from the master starts nothing more.
  master.lm->view->RPC("StartGame", RoomTarget::All);
  PumpFor(0.3);
  EXPECT_EQ(log_.Count("StartGame again ignored"), 2);
  EXPECT_EQ(StateObjectsOf(master), 2) << "its own and the other's copy, no more";
  EXPECT_EQ(StateObjectsOf(other), 2);
}

TEST_F(OnlineHandshakeTest, TwoTanksFinishingInOneFrameRecordOneWinnerAndOneLoser) {
  Peer a, b;
  a.room = Client("A");
  a.room->CreateRoom("0088", engine::RoomOptions{});
  ASSERT_TRUE(PumpUntil([&] { return a.room->InRoom(); }));
  b.room = Client("B");
  b.room->JoinRoom("0088");
  ASSERT_TRUE(PumpUntil([&] { return b.room->InRoom() && a.room->PlayerCount() == 2; }));
  AddDriver(a, "A");
  AddDriver(b, "B");
  for (int i = 0; i < 900 && !(a.lm->currentState == GameState::Started && b.lm->currentState == GameState::Started); ++i) {
    engine().Frame();
    PumpFor(0.002);
  }
  ASSERT_EQ(a.lm->currentState, GameState::Started);
  ASSERT_EQ(b.lm->currentState, GameState::Started);

  // Both cross the line in the same frame, before either hears of the other.
  a.lm->Finished(true);
  b.lm->Finished(true);
  EXPECT_NE(a.lm->currentState, GameState::Ended) << "the win waits for the service's order";
  ASSERT_TRUE(PumpUntil([&] {
    engine().Frame();
    return a.lm->currentState == GameState::Ended && b.lm->currentState == GameState::Ended;
  }));
  const int winners = log_.Count("Battle won");
  EXPECT_EQ(winners, 1);
  EXPECT_EQ(log_.Count("Battle lost"), 1);
}

TEST_F(OnlineHandshakeTest, APeerGoneMidBattleLeavesTheOtherToFinishAndWin) {
  Peer a, b;
  a.room = Client("A");
  a.room->CreateRoom("0099", engine::RoomOptions{});
  ASSERT_TRUE(PumpUntil([&] { return a.room->InRoom(); }));
  b.room = Client("B");
  b.room->JoinRoom("0099");
  ASSERT_TRUE(PumpUntil([&] { return b.room->InRoom() && a.room->PlayerCount() == 2; }));
  AddDriver(a, "A");
  AddDriver(b, "B");
  for (int i = 0; i < 900 && a.lm->currentState != GameState::Started; ++i) {
    engine().Frame();
    PumpFor(0.002);
  }
  ASSERT_EQ(a.lm->currentState, GameState::Started);

  // B's device is gone: its client, its driver and everything it streamed.
  engine().Destroy(&b.lm->object());
  engine().Destroy(&b.ui->object());
  b.room.reset();
  ASSERT_TRUE(PumpUntil([&] { return a.room->PlayerCount() == 1; }));
  EXPECT_EQ(StateObjectsOf(a), 1) << "the opponent's state object went with it";
  for (int i = 0; i < 30; ++i) engine().Frame();  // A's battle runs on without it
  a.lm->Finished(true);
  ASSERT_TRUE(PumpUntil([&] {
    engine().Frame();
    return a.lm->currentState == GameState::Ended;
  }));
  EXPECT_TRUE(game->Result.result) << "alone in the room, the finish is a win";
}

class GhostDrivingTest : public testsupport::EngineTest {};

TEST_F(GhostDrivingTest, TheGhostGlidesBelowThreeUnitsAndJumpsFromThree) {
  struct Case {
    float distance;
    float speed;
    bool glides;
  };
  const float dt = 0.02f;
  for (const Case c : {Case{2.9f, 0, true}, Case{3.0f, 0, false}, Case{2.0f, 4, true}, Case{10.0f, 4, false}}) {
    auto* ghost = engine().CreateObject("Ghost");
    ghost->SetPosition({c.distance, 0, 0});
    auto* nd = engine().CreateObject("NetworkData")->AddComponent<NetworkData>();
    nd->GhostTransform = ghost;
    nd->currentPosition = {0, 0, 0};
    nd->currentRotation = engine::math::Identity();
    nd->currentSpeed = c.speed;
    nd->updateTime = static_cast<float>(engine().time().time);
    nd->statesRead = 1;
    nd->DriveGhost(dt);
    // Forward is +z; the stream's position is the origin.
    const engine::Vec3 base = c.glides ? engine::Vec3{c.distance * (1 - 5 * dt), 0, 0} : engine::Vec3{0, 0, 0};
    const engine::Vec3 expected = base + engine::Vec3{0, 0, c.speed * dt};
    EXPECT_NEAR(ghost->position().x, expected.x, 1e-4f) << c.distance;
    EXPECT_NEAR(ghost->position().z, expected.z, 1e-4f) << c.distance;
  }
}

}  // namespace
