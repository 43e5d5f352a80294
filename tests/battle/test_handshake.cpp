// The start handshake of an online battle, played by two peers on a loopback room.
#include <gmock/gmock.h>

#include <limits>

#include "battle/LevelManager.h"
#include "hud/UIManager.h"
#include "peer_fixture.h"
#include "platform/services/room_loopback.h"
#include "powerups/PowerUp.h"
#include "profile/GameManager.h"
#include "support/engine_fixture.h"

namespace {

using ironrace::GameState;
using ironrace::LevelManager;

using battletest::Peer;

class HandshakeTest : public battletest::PeerTest {
 protected:
  // Networked state objects this peer holds: (its own, the other peer's copies).
  std::pair<int, int> StateObjects(const Peer& p) {
    int mine = 0, theirs = 0;
    for (auto* v : AllViews())
      if (v->room == p.room.get() && v->object().name == "NetworkData") (v->IsMine() ? mine : theirs)++;
    return {mine, theirs};
  }
  std::vector<engine::NetworkView*> AllViews() {
    std::vector<engine::NetworkView*> out;
    for (auto* o : engine().FindWithTag("Untagged"))
      if (auto* v = o->GetComponent<engine::NetworkView>()) out.push_back(v);
    return out;
  }
};

TEST_F(HandshakeTest, MasterHandshakesOnceAnsweredAndBothPeersStart) {
  Peer master = MakePeer("Master");
  Peer other = MakePeer("Other");
  master.room->CreateRoom("0042", {});
  other.room->JoinRoom("0042");
  ASSERT_TRUE(master.room->IsMasterClient());
  ASSERT_FALSE(other.room->IsMasterClient());

  Step(1);  // both drivers start
  EXPECT_EQ(master.lm->currentState, GameState::Paused);
  EXPECT_FALSE(master.ui->enabled());
  EXPECT_FALSE(other.ui->enabled());

  StepSeconds(5.0f);
  // The master sends before it checks: the answer to its first "HandShake" arrives after it sent the
  // second, whose "Respond" is then ignored. Nothing more follows.
  EXPECT_EQ(CallsFrom(master, "HandShake"), 2);
  EXPECT_EQ(CallsFrom(other, "Respond"), 2);
  EXPECT_EQ(hub.CountCalls("StartGame"), 1);
  EXPECT_EQ(CallsFrom(other, "HandShake"), 0) << "the non-master never starts the handshake";
  EXPECT_EQ(CallsFrom(other, "StartGame"), 0);
  EXPECT_TRUE(master.lm->otherResponded);
  EXPECT_FALSE(other.lm->otherResponded);

  // Each peer made its own state object and holds the other's copy; both HUDs opened.
  EXPECT_EQ(StateObjects(master), std::make_pair(1, 1));
  EXPECT_EQ(StateObjects(other), std::make_pair(1, 1));
  EXPECT_TRUE(master.ui->enabled());
  EXPECT_TRUE(other.ui->enabled());

  // A late "Respond" starts nothing.
  master.lm->Respond();
  Step(3);
  EXPECT_EQ(hub.CountCalls("StartGame"), 1);
  EXPECT_EQ(StateObjects(master), std::make_pair(1, 1));

  // The versus screen runs its course on both, then the battle is Started.
  StepSeconds(7.0f);
  EXPECT_EQ(master.lm->currentState, GameState::Started);
  EXPECT_EQ(other.lm->currentState, GameState::Started);
}

TEST_F(HandshakeTest, UnansweredHandshakeRepeatsEverySecondAndNeverStarts) {
  Peer master = MakePeer("Master");
  master.room->CreateRoom("0007", {});
  Step(1);
  StepSeconds(4.5f);
  EXPECT_EQ(CallsFrom(master, "HandShake"), 4);
  EXPECT_EQ(hub.CountCalls("StartGame"), 0);
  EXPECT_FALSE(master.ui->enabled());
  EXPECT_EQ(master.lm->currentState, GameState::Paused);
}

TEST_F(HandshakeTest, ArrivalOfTheOtherEndsTheBattleAsALossUnlessAlreadyEnded) {
  Peer a = MakePeer("A");
  Peer b = MakePeer("B");
  a.room->CreateRoom("1000", {});
  b.room->JoinRoom("1000");
  StepSeconds(9.0f);
  ASSERT_EQ(a.lm->currentState, GameState::Started);

  const int actorA = a.room->LocalActor();
  a.lm->Finished(true);  // A's tank crossed the line first
  EXPECT_EQ(CallsFrom(actorA, "OtherPlayerArrived"), 1);
  EXPECT_FALSE(a.room->InRoom()) << "a peer leaves the room when its battle ends";
  Step(2);
  EXPECT_EQ(b.lm->currentState, GameState::Ended);
  EXPECT_FALSE(game->Result.result) << "B, the last to end, lost";
}

// Counts the attacks and props that reach the attacked peer's power-up.
class ProbePowerUp : public ironrace::PowerUp {
 public:
  using PowerUp::Offense;
  void Apply() override {}
  void Offense(float buff) override { buffs.push_back(buff); }
  void ShowProb(const engine::Vec3& p, const engine::Vec3&) override { props.push_back(p); }
  std::vector<float> buffs;
  std::vector<engine::Vec3> props;
};

TEST_F(HandshakeTest, MalformedPeerCallsAreDroppedNotRun) {
  Peer a = MakePeer("A");
  Peer b = MakePeer("B");
  auto* plasma = engine().CreateObject("Plasma")->AddComponent<ProbePowerUp>();
  auto* block = engine().CreateObject("Block")->AddComponent<ProbePowerUp>();
  b.lm->PowerUps[static_cast<std::size_t>(ironrace::PowerUpTypes::Plasma)] = plasma;
  b.lm->PowerUps[static_cast<std::size_t>(ironrace::PowerUpTypes::Block)] = block;
  a.room->CreateRoom("2000", {});
  b.room->JoinRoom("2000");
  Step(1);
  auto* view = a.lm->view;
  ASSERT_NE(view, nullptr);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  using engine::RoomTarget;
  view->RPC("offenseAttack", RoomTarget::Others, {99, 1.0f});           // no such kind
  view->RPC("offenseAttack", RoomTarget::Others, {std::string("x"), 1.0f});
  view->RPC("offenseAttack", RoomTarget::Others, {9, nan});             // numbers no game sends
  view->RPC("offenseAttack", RoomTarget::Others, {9, inf});
  view->RPC("showProp", RoomTarget::Others, {10});                      // arguments missing
  view->RPC("showProp", RoomTarget::Others, {10, engine::Vec3{0, nan, 0}, engine::Vec3{0, 0, 1}});
  view->RPC("showProp", RoomTarget::Others, {10, engine::Vec3{0, 0, 5}, engine::Vec3{-inf, 0, 1}});
  view->RPC("NoSuchCall", RoomTarget::Others);
  // Well-formed ones still arrive.
  view->RPC("offenseAttack", RoomTarget::Others, {9, 12.5f});
  view->RPC("showProp", RoomTarget::Others, {10, engine::Vec3{0, 0, 5}, engine::Vec3{0, 0, 1}});
  Step(2);
  EXPECT_EQ(log_.Count("offenseAttack with malformed arguments ignored"), 4);
  EXPECT_EQ(log_.Count("showProp with malformed arguments ignored"), 3);
  EXPECT_TRUE(log_.Contains("no call named \"NoSuchCall\""));
  EXPECT_THAT(plasma->buffs, ::testing::ElementsAre(12.5f));
  EXPECT_THAT(block->props, ::testing::ElementsAre(engine::Vec3{0, 0, 5}));
  EXPECT_EQ(b.lm->currentState, GameState::Paused);
}

}  // namespace
