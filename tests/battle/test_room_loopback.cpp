// The loopback room service the battle tests play on: rooms and their limits, the master peer, calls
// delivered on a later frame, networked objects and their streamed state.
#include <gmock/gmock.h>

#include "platform/services/room_loopback.h"
#include "support/engine_fixture.h"

namespace {

using engine::LoopbackRoomClient;
using engine::NetworkView;
using engine::RoomArgs;
using engine::RoomTarget;

// Writes each callback it overrides as a short string, so a test can compare the order of events
// and not just their presence. Failure codes and the number of a new master follow a colon. The
// tests declare a recorder before its client, so it is destroyed after the client that was given a
// pointer to it.
class Recorder : public engine::RoomListener {
 public:
  void OnConnectedToMaster() override { events.push_back("connected"); }
  void OnJoinedRoom() override { events.push_back("joined"); }
  void OnJoinRandomFailed(int, const std::string&) override { events.push_back("randomFailed"); }
  void OnJoinRoomFailed(int code, const std::string&) override { events.push_back("joinFailed:" + std::to_string(code)); }
  void OnCreateRoomFailed(int code, const std::string&) override { events.push_back("createFailed:" + std::to_string(code)); }
  void OnPlayerEnteredRoom(const engine::RoomPlayer&) override { events.push_back("entered"); }
  void OnPlayerLeftRoom(const engine::RoomPlayer&) override { events.push_back("left"); }
  void OnMasterClientSwitched(const engine::RoomPlayer& p) override { events.push_back("master:" + std::to_string(p.actorNumber)); }
  std::vector<std::string> events;
};

// Streams a counter from its owner to the other copies.
class Counter : public engine::Component, public engine::RoomObserver {
 public:
  void OnSerializeView(engine::RoomStream& s) override {
    if (s.isWriting()) {
      s.SendNext(value);
      // The reading branch takes only the first of the two values, so the counter also shows that
      // a reader may leave the rest of the stream unread.
      s.SendNext(engine::Vec3{1, 2, 3});
    } else {
      int v = 0;
      if (s.Receive(v)) value = v;
      ++reads;
    }
  }
  int value = 0;
  int reads = 0;
};

class RoomTest : public testsupport::EngineTest {
 protected:
  std::unique_ptr<LoopbackRoomClient> Client(Recorder* rec = nullptr) {
    auto c = hub.CreateClient(engine());
    if (rec) c->AddListener(rec);
    c->Connect();
    return c;
  }
  // Makes this client's end of a networked object. Views bound with the same id on two clients are
  // each other's counterparts, so a call on one runs the handler of the other. The handler keeps
  // the pointer got, so the vector must live as long as calls can still arrive.
  NetworkView* View(LoopbackRoomClient& c, int id, std::vector<std::string>* got) {
    auto* v = engine().CreateObject("View")->AddComponent<NetworkView>();
    v->Bind(&c, id, 0);
    v->RegisterRpc("Ping", [got](const RoomArgs& a) {
      int n = -1;
      engine::ArgAs(a, 0, n);
      got->push_back("Ping " + std::to_string(n));
    });
    return v;
  }
  // One hub serves the clients of a test, which is how they find each other's rooms by name. As a
  // fixture member it outlives the clients, which are locals of the test body.
  engine::LoopbackRoomHub hub;
};

TEST_F(RoomTest, CallsArriveOnALaterFrameAndAllRunsAtOnceOnTheSender) {
  auto a = Client(), b = Client();
  a->CreateRoom("1111", {});
  b->JoinRoom("1111");
  std::vector<std::string> atA, atB;
  auto* va = View(*a, 5, &atA);
  View(*b, 5, &atB);

  va->RPC("Ping", RoomTarget::Others, {1});
  // Others skips the sender and All includes it, so peer A ends with only the second number, while
  // B is owed both.
  va->RPC("Ping", RoomTarget::All, {2});
  EXPECT_THAT(atA, ::testing::ElementsAre("Ping 2"));
  EXPECT_TRUE(atB.empty()) << "nothing reaches the other peer inside the sending call";
  Step();
  EXPECT_THAT(atB, ::testing::ElementsAre("Ping 1", "Ping 2")) << "in the order sent";
  EXPECT_THAT(atA, ::testing::ElementsAre("Ping 2"));
}

TEST_F(RoomTest, RoomsKeepTheirLimitsAndPrivacy) {
  Recorder ra, rb, rc;
  auto a = Client(&ra), b = Client(&rb), c = Client(&rc);
  engine::RoomOptions hidden;
  hidden.isVisible = false;
  a->CreateRoom("2222", hidden);
  b->JoinRandomRoom();  // a hidden room is never offered
  b->CreateRoom("2222", {});  // the name is taken
  // Hidden keeps the room from random matching only: whoever knows the name still gets in, and
  // this fills the second and last place.
  b->JoinRoom("2222");
  c->JoinRoom("2222");  // full at two
  c->JoinRoom("9999");  // no such room
  Step();
  EXPECT_THAT(rb.events, ::testing::ElementsAre("connected", "randomFailed",
                                                "createFailed:" + std::to_string(engine::room_errors::kRoomExists),
                                                "joined"));
  EXPECT_THAT(rc.events, ::testing::ElementsAre("connected",
                                                "joinFailed:" + std::to_string(engine::room_errors::kRoomFull),
                                                "joinFailed:" + std::to_string(engine::room_errors::kRoomNotFound)));
  EXPECT_THAT(ra.events, ::testing::Contains("entered"));
  EXPECT_EQ(a->PlayerCount(), 2);
  EXPECT_FALSE(c->InRoom());
}

TEST_F(RoomTest, MasterPassesOnWhenItLeavesAndItsObjectsGo) {
  Recorder rb;
  auto a = Client(), b = Client(&rb);
  engine().RegisterTemplate(engine::Template{"State", [](engine::SceneObject& root) { root.AddComponent<Counter>(); }});
  a->CreateRoom("3333", {});
  b->JoinRoom("3333");
  auto* obj = a->InstantiateNetworked("State", {0, 0, 0}, engine::math::Identity());
  ASSERT_NE(obj, nullptr);
  Step();
  EXPECT_EQ(engine().FindWithTag("Untagged").size(), 2u) << "the owner's object and the other peer's copy";

  a->LeaveRoom();
  Step(2);
  EXPECT_TRUE(b->IsMasterClient());
  const std::string master = "master:" + std::to_string(b->LocalActor());
  EXPECT_THAT(rb.events, ::testing::Contains("left"));
  EXPECT_THAT(rb.events, ::testing::Contains(master));
  EXPECT_EQ(engine().FindWithTag("Untagged").size(), 0u) << "both copies went with their owner";
}

TEST_F(RoomTest, OwnedStateStreamsToTheOtherCopies) {
  auto a = Client(), b = Client();
  engine().RegisterTemplate(engine::Template{"State", [](engine::SceneObject& root) { root.AddComponent<Counter>(); }});
  a->CreateRoom("4444", {});
  b->JoinRoom("4444");
  auto* mine = a->InstantiateNetworked("State", {0, 0, 0}, engine::math::Identity())->GetComponent<Counter>();
  Step();
  Counter* theirs = nullptr;
  // The owner's object and the copy share one engine and one tag, so the copy is the counter that
  // is not the owner's.
  for (auto* o : engine().FindWithTag("Untagged"))
    if (auto* c = o->GetComponent<Counter>(); c && c != mine) theirs = c;
  ASSERT_NE(theirs, nullptr);
  mine->value = 17;
  StepSeconds(0.5f);
  EXPECT_EQ(theirs->value, 17);
  // Half a second at ten a second gives about 5 reads; the range 3 to 6 allows for where the
  // sending interval happens to stand when stepping begins.
  EXPECT_GE(theirs->reads, 3) << "about ten states a second";
  EXPECT_LE(theirs->reads, 6);
  EXPECT_EQ(mine->reads, 0) << "the owner only writes";
}

TEST_F(RoomTest, OversizedCallsAreRefused) {
  auto a = Client(), b = Client();
  a->CreateRoom("5555", {});
  b->JoinRoom("5555");
  std::vector<std::string> atB, atA;
  auto* va = View(*a, 9, &atA);
  View(*b, 9, &atB);
  // Each of the three calls breaks one limit by exactly one. The parentheses matter here: they ask
  // for kMaxArgs + 1 arguments of value 1, where braces would give a list of two.
  va->RPC("Ping", RoomTarget::Others, RoomArgs(engine::LoopbackRoomHub::kMaxArgs + 1, 1));
  va->RPC("Ping", RoomTarget::Others, {std::string(engine::LoopbackRoomHub::kMaxStringValue + 1, 'x')});
  va->RPC(std::string(engine::LoopbackRoomHub::kMaxNameLength + 1, 'P'), RoomTarget::Others);
  Step(2);
  EXPECT_TRUE(atB.empty());
  // The count is needed besides the empty list: B has no handler for the third name, so its
  // silence alone would not prove a refusal.
  EXPECT_EQ(log_.Count("Room call refused"), 3);
}

TEST_F(RoomTest, NoRoomMeansNoCalls) {
  std::vector<std::string> got;
  auto a = Client();
  auto* v = View(*a, 3, &got);
  v->RPC("Ping", RoomTarget::All, {1});  // offline: nothing is sent, nothing runs
  Step();
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(a->InstantiateNetworked("Nothing", {0, 0, 0}, engine::math::Identity()), nullptr);
}

TEST_F(RoomTest, AViewOutlivingItsClientSendsNothing) {
  std::vector<std::string> got;
  auto a = Client();
  a->CreateRoom("2222", {});
  Step(2);
  ASSERT_TRUE(a->InRoom());
  // A view without an identity is never registered, so the client cannot tell it that it goes away.
  auto* v = View(*a, 0, &got);
  a.reset();
  v->RPC("Ping", RoomTarget::All, {1});
  EXPECT_TRUE(v->IsMine());  // no room: offline, everything is ours
  // The view goes after its client, so its own teardown also has to cope without one.
  engine().Destroy(&v->object());
  Step();
  EXPECT_TRUE(got.empty());
}

}  // namespace
