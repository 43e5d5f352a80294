// The room client the game runs on: speaks the room service's protocol over ENet to ironrace-rooms.
//
// ENet runs on a thread of the client's own; each answer of the service is posted to the engine's main
// thread and handled there at the start of a frame, so every notification, call and streamed state
// reaches the game on the main thread, never inside the call that caused it. The client's view of its
// room (players, master, properties) lives on the main thread and changes only there.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/room.h"

namespace engine {

class EnetRoomClient : public RoomService, public EngineSystem {
 public:
  EnetRoomClient(Engine& engine, std::string host, uint16_t port);
  ~EnetRoomClient() override;
  EnetRoomClient(const EnetRoomClient&) = delete;
  EnetRoomClient& operator=(const EnetRoomClient&) = delete;

  // RoomService
  void Connect() override;
  void Disconnect() override;
  bool IsConnected() const override { return connected_; }
  bool IsConnectedAndReady() const override { return connected_ && !busy_; }
  void SetNickName(std::string name) override;
  std::string NickName() const override { return nick_; }
  void JoinRandomRoom() override;
  void CreateRoom(const std::string& name, const RoomOptions& options) override;
  void JoinRoom(const std::string& name) override;
  void JoinRandomOrCreateRoom(const std::string& name, const RoomOptions& options) override;
  void LeaveRoom() override;
  bool InRoom() const override { return !room_.empty(); }
  std::string RoomName() const override { return room_; }
  int PlayerCount() const override { return static_cast<int>(players_.size()); }
  int MaxPlayers() const override { return InRoom() ? maxPlayers_ : 0; }
  std::vector<RoomPlayer> Players() const override;
  std::vector<RoomPlayer> OtherPlayers() const override;
  int LocalActor() const override { return actor_; }
  bool IsMasterClient() const override { return InRoom() && master_ == actor_; }
  int MasterActor() const override { return InRoom() ? master_ : 0; }
  void SetRoomProperty(const std::string& key, RoomValue value) override;
  std::optional<RoomValue> GetRoomProperty(const std::string& key) const override;
  void AddListener(RoomListener* listener) override;
  void RemoveListener(RoomListener* listener) override;
  void RegisterView(NetworkView& view) override;
  void UnregisterView(NetworkView& view) override;
  void SendCall(NetworkView& view, std::string_view name, RoomTarget target, const RoomArgs& args) override;
  SceneObject* InstantiateNetworked(const std::string& templateName, const Vec3& position, const Quat& rotation,
                                    int group = 0, const RoomArgs& data = {}) override;
  float SerializationInterval() const override { return serialize_interval_; }
  void SetSerializationInterval(float seconds) override;

  // The room's place of the last call of this name that this peer sent, once the service confirmed
  // it (0 before). Calls of one room are numbered in the order the service relayed them.
  uint32_t LastSentCallSeq(const std::string& name) const;
  bool CallConfirmed(const std::string& name) const override { return LastSentCallSeq(name) != 0; }

  // Bytes this client sent and received as streamed state (for bandwidth figures).
  uint64_t StateBytesSent() const { return state_bytes_sent_; }
  uint64_t StateBytesReceived() const { return state_bytes_received_; }

  // EngineSystem
  void BeforeUpdate() override;
  void SceneLoaded(int buildIndex) override;

 private:
  struct Outgoing {
    std::vector<uint8_t> bytes;
    uint8_t channel = 0;
    bool reliable = true;
  };
  enum class Command { None, Connect, Disconnect };

  void Send(const wire::Message& m);
  bool CheckCreate(const std::string& name, const RoomOptions& options);
  void SendState(const wire::Message& m);
  void NetLoop();
  void Handle(wire::Message& m);
  void LostConnection(const std::string& cause);
  template <class F>
  void Notify(F fn);
  void ClearRoom();
  NetworkView* FindView(int viewId) const;
  void CreateRemoteObject(const wire::ObjectInfo& o);
  void DestroyObjectsOf(int owner);
  void DestroyAllNetworked();
  void SerializeOwned();

  Engine& engine_;
  std::string host_;
  uint16_t port_;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);

  // --- main thread ---
  bool connected_ = false;
  bool connecting_ = false;
  bool busy_ = false;  // a join, create or leave is on its way
  std::string nick_;
  std::string room_;
  int actor_ = 0;
  int master_ = 0;
  int maxPlayers_ = 0;
  std::map<int, std::string> players_;  // actor -> nickname
  std::map<std::string, RoomValue> props_;
  std::vector<RoomListener*> listeners_;
  std::map<int, NetworkView*> views_;
  NetworkedObjects networked_;
  int next_view_ = 1;
  std::map<std::string, uint32_t> sent_seq_;
  float serialize_interval_ = 0.05f;
  double next_serialize_ = 0;
  RoomStream scratch_{true};
  uint64_t state_bytes_sent_ = 0;
  std::atomic<uint64_t> state_bytes_received_{0};

  // --- shared with the network thread (under mu_) ---
  std::mutex mu_;
  std::condition_variable wake_;
  std::vector<Outgoing> outbox_;
  Command command_ = Command::None;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace engine
