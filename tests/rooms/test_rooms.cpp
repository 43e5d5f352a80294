// ironrace-rooms over real UDP on loopback, with the game's room client: matchmaking and its errors,
// properties, the master peer, calls with their senders and argument types, networked objects and their
// stream, and a client that vanishes.
#include <gmock/gmock.h>

#include "rooms/rooms_fixture.h"

namespace {

using engine::RoomArgs;
using engine::RoomTarget;
using testsupport::RoomRecorder;

class RoomServiceTest : public testsupport::RoomsTest {};

engine::RoomOptions Options(bool visible, std::map<std::string, engine::RoomValue> props = {}) {
  engine::RoomOptions o;
  o.maxPlayers = 2;
  o.isVisible = visible;
  o.customProperties = std::move(props);
  return o;
}

TEST_F(RoomServiceTest, RandomJoinMeetsTheOpenRoomAndEveryFailureSaysWhy) {
  RoomRecorder ra, rb, rc;
  auto a = Client("Ann,120", &ra);
  auto b = Client("Bob,80", &rb);
  auto c = Client("Cy,5", &rc);

  a->JoinRandomRoom();
  ASSERT_TRUE(PumpUntil([&] { return ra.Has("randomFailed:no open room"); }));

  c->CreateRoom("0001", Options(false));  // private: never offered to random joining
  a->CreateRoom("0042", Options(true, {{"rank", 3}}));
  ASSERT_TRUE(PumpUntil([&] { return ra.Has("joined") && rc.Has("joined"); }));
  EXPECT_TRUE(ra.Has("created"));
  EXPECT_TRUE(a->IsMasterClient());

  b->JoinRandomRoom();
  ASSERT_TRUE(PumpUntil([&] { return rb.Has("joined") && ra.Has("entered:Bob,80"); }));
  EXPECT_EQ(b->RoomName(), "0042");
  EXPECT_FALSE(b->IsMasterClient());
  EXPECT_EQ(b->MasterActor(), a->LocalActor());
  ASSERT_EQ(b->OtherPlayers().size(), 1u);
  EXPECT_EQ(b->OtherPlayers()[0].nickName, "Ann,120");
  auto rank = b->GetRoomProperty("rank");
  ASSERT_TRUE(rank.has_value());
  EXPECT_EQ(std::get<int>(*rank), 3) << "the creator's properties reach the joiner";

  // The room is full; a wrong number finds nothing; a name in use cannot be created again.
  RoomRecorder rd;
  auto d = Client("Di,1", &rd);
  d->JoinRoom("0042");
  ASSERT_TRUE(PumpUntil([&] { return rd.Has("joinFailed:room is full"); }));
  d->JoinRoom("9999");
  ASSERT_TRUE(PumpUntil([&] { return rd.Has("joinFailed:room not found"); }));
  d->CreateRoom("0042", Options(true));
  ASSERT_TRUE(PumpUntil([&] { return rd.Has("createFailed:room already exists"); }));
  EXPECT_FALSE(d->InRoom());
  EXPECT_EQ(server_.RoomCount(), 2u);

  // The private room is joined by its name only.
  d->JoinRoom("0001");
  ASSERT_TRUE(PumpUntil([&] { return rd.Has("joined"); }));
  EXPECT_EQ(d->RoomName(), "0001");
}

TEST_F(RoomServiceTest, TwoSearchersAtTheSameInstantMeetInOneRoom) {
  RoomRecorder ra, rb;
  auto a = Client("A", &ra);
  auto b = Client("B", &rb);
  // Both requests are on the wire before the service handles either.
  a->JoinRandomOrCreateRoom("1111", Options(true));
  b->JoinRandomOrCreateRoom("2222", Options(true));
  ASSERT_TRUE(PumpUntil([&] { return a->InRoom() && b->InRoom(); }));
  EXPECT_EQ(a->RoomName(), b->RoomName());
  EXPECT_EQ(server_.RoomCount(), 1u);
  EXPECT_NE(ra.Has("created"), rb.Has("created")) << "exactly one of them created the room";
}

TEST_F(RoomServiceTest, PropertiesNotifyTheOthersAndTheMasterIsChosenAgain) {
  RoomRecorder ra, rb;
  auto a = Client("A", &ra);
  auto b = Client("B", &rb);
  a->CreateRoom("1000", Options(true));
  ASSERT_TRUE(PumpUntil([&] { return a->InRoom(); }));
  b->JoinRoom("1000");
  ASSERT_TRUE(PumpUntil([&] { return b->InRoom() && ra.Has("entered:B"); }));

  a->SetRoomProperty("Index", 4);
  EXPECT_EQ(std::get<int>(*a->GetRoomProperty("Index")), 4) << "the setter sees its change at once";
  ASSERT_TRUE(PumpUntil([&] { return rb.Has("property:Index"); }));
  EXPECT_EQ(std::get<int>(*b->GetRoomProperty("Index")), 4);

  const int actorB = b->LocalActor();
  a->LeaveRoom();
  EXPECT_FALSE(a->InRoom());
  ASSERT_TRUE(PumpUntil([&] { return rb.Has("master:" + std::to_string(actorB)); }));
  EXPECT_TRUE(rb.Has("playerLeft:A"));
  EXPECT_TRUE(b->IsMasterClient());
  EXPECT_EQ(b->PlayerCount(), 1);
  EXPECT_TRUE(PumpUntil([&] { return ra.Has("left"); }));
}

// Records every call with its sender and arguments.
struct CallLog {
  struct Entry {
    std::string name;
    int sender;
    RoomArgs args;
  };
  std::vector<Entry> entries;
  void Listen(engine::NetworkView& v, const std::string& name) {
    v.RegisterRpcFrom(name, [this, name](const RoomArgs& a, const engine::RoomCallInfo& info) {
      entries.push_back({name, info.sender, a});
    });
  }
};

TEST_F(RoomServiceTest, CallsCarryTheirSenderAndKeepTheirArgumentTypes) {
  auto a = Client("A");
  auto b = Client("B");
  a->CreateRoom("2000", Options(true));
  ASSERT_TRUE(PumpUntil([&] { return a->InRoom(); }));
  b->JoinRoom("2000");
  ASSERT_TRUE(PumpUntil([&] { return b->InRoom() && a->PlayerCount() == 2; }));

  CallLog atA, atB;
  auto* va = engine().CreateObject("ViewA")->AddComponent<engine::NetworkView>();
  va->Bind(a.get(), 1, 0);
  auto* vb = engine().CreateObject("ViewB")->AddComponent<engine::NetworkView>();
  vb->Bind(b.get(), 1, 0);
  for (auto [v, log] : {std::pair{va, &atA}, std::pair{vb, &atB}}) {
    log->Listen(*v, "offenseAttack");
    log->Listen(*v, "StartGame");
  }

  const engine::Vec3 pos{1.5f, -2, 3};
  const engine::Quat rot{0.5f, 0.5f, 0.5f, 0.5f};
  va->RPC("offenseAttack", RoomTarget::Others, {9, 12.5f, pos, rot, std::string("x"), true});
  va->RPC("StartGame", RoomTarget::All);
  ASSERT_EQ(atA.entries.size(), 1u) << "a call to all runs at once on the sender";
  EXPECT_EQ(atA.entries[0].sender, a->LocalActor());
  ASSERT_TRUE(PumpUntil([&] { return atB.entries.size() == 2; }));
  EXPECT_EQ(atB.entries[0].name, "offenseAttack") << "in the order sent";
  EXPECT_EQ(atB.entries[0].sender, a->LocalActor());
  const RoomArgs& got = atB.entries[0].args;
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(std::get<int>(got[0]), 9);
  EXPECT_EQ(std::get<float>(got[1]), 12.5f);
  EXPECT_EQ(std::get<engine::Vec3>(got[2]), pos);
  EXPECT_EQ(std::get<engine::Quat>(got[3]), rot);
  EXPECT_EQ(std::get<std::string>(got[4]), "x");
  EXPECT_EQ(std::get<bool>(got[5]), true);
  EXPECT_EQ(atB.entries[1].sender, a->LocalActor());
  EXPECT_TRUE(atA.entries.size() == 1) << "a call to the others never comes back to the sender";
  EXPECT_TRUE(PumpUntil([&] { return a->LastSentCallSeq("StartGame") == 2; })) << "the service numbers the room's calls";
}

// Streams a counter from its owner; the other copies read it.
class Counter : public engine::Component, public engine::RoomObserver {
 public:
  void OnSerializeView(engine::RoomStream& s) override {
    if (s.isWriting()) {
      s.SendNext(value);
    } else if (int v = 0; s.Receive(v)) {
      value = v;
      ++reads;
    }
  }
  int value = 0;
  int reads = 0;
};

TEST_F(RoomServiceTest, NetworkedObjectsAreOwnedByTheirCreatorAndOnlyTheOwnerStreams) {
  engine().RegisterTemplate(engine::Template{"Probe", [](engine::SceneObject& root) {
    root.AddComponent<engine::NetworkView>();
    root.AddComponent<Counter>();
  }});
  RoomRecorder rb;
  auto a = Client("A");
  auto b = Client("B", &rb);
  a->CreateRoom("3000", Options(true));
  ASSERT_TRUE(PumpUntil([&] { return a->InRoom(); }));
  b->JoinRoom("3000");
  ASSERT_TRUE(PumpUntil([&] { return b->InRoom() && a->PlayerCount() == 2; }));

  engine::SceneObject* mine = a->InstantiateNetworked("Probe", engine::Vec3{0}, engine::math::Identity());
  ASSERT_NE(mine, nullptr);
  auto* view = mine->GetComponent<engine::NetworkView>();
  EXPECT_TRUE(view->IsMine());
  EXPECT_EQ(engine::wire::OwnerOfView(view->viewId), a->LocalActor());
  mine->GetComponent<Counter>()->value = 7;

  Counter* copy = nullptr;
  auto findCopy = [&] {
    for (auto* o : engine().FindWithTag("Untagged"))
      if (auto* v = o->GetComponent<engine::NetworkView>(); v && v->room == b.get() && o->name == "Probe")
        copy = o->GetComponent<Counter>();
    return copy != nullptr;
  };
  ASSERT_TRUE(PumpUntil(findCopy));
  EXPECT_FALSE(copy->object().GetComponent<engine::NetworkView>()->IsMine());
  // The stream runs at the client's rhythm in real seconds of frames.
  ASSERT_TRUE(PumpUntil([&] {
    engine().Frame(0.05f);
    return copy->value == 7;
  }));

  // A peer that writes a view it does not own is refused by the service; its bytes never arrive.
  auto& raw = Raw();
  raw.Send(engine::wire::Hello{engine::wire::kProtocolVersion, "Mallory"});
  ASSERT_TRUE(PumpUntil([&] { return raw.Count<engine::wire::Welcome>() == 1; }));
  raw.Send(engine::wire::State{view->viewId, {99}}, engine::wire::kStateChannel);
  ASSERT_TRUE(PumpUntil([&] { return raw.Count<engine::wire::Refused>() == 1; }));
  PumpFor(0.1);
  EXPECT_EQ(copy->value, 7);

  // The owner leaves: its object goes on the other peer too.
  engine::Ref<engine::SceneObject> copyObject(&copy->object());
  a->LeaveRoom();
  EXPECT_TRUE(PumpUntil([&] { return !copyObject; }));
}

TEST_F(RoomServiceTest, ABadPeerIsRefusedAndDroppedWhileTheRoomPlaysOn) {
  RoomRecorder ra, rb;
  auto a = Client("A", &ra);
  auto b = Client("B", &rb);
  a->CreateRoom("4000", Options(true));
  ASSERT_TRUE(PumpUntil([&] { return a->InRoom(); }));
  b->JoinRoom("4000");
  ASSERT_TRUE(PumpUntil([&] { return b->InRoom(); }));

  // An oversized packet stops at the transport: it is never buffered whole nor handed to the decoder
  // (that peer's reliable channel stalls until it gives up).
  auto& big = Raw();
  big.SendBytes(std::vector<uint8_t>(engine::wire::kMaxMessageBytes * 4, 0x90));

  auto& raw = Raw();
  using namespace engine::wire;
  raw.Send(JoinRoom{"4000"});                                   // before hello
  raw.SendBytes({0xc1});                                        // not msgpack
  raw.SendBytes({0x91, 0xcc, 200});                             // no such message
  raw.SendBytes({0xdd, 0xff, 0xff, 0xff, 0xff});                // claims four billion elements
  raw.Send(Hello{kProtocolVersion, "Mallory"});
  raw.Send(Call{1, "StartGame", CallTarget::All, {}});          // outside a room
  raw.Send(Welcome{});                                          // a server's message
  raw.Send(JoinRoom{"4000"});                                   // full
  ASSERT_TRUE(PumpUntil([&] { return raw.Count<Failed>() == 1; }));
  EXPECT_GE(raw.Count<Refused>(), 5);
  EXPECT_EQ(std::get<Failed>(raw.received.back()).message, "room is full");

  // Enough garbage drops the peer; the room's players see nothing of it.
  for (int i = 0; i < 30; ++i) raw.SendBytes({0x92, 0x01});
  EXPECT_TRUE(PumpUntil([&] { return raw.disconnected; }));
  EXPECT_EQ(server_.stats().dropped, 1u);
  EXPECT_EQ(a->PlayerCount(), 2);
  EXPECT_FALSE(ra.Has("entered:Mallory"));
  a->SetRoomProperty("Index", 2);
  EXPECT_TRUE(PumpUntil([&] { return rb.Has("property:Index"); })) << "the service still serves the room";
}

class ShortTimeoutTest : public testsupport::RoomsTest {
 protected:
  static ironrace::rooms::ServerConfig Config() {
    ironrace::rooms::ServerConfig c;
    c.timeoutMs = 600;
    return c;
  }
  ShortTimeoutTest() : RoomsTest(Config()) {}
};

TEST_F(ShortTimeoutTest, AVanishedPeerIsDetectedAndItsRoomTold) {
  RoomRecorder ra;
  auto a = Client("A", &ra);
  a->CreateRoom("5000", Options(true));
  ASSERT_TRUE(PumpUntil([&] { return a->InRoom(); }));
  auto& raw = Raw();
  raw.Send(engine::wire::Hello{engine::wire::kProtocolVersion, "Ghost"});
  raw.Send(engine::wire::JoinRoom{"5000"});
  ASSERT_TRUE(PumpUntil([&] { return ra.Has("entered:Ghost"); }));
  std::erase(raws_, &raw);
  raw.Vanish();
  ASSERT_TRUE(PumpUntil([&] { return ra.Has("playerLeft:Ghost"); }, 10.0));
  EXPECT_EQ(server_.stats().timeouts, 1u);
  EXPECT_EQ(a->PlayerCount(), 1);
  EXPECT_TRUE(a->IsMasterClient());
}

TEST_F(RoomServiceTest, AClientLearnsWhenTheServiceIsUnreachable) {
  RoomRecorder r;
  engine::EnetRoomClient c(engine(), "127.0.0.1", 1);  // nothing listens there
  c.AddListener(&r);
  c.Connect();
  ASSERT_TRUE(PumpUntil([&] { return !r.events.empty(); }, 8.0));
  EXPECT_EQ(r.events[0], "disconnected:cannot reach the room service");
  EXPECT_FALSE(c.IsConnected());
}

}  // namespace
