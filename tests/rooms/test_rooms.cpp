// ironrace-rooms over real UDP on loopback, with the game's room client: matchmaking and its errors,
// properties, the master peer, calls with their senders and argument types, networked objects and their
// stream, and a client that vanishes.
#include <gmock/gmock.h>

#include <enet/protocol.h>

#include <algorithm>
#include <cstddef>
#include <map>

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

// A bare ENet client that notes every protocol command the server sends it (pings, bandwidth limits,
// acknowledgements...), with the time it came: what the relay costs its peers below the messages.
class CommandListener {
 public:
  using Clock = std::chrono::steady_clock;
  explicit CommandListener(uint16_t port) {
    host_ = enet_host_create(nullptr, 1, engine::wire::kChannelCount, 0, 0);
    host_->intercept = &CommandListener::Intercept;
    Heard()[host_] = this;
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = port;
    enet_host_connect(host_, &a, engine::wire::kChannelCount, 0);
  }
  ~CommandListener() {
    Heard().erase(host_);
    enet_host_destroy(host_);
  }
  void Service() {
    ENetEvent ev;
    while (enet_host_service(host_, &ev, 0) > 0) {
      if (ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    }
  }
  int Count(int command) const {
    return static_cast<int>(std::count_if(heard.begin(), heard.end(), [&](auto& h) { return h.first == command; }));
  }
  // The median time between two commands of this kind, in milliseconds (0 with fewer than two).
  double MedianGapMs(int command) const {
    std::vector<double> gaps;
    Clock::time_point last{};
    for (auto& [c, t] : heard) {
      if (c != command) continue;
      if (last != Clock::time_point{}) gaps.push_back(std::chrono::duration<double, std::milli>(t - last).count());
      last = t;
    }
    if (gaps.empty()) return 0;
    std::sort(gaps.begin(), gaps.end());
    return gaps[gaps.size() / 2];
  }
  bool connected = false;
  std::vector<std::pair<int, Clock::time_point>> heard;

 private:
  static std::map<const ENetHost*, CommandListener*>& Heard() {
    static std::map<const ENetHost*, CommandListener*> m;
    return m;
  }
  // Walks the datagram's commands by their sizes in ENet's protocol header; hands it on unchanged.
  static int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*) {
    auto it = Heard().find(host);
    const uint8_t* d = host->receivedData;
    const std::size_t n = host->receivedDataLength;
    if (it == Heard().end() || n < 2) return 0;
    const unsigned peerId = static_cast<unsigned>(d[0] << 8 | d[1]);
    if (peerId & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return 0;
    std::size_t at = (peerId & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    auto be16 = [&](std::size_t i) { return static_cast<std::size_t>(d[i] << 8 | d[i + 1]); };
    while (at + sizeof(ENetProtocolCommandHeader) <= n) {
      const int command = d[at] & ENET_PROTOCOL_COMMAND_MASK;
      std::size_t size = 0, lengthAt = 0;  // lengthAt: where a send's data length sits, 0 for none
      switch (command) {
        case ENET_PROTOCOL_COMMAND_ACKNOWLEDGE: size = sizeof(ENetProtocolAcknowledge); break;
        case ENET_PROTOCOL_COMMAND_CONNECT: size = sizeof(ENetProtocolConnect); break;
        case ENET_PROTOCOL_COMMAND_VERIFY_CONNECT: size = sizeof(ENetProtocolVerifyConnect); break;
        case ENET_PROTOCOL_COMMAND_DISCONNECT: size = sizeof(ENetProtocolDisconnect); break;
        case ENET_PROTOCOL_COMMAND_PING: size = sizeof(ENetProtocolPing); break;
        case ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT: size = sizeof(ENetProtocolBandwidthLimit); break;
        case ENET_PROTOCOL_COMMAND_THROTTLE_CONFIGURE: size = sizeof(ENetProtocolThrottleConfigure); break;
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
          size = sizeof(ENetProtocolSendReliable);
          lengthAt = offsetof(ENetProtocolSendReliable, dataLength);
          break;
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
          size = sizeof(ENetProtocolSendUnreliable);
          lengthAt = offsetof(ENetProtocolSendUnreliable, dataLength);
          break;
        case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
          size = sizeof(ENetProtocolSendUnsequenced);
          lengthAt = offsetof(ENetProtocolSendUnsequenced, dataLength);
          break;
        case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
          size = sizeof(ENetProtocolSendFragment);
          lengthAt = offsetof(ENetProtocolSendFragment, dataLength);
          break;
        default: return 0;
      }
      if (at + size > n) return 0;
      if (lengthAt) size += be16(at + lengthAt);
      it->second->heard.emplace_back(command, Clock::now());
      at += size;
    }
    return 0;
  }
  ENetHost* host_ = nullptr;
};

class RelayUpkeepTest : public testsupport::RoomsTest {
 protected:
  std::vector<std::unique_ptr<CommandListener>> Listeners(int n) {
    std::vector<std::unique_ptr<CommandListener>> ls;
    for (int i = 0; i < n; ++i) ls.push_back(std::make_unique<CommandListener>(server_.Port()));
    EXPECT_TRUE(PumpUntil([&] {
      for (auto& l : ls) l->Service();
      return std::all_of(ls.begin(), ls.end(), [](auto& l) { return l->connected; });
    }));
    return ls;
  }
  void PumpListeners(std::vector<std::unique_ptr<CommandListener>>& ls, double seconds) {
    PumpUntil([&] {
      for (auto& l : ls) l->Service();
      return false;
    }, seconds);
  }
};

// ENet's own habit would send every connected peer a bandwidth limit within a second of any peer
// coming or going: with thousands connected, a send to all of them each second.
TEST_F(RelayUpkeepTest, PeersAlreadyConnectedAreToldNothingWhenOthersComeAndGo) {
  auto first = Listeners(1);
  {
    auto others = Listeners(3);
    PumpListeners(others, 0.2);
  }  // and they leave at once
  PumpListeners(first, 1.3);  // past the host's once-a-second throttle tick
  EXPECT_EQ(first[0]->Count(ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT), 0);
  EXPECT_GE(first[0]->Count(ENET_PROTOCOL_COMMAND_PING), 1) << "the listener hears the server at all";
}

// Peers that connected together must not be kept alive together for good (hundreds of pings in one
// send, every second): each is pinged on an interval of its own, about as often as ENet would.
TEST_F(RelayUpkeepTest, PeersThatCameTogetherArePingedOnIntervalsOfTheirOwn) {
  auto ls = Listeners(12);
  PumpListeners(ls, 3.5);
  std::vector<double> gaps;
  for (auto& l : ls) gaps.push_back(l->MedianGapMs(ENET_PROTOCOL_COMMAND_PING));
  const auto [lo, hi] = std::minmax_element(gaps.begin(), gaps.end());
  EXPECT_GT(*lo, 800.0);
  EXPECT_LT(*hi, 1400.0);
  EXPECT_GT(*hi - *lo, 50.0) << "all twelve pinged on one interval";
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
