// A real ironrace-rooms on a loopback port, serviced in the test's own thread, and helpers for clients:
// game clients (EnetRoomClient on the test's engine) and raw ENet peers that send whatever bytes a test
// wants.
#pragma once

#include <enet/enet.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/room_enet.h"
#include "rooms/RoomServer.h"
#include "support/engine_fixture.h"

namespace testsupport {

// Records the notifications of one client, as text.
class RoomRecorder : public engine::RoomListener {
 public:
  void OnConnectedToMaster() override { Add("connected"); }
  void OnDisconnected(const std::string& c) override { Add("disconnected:" + c); }
  void OnCreatedRoom() override { Add("created"); }
  void OnJoinedRoom() override { Add("joined"); }
  void OnJoinRandomFailed(int, const std::string& m) override { Add("randomFailed:" + m); }
  void OnJoinRoomFailed(int, const std::string& m) override { Add("joinFailed:" + m); }
  void OnCreateRoomFailed(int, const std::string& m) override { Add("createFailed:" + m); }
  void OnLeftRoom() override { Add("left"); }
  void OnPlayerEnteredRoom(const engine::RoomPlayer& p) override { Add("entered:" + p.nickName); }
  void OnPlayerLeftRoom(const engine::RoomPlayer& p) override { Add("playerLeft:" + p.nickName); }
  void OnMasterClientSwitched(const engine::RoomPlayer& p) override { Add("master:" + std::to_string(p.actorNumber)); }
  void OnRoomPropertyChanged(const std::string& k) override { Add("property:" + k); }
  bool Has(const std::string& e) const {
    for (auto& x : events)
      if (x == e) return true;
    return false;
  }
  void Add(std::string e) { events.push_back(std::move(e)); }
  std::vector<std::string> events;
};

// A bare ENet peer of the server, for bytes no game client would send.
class RawPeer {
 public:
  explicit RawPeer(uint16_t port) {
    host_ = enet_host_create(nullptr, 1, engine::wire::kChannelCount, 0, 0);
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = port;
    peer_ = enet_host_connect(host_, &a, engine::wire::kChannelCount, 0);
  }
  ~RawPeer() {
    if (host_) {
      if (peer_ && !vanished_) enet_peer_disconnect_now(peer_, engine::wire::kByeCode);
      enet_host_destroy(host_);
    }
  }
  void Service() {
    ENetEvent ev;
    while (host_ && enet_host_service(host_, &ev, 0) > 0) {
      if (ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (ev.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true;
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        std::string err;
        if (auto m = engine::wire::Decode(ev.packet->data, ev.packet->dataLength, err)) received.push_back(*m);
        enet_packet_destroy(ev.packet);
      }
    }
  }
  void SendBytes(const std::vector<uint8_t>& b, uint8_t channel = engine::wire::kReliableChannel) {
    ENetPacket* p = enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE);
    enet_peer_send(peer_, channel, p);
    enet_host_flush(host_);
  }
  void Send(const engine::wire::Message& m, uint8_t channel = engine::wire::kReliableChannel) {
    SendBytes(engine::wire::Encode(m), channel);
  }
  // Goes silent without a word, as a phone that lost its network.
  void Vanish() {
    vanished_ = true;
    enet_host_destroy(host_);
    host_ = nullptr;
  }
  template <class T>
  int Count() const {
    int n = 0;
    for (auto& m : received) n += std::holds_alternative<T>(m);
    return n;
  }
  bool connected = false;
  bool disconnected = false;
  std::vector<engine::wire::Message> received;

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool vanished_ = false;
};

class RoomsTest : public EngineTest {
 protected:
  explicit RoomsTest(ironrace::rooms::ServerConfig config = {}) : server_(std::move(config)) {
    std::string error;
    started_ = server_.Start(error);
    EXPECT_TRUE(started_) << error;
  }

  std::unique_ptr<engine::EnetRoomClient> Client(const std::string& nick, RoomRecorder* rec = nullptr,
                                                 bool connect = true) {
    auto c = std::make_unique<engine::EnetRoomClient>(engine(), "127.0.0.1", server_.Port());
    c->SetNickName(nick);
    if (rec) c->AddListener(rec);
    if (connect) {
      c->Connect();
      auto* raw = c.get();
      EXPECT_TRUE(PumpUntil([raw] { return raw->IsConnectedAndReady(); })) << nick << " did not connect";
    }
    return c;
  }

  // Services the server, the raw peers and the engine (frames of no time) until `done` or `seconds` of
  // real time pass.
  bool PumpUntil(const std::function<bool()>& done, double seconds = 5.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      Pump();
      if (done()) return true;
    }
    return false;
  }
  void Pump() {
    server_.Service(1);
    for (auto* r : raws_) r->Service();
    engine().Frame(0.0f);
  }
  // Pumps for a while with nothing to wait for (to show that something does not happen).
  void PumpFor(double seconds) { PumpUntil([] { return false; }, seconds); }

  RawPeer& Raw() {
    raw_storage_.push_back(std::make_unique<RawPeer>(server_.Port()));
    RawPeer* r = raw_storage_.back().get();
    raws_.push_back(r);
    EXPECT_TRUE(PumpUntil([r] { return r->connected; }));
    return *r;
  }

  ironrace::rooms::RoomServer server_;
  bool started_ = false;
  std::vector<std::unique_ptr<RawPeer>> raw_storage_;
  std::vector<RawPeer*> raws_;
};

}  // namespace testsupport
