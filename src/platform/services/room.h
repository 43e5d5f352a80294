// The room service: rooms of peers, room properties and nicknames, the master peer, room-wide calls on
// networked views, and networked objects created by template name whose state is streamed.
//
// Every notification, every received call and every streamed state arrives on the main thread, inside a
// frame of the engine the client belongs to (never inside the call that caused it). Room-wide calls to
// `All` run at once on the sender and later on the others.
#pragma once

#include <memory>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/services/room_wire.h"

namespace engine {

class RoomService;

// What calls, properties and states are made of on the wire: RoomValue and RoomArgs (room_wire.h).

namespace detail {
// Nothing the game sends is NaN or infinite; such a number from a peer would poison health, speed or
// positions wherever it lands.
inline bool WireFinite(float v) { return std::isfinite(v); }
inline bool WireFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool WireFinite(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
template <class T>
bool WireFinite(const T&) {
  return true;
}
}  // namespace detail

// Typed read of one argument; false when it is missing, of another type or a number that is not finite
// (a peer's input is never trusted to match what the receiver expects).
template <class T>
bool ArgAs(const RoomArgs& args, std::size_t i, T& out) {
  if (i >= args.size()) return false;
  if (const T* v = std::get_if<T>(&args[i]); v && detail::WireFinite(*v)) {
    out = *v;
    return true;
  }
  return false;
}

enum class RoomTarget {
  Others,  // every other peer of the room
  All,     // every peer, the sender included (where it runs at once)
};

struct RoomOptions {
  int maxPlayers = 2;
  bool isVisible = true;  // offered to random joining
  std::map<std::string, RoomValue> customProperties;
};

struct RoomPlayer {
  int actorNumber = 0;
  std::string nickName;
  bool isLocal = false;
  bool isMaster = false;
};

// The state of one networked object for one serialization: written by its owner, read by the others,
// in the same order.
class RoomStream {
 public:
  explicit RoomStream(bool writing, std::vector<RoomValue> values = {})
      : writing_(writing), values_(std::move(values)) {}
  bool isWriting() const { return writing_; }
  bool isReading() const { return !writing_; }
  // Built in place: a value handed over as a temporary variant trips GCC's uninitialised-use check.
  template <class T>
  void SendNext(T&& v) {
    values_.emplace_back(std::forward<T>(v));
  }
  // The next value; monostate once the stream is exhausted.
  RoomValue ReceiveNext() { return read_ < values_.size() ? values_[read_++] : RoomValue{}; }
  // The next value as T; false (and nothing consumed) when it is missing or of another type.
  template <class T>
  bool Receive(T& out) {
    if (!ArgAs(values_, read_, out)) return false;
    ++read_;
    return true;
  }
  std::size_t Count() const { return values_.size(); }
  const std::vector<RoomValue>& values() const { return values_; }
  void Reset(bool writing) { writing_ = writing; values_.clear(); read_ = 0; }

 private:
  bool writing_;
  std::vector<RoomValue> values_;
  std::size_t read_ = 0;
};

// A component that streams state through the networked view of its object.
class RoomObserver {
 public:
  virtual ~RoomObserver() = default;
  virtual void OnSerializeView(RoomStream& stream) = 0;
};

// The networked view of a scene object: its identity in the room, its owner, and the room-wide calls it
// can receive. Scene views (placed in a scene) get a fixed id that is the same on every peer and owner 0;
// networked objects get their id from the service.
// Who sent a received call, as the room service knows it (never as the sender claims): the actor
// number in the room (0 when unknown, as for a call run before any room), and the call's place in the
// room's order of calls (0 when the service keeps none).
struct RoomCallInfo {
  int sender = 0;
  uint32_t seq = 0;
};

class NetworkView : public Component {
 public:
  using Handler = std::function<void(const RoomArgs&)>;
  using SenderHandler = std::function<void(const RoomArgs&, const RoomCallInfo&)>;

  int viewId = 0;
  int ownerActor = 0;            // 0: a scene view
  RoomService* room = nullptr;   // null: RoomService::Default() when the view wakes; set it before it wakes or use Bind

  // True when this peer writes the view's state: its creator, or for a scene view the master peer.
  bool IsMine() const;
  // Names a call this view answers. The handler checks its own arguments.
  void RegisterRpc(std::string name, Handler handler);
  // Names a call whose handler also learns who sent it (to check that a call came from the right peer).
  void RegisterRpcFrom(std::string name, SenderHandler handler);
  // Sends a room-wide call of this view. Without a room (an offline battle) nothing is sent.
  void RPC(std::string_view name, RoomTarget target, RoomArgs args = {});
  // Runs a received call; false (and a warning in the log) for a name this view does not answer.
  bool Invoke(std::string_view name, const RoomArgs& args, const RoomCallInfo& info = {});
  // Asks every RoomObserver component of the object to write or read.
  void Serialize(RoomStream& stream);
  // Gives the view its room, identity and owner and registers it (a view set up after it woke).
  void Bind(RoomService* service, int id, int owner = 0);
  // The room is going away: forget it without telling it.
  void Forget();

  void Awake() override;
  void OnDestroy() override;

 private:
  // The room while it lives; null once it is gone (or never set).
  RoomService* Room() const;
  std::unordered_map<std::string, SenderHandler> handlers_;
  bool registered_ = false;
  mutable RoomService* tracked_ = nullptr;  // the room whose liveness `room_alive_` holds
  mutable std::weak_ptr<char> room_alive_;
};

// Notifications of the room service; every hook has an empty default.
class RoomListener {
 public:
  virtual ~RoomListener() = default;
  virtual void OnConnectedToMaster() {}
  virtual void OnDisconnected(const std::string& /*cause*/) {}
  virtual void OnCreatedRoom() {}
  virtual void OnCreateRoomFailed(int /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRoomFailed(int /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinRandomFailed(int /*code*/, const std::string& /*message*/) {}
  virtual void OnLeftRoom() {}
  virtual void OnPlayerEnteredRoom(const RoomPlayer& /*player*/) {}
  virtual void OnPlayerLeftRoom(const RoomPlayer& /*player*/) {}
  virtual void OnMasterClientSwitched(const RoomPlayer& /*newMaster*/) {}
  // Another peer set a property of the room (the setter's own change is applied at once, unannounced).
  virtual void OnRoomPropertyChanged(const std::string& /*key*/) {}
};

// Error codes of failed room operations.
namespace room_errors {
inline constexpr int kNoRoom = 32760;        // no open room for random joining
inline constexpr int kRoomExists = 32766;    // a room of that name exists
inline constexpr int kRoomFull = 32765;
inline constexpr int kRoomNotFound = 32758;  // no such room, or closed
inline constexpr int kNotConnected = 32762;
inline constexpr int kInvalid = 32767;       // malformed request (name, options)
}  // namespace room_errors

// The networked objects a room client has built on its peer, by view id: its own and the copies of the
// other peers' objects. Both room clients keep theirs in one of these.
class NetworkedObjects {
 public:
  // Builds the template at the pose with its view bound to `service` as `viewId`, owned by `owner`.
  // Null (and an error in the log) when this peer has no such template; `own` names the case in it.
  SceneObject* Build(Engine& engine, RoomService& service, const std::string& templateName, const Vec3& position,
                     const Quat& rotation, int viewId, int owner, bool own);
  bool Has(int viewId) const { return objects_.count(viewId) != 0; }
  // Destroys the objects owned by `owner` (a peer that left), or all of them (this peer left).
  void DestroyOwnedBy(Engine& engine, int owner);
  void DestroyAll(Engine& engine);
  // Forgets the objects that are gone (with their scene).
  void ForgetGone();

 private:
  std::unordered_map<int, Ref<SceneObject>> objects_;
};

class RoomService {
 public:
  virtual ~RoomService() = default;
  // Expires when the service is destroyed; views hold it so a view never calls a service that is gone.
  std::weak_ptr<char> Alive() const { return alive_; }

  // The service the game's views use unless given another; may be null (no online play).
  static RoomService* Default();
  static void SetDefault(RoomService* service);

  // --- connection ---
  virtual void Connect() = 0;     // OnConnectedToMaster follows
  virtual void Disconnect() = 0;  // leaves any room; OnDisconnected follows
  virtual bool IsConnected() const = 0;
  virtual bool IsConnectedAndReady() const = 0;  // connected and not busy joining or leaving
  virtual void SetNickName(std::string name) = 0;
  virtual std::string NickName() const = 0;

  // --- matchmaking ---
  virtual void JoinRandomRoom() = 0;  // OnJoinedRoom or OnJoinRandomFailed
  virtual void CreateRoom(const std::string& name, const RoomOptions& options) = 0;  // OnCreatedRoom + OnJoinedRoom
  virtual void JoinRoom(const std::string& name) = 0;  // OnJoinedRoom or OnJoinRoomFailed
  // Joins an open visible room or, when there is none, creates this one (OnCreatedRoom + OnJoinedRoom,
  // or OnCreateRoomFailed), as one step of the service: two searchers at the same instant meet.
  virtual void JoinRandomOrCreateRoom(const std::string& name, const RoomOptions& options) = 0;
  virtual void LeaveRoom() = 0;  // OnLeftRoom; the peer's networked objects go with it

  // --- the current room ---
  virtual bool InRoom() const = 0;
  virtual std::string RoomName() const = 0;
  virtual int PlayerCount() const = 0;
  virtual int MaxPlayers() const = 0;
  virtual std::vector<RoomPlayer> Players() const = 0;       // by actor number
  virtual std::vector<RoomPlayer> OtherPlayers() const = 0;
  virtual int LocalActor() const = 0;                         // 0 outside a room
  virtual bool IsMasterClient() const = 0;
  // Actor number of the room's master peer; 0 outside a room.
  virtual int MasterActor() const {
    for (auto& p : Players())
      if (p.isMaster) return p.actorNumber;
    return 0;
  }
  virtual void SetRoomProperty(const std::string& key, RoomValue value) = 0;
  virtual std::optional<RoomValue> GetRoomProperty(const std::string& key) const = 0;

  virtual void AddListener(RoomListener* listener) = 0;
  virtual void RemoveListener(RoomListener* listener) = 0;

  // --- views, calls and networked objects ---
  virtual void RegisterView(NetworkView& view) = 0;
  virtual void UnregisterView(NetworkView& view) = 0;
  virtual void SendCall(NetworkView& view, std::string_view name, RoomTarget target, const RoomArgs& args) = 0;
  // True once the service has taken this peer's last call of that name into the room's order of calls:
  // every call of another peer ordered before it has then been delivered here. A service that keeps no
  // order confirms at once.
  virtual bool CallConfirmed(const std::string& /*name*/) const { return true; }
  // Builds the template on this peer at once (owned by it) and on every other peer of the room later.
  // Null when not in a room or the template is unknown.
  virtual SceneObject* InstantiateNetworked(const std::string& templateName, const Vec3& position,
                                            const Quat& rotation, int group = 0, const RoomArgs& data = {}) = 0;
  // Seconds between two serializations of the owned networked views.
  virtual float SerializationInterval() const = 0;
  virtual void SetSerializationInterval(float seconds) = 0;

 private:
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace engine
