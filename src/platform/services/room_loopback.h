// A room service inside one process: a hub of rooms and any number of peers, each peer a client bound to
// an engine (several peers may share one engine). Used by tests and by local play against oneself.
//
// Everything a peer sends reaches the others on a later frame of their engine: calls, notifications,
// networked objects and streamed states are queued and delivered when the receiving engine's systems
// run at the start of its next frame's update phase. The first peer in a room is its master; when the
// master leaves, the remaining peer with the lowest actor number takes over.
#pragma once

#include <deque>
#include <memory>

#include "platform/services/room.h"

namespace engine {

class LoopbackRoomClient;

class LoopbackRoomHub {
 public:
  LoopbackRoomHub();
  ~LoopbackRoomHub();
  LoopbackRoomHub(const LoopbackRoomHub&) = delete;
  LoopbackRoomHub& operator=(const LoopbackRoomHub&) = delete;

  // A new peer on `engine`; it belongs to the caller and must not outlive the hub.
  std::unique_ptr<LoopbackRoomClient> CreateClient(Engine& engine);
  std::size_t RoomCount() const;

  // Every room-wide call the hub carried, in order (what a server's log would show).
  struct CallRecord {
    int senderActor;
    int viewId;
    std::string name;
    RoomTarget target;
  };
  const std::vector<CallRecord>& CallLog() const;
  int CountCalls(std::string_view name) const;

  // Limits a server enforces on what peers send.
  static constexpr std::size_t kMaxNameLength = 64;    // call, room, property and template names
  static constexpr std::size_t kMaxArgs = 16;           // values of one call or one state
  static constexpr std::size_t kMaxStringValue = 256;   // bytes of one string value

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

class LoopbackRoomClient : public RoomService, public EngineSystem {
 public:
  LoopbackRoomClient(LoopbackRoomHub& hub, Engine& engine);
  ~LoopbackRoomClient() override;

  // RoomService
  void Connect() override;
  void Disconnect() override;
  bool IsConnected() const override;
  bool IsConnectedAndReady() const override { return IsConnected() && !busy_; }
  void SetNickName(std::string name) override;
  std::string NickName() const override { return nick_; }
  void JoinRandomRoom() override;
  void CreateRoom(const std::string& name, const RoomOptions& options) override;
  void JoinRoom(const std::string& name) override;
  void JoinRandomOrCreateRoom(const std::string& name, const RoomOptions& options) override;
  void LeaveRoom() override;
  bool InRoom() const override;
  std::string RoomName() const override;
  int PlayerCount() const override;
  int MaxPlayers() const override;
  std::vector<RoomPlayer> Players() const override;
  std::vector<RoomPlayer> OtherPlayers() const override;
  int LocalActor() const override { return actor_; }
  bool IsMasterClient() const override;
  void SetRoomProperty(const std::string& key, RoomValue value) override;
  std::optional<RoomValue> GetRoomProperty(const std::string& key) const override;
  void AddListener(RoomListener* listener) override;
  void RemoveListener(RoomListener* listener) override;
  void RegisterView(NetworkView& view) override;
  void UnregisterView(NetworkView& view) override;
  void SendCall(NetworkView& view, std::string_view name, RoomTarget target, const RoomArgs& args) override;
  SceneObject* InstantiateNetworked(const std::string& templateName, const Vec3& position,
                                    const Quat& rotation, int group = 0, const RoomArgs& data = {}) override;
  float SerializationInterval() const override { return serialize_interval_; }
  void SetSerializationInterval(float seconds) override;

  // EngineSystem: delivers what arrived before this frame, then serializes the owned views when due.
  void BeforeUpdate() override;
  void SceneLoaded(int buildIndex) override;

  // Delivers at once whatever is queued, regardless of frames (tests driving clients without a frame).
  void Flush();
  Engine& engine() { return engine_; }
  NetworkView* FindView(int viewId) const;
  std::size_t PendingCount() const { return inbox_.size(); }

 private:
  friend struct LoopbackRoomHub::Impl;
  struct Pending {
    uint64_t frame;  // the receiving engine's frame count when queued
    std::function<void()> deliver;
  };
  void Enqueue(std::function<void()> fn);
  void Notify(const std::function<void(RoomListener&)>& fn);
  void DeliverDue(bool all);
  void SerializeOwned();
  void CreateRemoteObject(int viewId, int owner, const std::string& templateName, const Vec3& position,
                          const Quat& rotation);
  void DestroyObjectsOf(int owner);
  void DestroyAllNetworked();
  bool Live() const;  // the hub still exists

  LoopbackRoomHub& hub_;
  Engine& engine_;
  std::weak_ptr<char> hub_alive_;
  bool connected_ = false;
  bool busy_ = false;
  std::string nick_;
  int actor_ = 0;
  int room_ = -1;  // hub room id
  std::deque<Pending> inbox_;
  std::vector<RoomListener*> listeners_;
  std::unordered_map<int, NetworkView*> views_;
  NetworkedObjects networked_;  // the objects built for the room
  float serialize_interval_ = 0.1f;
  double next_serialize_ = 0;
  RoomStream scratch_{true};
  std::vector<int> serialize_ids_;
};

}  // namespace engine
