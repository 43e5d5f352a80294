// The rematch dialogue between two peers of a finished online battle, on a loopback room: the request,
// the waiting screen and the dialogue, and where each answer leads.
#include <gtest/gtest.h>

#include "peer_fixture.h"

namespace {

using battletest::Peer;

class RematchTest : public battletest::PeerTest {
 protected:
  RematchTest() {
    engine().RegisterScene(1, "Menu", [this](engine::Engine&) { ++menuLoads; });
    engine().RegisterScene(2, "Battle", [this](engine::Engine&) { ++battleLoads; });
    master = MakePeer("Master", true);
    other = MakePeer("Other", true);
    master.room->CreateRoom("0042", {});
    other.room->JoinRoom("0042");
    Step();
  }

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
