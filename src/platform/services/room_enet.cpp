/*
 * Runs a room client over ENet with one background thread for the socket and the engine's main
 * thread for everything the game sees. Requests encode a message into an outbox guarded by a
 * mutex; the network thread sends it, decodes what arrives and posts each message back to the main
 * thread, where Handle updates the room state and calls listeners and views. Room state, views and
 * listeners therefore belong to the main thread, while the pending command and the outbox are
 * shared under the lock. Connect must come first, since most requests are refused, ignored or
 * answered with a failure hook until the service's Welcome has been handled.
 */
#include "platform/services/room_enet.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>

#include "platform/core/log.h"

namespace engine {

namespace {

// Milliseconds without an answer after which the service counts as gone.
constexpr uint32_t kTimeoutMs = 5000;
// Shorter than kTimeoutMs, so a failed connection attempt is reported sooner than the loss of an
// established one.
constexpr uint32_t kConnectTimeoutMs = 3000;

}  // namespace

// The thread starts last, when the host, the port and the other members it reads are already
// initialised and the transport is set up.
EnetRoomClient::EnetRoomClient(Engine& engine, std::string host, uint16_t port)
    : engine_(engine), host_(std::move(host)), port_(port) {
  wire::InitTransportOnce();
  engine_.AddSystem(this);
  thread_ = std::thread([this] { NetLoop(); });
}

// The thread is joined before anything is torn down, because NetLoop uses this object's members
// throughout. The views are then told to forget the client without unregistering, which would
// erase from views_ while this loop walks it.
EnetRoomClient::~EnetRoomClient() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    command_ = Command::Disconnect;
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  for (auto& [id, v] : views_) v->Forget();
  engine_.RemoveSystem(this);
}

// ------------------------------------------------------------------ the network thread

void EnetRoomClient::NetLoop() {
  // No local address makes this a client-only host, with room for one peer and no bandwidth
  // limits.
  ENetHost* host = enet_host_create(nullptr, 1, wire::kChannelCount, 0, 0);
  if (!host) {
    log::Error("Room client: cannot open a UDP socket");
    return;
  }
  // Limits both directions: ENet refuses to send a packet above 65536 bytes, and the send code
  // below then destroys it.
  host->maximumPacketSize = 64 * 1024;
  ENetPeer* peer = nullptr;
  bool up = false;
  std::weak_ptr<char> alive = alive_;
  // Moves work to the main thread. The weak pointer is checked when the task runs, so a task still
  // queued after the client is destroyed does nothing.
  auto post = [this, alive](std::function<void(EnetRoomClient&)> fn) {
    engine_.Post([this, alive, fn = std::move(fn)] {
      if (!alive.expired()) fn(*this);
    });
  };
  auto lost = [&](std::string cause) {
    post([cause](EnetRoomClient& c) { c.LostConnection(cause); });
  };

  while (!stop_) {
    std::vector<Outgoing> out;
    Command cmd = Command::None;
    {
      std::lock_guard<std::mutex> lock(mu_);
      cmd = command_;
      command_ = Command::None;
      // Messages stay queued until the connection is up. The Hello that Connect puts in the outbox
      // thus waits out the handshake and is the first message to leave.
      if (up) out.swap(outbox_);
    }
    if (cmd == Command::Connect && !peer) {
      ENetAddress addr{};
      // A literal IP address is tried first; a host name falls through to a DNS lookup, which may
      // block but holds up only this thread and not a frame.
      if (enet_address_set_host_ip(&addr, host_.c_str()) != 0 && enet_address_set_host(&addr, host_.c_str()) != 0) {
        lost("cannot resolve the room service's address " + host_);
      } else {
        addr.port = port_;
        peer = enet_host_connect(host, &addr, wire::kChannelCount, 0);
        if (!peer) lost("cannot reach the room service");
        else enet_peer_timeout(peer, 0, kConnectTimeoutMs, kConnectTimeoutMs);
      }
    } else if (cmd == Command::Disconnect && peer) {
      // This ENet call raises no disconnect event, so the peer pointer and the up flag have to be
      // reset here.
      enet_peer_disconnect_now(peer, wire::kByeCode);
      peer = nullptr;
      up = false;
      std::lock_guard<std::mutex> lock(mu_);
      outbox_.clear();
    }
    for (auto& o : out) {
      if (!peer) break;
      ENetPacket* p = enet_packet_create(o.bytes.data(), o.bytes.size(), o.reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
      // ENet takes ownership of the packet only when the send succeeds; after a failure it is
      // still ours to destroy.
      if (enet_peer_send(peer, o.channel, p) != 0) enet_packet_destroy(p);
    }
    ENetEvent ev;
    // Waiting up to 2 ms for traffic paces the loop, so an idle thread does not spin and a queued
    // message is picked up soon. Further events are drained below without waiting.
    int got = enet_host_service(host, &ev, 2);
    while (got > 0) {
      if (ev.type == ENET_EVENT_TYPE_CONNECT && ev.peer == peer) {
        up = true;
        // The handshake is over, so the longer limit for an established connection replaces the
        // connecting one.
        enet_peer_timeout(peer, 0, kTimeoutMs, kTimeoutMs);
      } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT && ev.peer == peer) {
        // If the peer goes before up was set, the attempt itself failed, which gives a different
        // cause from losing a working connection.
        lost(up ? "the room service is gone" : "cannot reach the room service");
        peer = nullptr;
        up = false;
        std::lock_guard<std::mutex> lock(mu_);
        outbox_.clear();
      } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        std::string error;
        auto m = wire::Decode(ev.packet->data, ev.packet->dataLength, error);
        // Counted from the raw packet, before the decoding result is checked, so dropped messages
        // on the state channel are included.
        if (ev.channelID == wire::kStateChannel) state_bytes_received_ += ev.packet->dataLength;
        enet_packet_destroy(ev.packet);
        if (!m) {
          log::Warning("Room client: message from the service dropped: " + error);
        } else {
          // A std::function must be copyable; sharing the message keeps such copies cheap and lets
          // Handle move values out of it.
          auto shared = std::make_shared<wire::Message>(std::move(*m));
          post([shared](EnetRoomClient& c) { c.Handle(*shared); });
        }
      }
      got = enet_host_check_events(host, &ev);
    }
    enet_host_flush(host);
  }
  if (peer && up) {
    // What the game sent last (a leave, the last calls) goes out before a graceful goodbye.
    std::vector<Outgoing> out;
    {
      std::lock_guard<std::mutex> lock(mu_);
      out.swap(outbox_);
    }
    for (auto& o : out) {
      ENetPacket* p = enet_packet_create(o.bytes.data(), o.bytes.size(), o.reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
      if (enet_peer_send(peer, o.channel, p) != 0) enet_packet_destroy(p);
    }
    // Unlike the immediate disconnect above, this one waits until the queued packets have been
    // sent. The loop below gives it about 250 ms, time the destructor spends waiting in join, and
    // discards whatever still arrives.
    enet_peer_disconnect_later(peer, wire::kByeCode);
    ENetEvent ev;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    while (std::chrono::steady_clock::now() < until && enet_host_service(host, &ev, 10) >= 0) {
      if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
        peer = nullptr;
        break;
      }
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    }
  }
  // No confirmation came in time, or the peer never finished connecting: drop it locally without
  // further exchange.
  if (peer) enet_peer_reset(peer);
  enet_host_destroy(host);
}

// Puts the message on the reliable channel, where ENet delivers in order; calls, properties and
// room requests rely on that order.
void EnetRoomClient::Send(const wire::Message& m) {
  std::lock_guard<std::mutex> lock(mu_);
  outbox_.push_back({wire::Encode(m), wire::kReliableChannel, true});
}

// State goes unreliably on its own channel: a lost update is not resent, as a newer one follows at
// the next serialization. The bytes are encoded before taking the lock to keep it short.
void EnetRoomClient::SendState(const wire::Message& m) {
  auto bytes = wire::Encode(m);
  state_bytes_sent_ += bytes.size();
  std::lock_guard<std::mutex> lock(mu_);
  outbox_.push_back({std::move(bytes), wire::kStateChannel, false});
}

// ------------------------------------------------------------------ main thread: requests

template <class F>
void EnetRoomClient::Notify(F fn) {
  // Hooks raised by a request are posted rather than called, so the game never gets one from
  // inside its own call.
  std::weak_ptr<char> alive = alive_;
  engine_.Post([this, alive, fn] {
    if (alive.expired()) return;
    // Copy: a listener may unregister itself (or another) from its hook.
    auto listeners = listeners_;
    // The copy keeps the loop valid while hooks change the list; checking the live list as well
    // skips a listener that an earlier hook has just removed.
    for (auto* l : listeners)
      if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) fn(*l);
  });
}

// Does nothing while connected or connecting. Clearing the outbox keeps leftovers of an earlier
// connection from going out ahead of the Hello.
void EnetRoomClient::Connect() {
  if (connected_ || connecting_) return;
  connecting_ = true;
  {
    std::lock_guard<std::mutex> lock(mu_);
    command_ = Command::Connect;
    outbox_.clear();
    outbox_.push_back({wire::Encode(wire::Hello{wire::kProtocolVersion, nick_}), wire::kReliableChannel, true});
  }
  wake_.notify_all();
}

// The flags drop at once, without waiting for the network thread. Handle then ignores messages
// already posted, and LostConnection returns early, so the game hears of this disconnect once.
void EnetRoomClient::Disconnect() {
  if (!connected_ && !connecting_) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    command_ = Command::Disconnect;
  }
  ClearRoom();
  connected_ = connecting_ = busy_ = false;
  Notify([](RoomListener& l) { l.OnDisconnected("DisconnectByClientLogic"); });
}

// Already runs as a posted task on the main thread, so the hooks are called directly. The room is
// cleared first, and listeners find no room when OnDisconnected arrives.
void EnetRoomClient::LostConnection(const std::string& cause) {
  if (!connected_ && !connecting_) return;
  log::Warning("Room service: " + cause);
  ClearRoom();
  connected_ = connecting_ = busy_ = false;
  for (auto* l : std::vector<RoomListener*>(listeners_)) l->OnDisconnected(cause);
}

// Before a connection the name is only stored, and the next Hello carries it. Inside a room the
// local player's entry is updated at once.
void EnetRoomClient::SetNickName(std::string name) {
  if (name.size() > wire::kMaxNameLength) name.resize(wire::kMaxNameLength);
  nick_ = std::move(name);
  if (connected_) Send(wire::SetNick{nick_});
  if (InRoom()) players_[actor_] = nick_;
}

void EnetRoomClient::JoinRandomRoom() {
  if (!connected_) return Notify([](RoomListener& l) { l.OnJoinRandomFailed(room_errors::kNotConnected, "not connected"); });
  busy_ = true;
  Send(wire::JoinRandom{});
}

// Shared check for both creating requests. It reports the failure itself, so a caller only returns
// on false and busy_ stays untouched.
bool EnetRoomClient::CheckCreate(const std::string& name, const RoomOptions& options) {
  if (!connected_) {
    Notify([](RoomListener& l) { l.OnCreateRoomFailed(room_errors::kNotConnected, "not connected"); });
    return false;
  }
  bool fits = wire::NameFits(name) && options.customProperties.size() <= wire::kMaxProperties;
  for (auto& [k, v] : options.customProperties) fits = fits && wire::NameFits(k) && wire::ValueFits(v);
  if (!fits) Notify([](RoomListener& l) { l.OnCreateRoomFailed(room_errors::kInvalid, "invalid room name or options"); });
  return fits;
}

void EnetRoomClient::CreateRoom(const std::string& name, const RoomOptions& options) {
  if (!CheckCreate(name, options)) return;
  busy_ = true;
  Send(wire::CreateRoom{name, options.maxPlayers, options.isVisible, options.customProperties});
}

void EnetRoomClient::JoinRandomOrCreateRoom(const std::string& name, const RoomOptions& options) {
  if (!CheckCreate(name, options)) return;
  busy_ = true;
  Send(wire::JoinRandomOrCreate{{name, options.maxPlayers, options.isVisible, options.customProperties}});
}

void EnetRoomClient::JoinRoom(const std::string& name) {
  if (!connected_) return Notify([](RoomListener& l) { l.OnJoinRoomFailed(room_errors::kNotConnected, "not connected"); });
  // A name that does not fit is answered locally as a room not found, without asking the service.
  if (!wire::NameFits(name)) return Notify([](RoomListener& l) { l.OnJoinRoomFailed(room_errors::kRoomNotFound, "room not found"); });
  busy_ = true;
  Send(wire::JoinRoom{name});
}

// The message is queued before ClearRoom, and busy_ stays set until the service answers with Left,
// which is when OnLeftRoom is called.
void EnetRoomClient::LeaveRoom() {
  if (!InRoom()) return;
  Send(wire::LeaveRoom{});
  // Left at once for the game: the room's objects go, and nothing more of it is delivered.
  ClearRoom();
  busy_ = true;
}

void EnetRoomClient::ClearRoom() {
  DestroyAllNetworked();
  room_.clear();
  actor_ = master_ = maxPlayers_ = 0;
  players_.clear();
  props_.clear();
  sent_seq_.clear();
}

std::vector<RoomPlayer> EnetRoomClient::Players() const {
  std::vector<RoomPlayer> out;
  for (auto& [actor, nick] : players_) out.push_back({actor, nick, actor == actor_, actor == master_});
  return out;
}

std::vector<RoomPlayer> EnetRoomClient::OtherPlayers() const {
  auto all = Players();
  std::erase_if(all, [](const RoomPlayer& p) { return p.isLocal; });
  return all;
}

// The local copy changes before the service has seen it, so GetRoomProperty returns the new value
// at once. A PropertyChanged arriving later overwrites it.
void EnetRoomClient::SetRoomProperty(const std::string& key, RoomValue value) {
  if (!InRoom()) return;
  if (!wire::NameFits(key) || !wire::ValueFits(value)) {
    log::Warning("Room property \"" + key.substr(0, wire::kMaxNameLength) + "\" refused: too large");
    return;
  }
  props_[key] = value;
  Send(wire::SetProperty{key, std::move(value)});
}

std::optional<RoomValue> EnetRoomClient::GetRoomProperty(const std::string& key) const {
  auto it = props_.find(key);
  if (it == props_.end()) return std::nullopt;
  return it->second;
}

// Null and duplicates are ignored, so a listener added twice still gets each notification once and
// one RemoveListener is enough.
void EnetRoomClient::AddListener(RoomListener* listener) {
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void EnetRoomClient::RemoveListener(RoomListener* listener) { std::erase(listeners_, listener); }

// Id 0 means the view has no identity yet. A second view with the same id replaces the first.
void EnetRoomClient::RegisterView(NetworkView& view) {
  if (view.viewId == 0) return;
  views_[view.viewId] = &view;
}

// The pointer is compared as well as the id, so a view that was replaced cannot remove its
// successor when it is destroyed.
void EnetRoomClient::UnregisterView(NetworkView& view) {
  auto it = views_.find(view.viewId);
  if (it != views_.end() && it->second == &view) views_.erase(it);
}

NetworkView* EnetRoomClient::FindView(int viewId) const {
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second;
}

// For All, the call is queued before the handler runs locally, so calls made by that handler leave
// after it. The local run carries this peer's actor number and sequence 0, as the service has not
// ordered it yet.
void EnetRoomClient::SendCall(NetworkView& view, std::string_view name, RoomTarget target, const RoomArgs& args) {
  if (!InRoom()) return;
  bool fits = wire::NameFits(name) && args.size() <= wire::kMaxValues;
  for (auto& a : args) fits = fits && wire::ValueFits(a);
  if (!fits) {
    log::Warning("Room call refused: name or arguments too large");
    return;
  }
  const std::string callName(name);
  sent_seq_.erase(callName);  // confirmed again once the service has ordered this one
  Send(wire::Call{view.viewId, callName, target == RoomTarget::All ? wire::CallTarget::All : wire::CallTarget::Others, args});
  if (target == RoomTarget::All) view.Invoke(callName, args, RoomCallInfo{actor_, 0});
}

// Returns 0 from the moment a call of this name is sent until its CallAck is handled.
uint32_t EnetRoomClient::LastSentCallSeq(const std::string& name) const {
  auto it = sent_seq_.find(name);
  return it == sent_seq_.end() ? 0 : it->second;
}

SceneObject* EnetRoomClient::InstantiateNetworked(const std::string& templateName, const Vec3& position,
                                                  const Quat& rotation, int group, const RoomArgs& data) {
  if (!InRoom()) {
    log::Warning("InstantiateNetworked \"" + templateName + "\" outside a room");
    return nullptr;
  }
  if (!wire::NameFits(templateName) || data.size() > wire::kMaxValues) {
    log::Warning("InstantiateNetworked refused: name or data too large");
    return nullptr;
  }
  if (!engine_.FindTemplate(templateName)) {
    log::Error("InstantiateNetworked: no template named \"" + templateName + "\"");
    return nullptr;
  }
  int viewId = 0;
  for (int tries = 0; tries < wire::kViewsPerActor && !viewId; ++tries) {
    // Each actor has its own block of ids, so peers can pick them without asking each other. If
    // the block size were 1000, actor 3 would use 3001 to 3999: after 999 the counter gives 999 %
    // 999 + 1 = 1, so offset 0 is not reached again. Ids still held by a view or a networked
    // object are skipped.
    const int candidate = actor_ * wire::kViewsPerActor + next_view_;
    next_view_ = next_view_ % (wire::kViewsPerActor - 1) + 1;
    if (!views_.count(candidate) && !networked_.Has(candidate)) viewId = candidate;
  }
  if (!viewId) {
    log::Error("InstantiateNetworked: no free view id");
    return nullptr;
  }
  // Built locally before anything is sent, so a failed build leaves no copies on other peers.
  SceneObject* obj = networked_.Build(engine_, *this, templateName, position, rotation, viewId, actor_, true);
  if (!obj) return nullptr;
  wire::ObjectInfo info{viewId, actor_, templateName, position, rotation, group, data};
  Send(wire::Instantiate{info});
  return obj;
}

void EnetRoomClient::CreateRemoteObject(const wire::ObjectInfo& o) {
  // Skips an object that already exists here and one whose id does not belong to the owner it
  // names, which keeps ids within each actor's block.
  if (!InRoom() || networked_.Has(o.viewId) || wire::OwnerOfView(o.viewId) != o.owner) return;
  networked_.Build(engine_, *this, o.templateName, o.position, o.rotation, o.viewId, o.owner, false);
}

void EnetRoomClient::DestroyObjectsOf(int owner) { networked_.DestroyOwnedBy(engine_, owner); }

void EnetRoomClient::DestroyAllNetworked() { networked_.DestroyAll(engine_); }

// Negative values become 0, which serializes in every frame.
void EnetRoomClient::SetSerializationInterval(float seconds) { serialize_interval_ = std::max(seconds, 0.0f); }

// ------------------------------------------------------------------ main thread: answers

void EnetRoomClient::Handle(wire::Message& msg) {
  using namespace wire;
  auto each = [this](auto fn) {
    auto listeners = listeners_;
    for (auto* l : listeners)
      if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) fn(*l);
  };
  // Handled ahead of the connected_ test below, because this is the message that sets the flag.
  if (std::holds_alternative<Welcome>(msg)) {
    connecting_ = false;
    connected_ = true;
    busy_ = false;
    return each([](RoomListener& l) { l.OnConnectedToMaster(); });
  }
  if (!connected_) return;  // what was on its way before a disconnect
  if (auto* m = std::get_if<Joined>(&msg)) {
    // Any previous room goes first. Actor, master, players and properties are then filled in
    // before the remote objects are built, and the hooks run last, so listeners see a complete
    // room.
    ClearRoom();
    busy_ = false;
    room_ = m->roomName;
    actor_ = m->actor;
    master_ = m->master;
    maxPlayers_ = m->maxPlayers;
    for (auto& p : m->players) players_[p.actor] = p.nick;
    props_ = m->properties;
    for (auto& o : m->objects) CreateRemoteObject(o);
    if (m->created) each([](RoomListener& l) { l.OnCreatedRoom(); });
    return each([](RoomListener& l) { l.OnJoinedRoom(); });
  }
  if (auto* m = std::get_if<Failed>(&msg)) {
    busy_ = false;
    const int code = m->code;
    const std::string text = m->message;
    if (m->op == Op::JoinRandom) return each([&](RoomListener& l) { l.OnJoinRandomFailed(code, text); });
    if (m->op == Op::CreateRoom) return each([&](RoomListener& l) { l.OnCreateRoomFailed(code, text); });
    // Every operation other than the two tested above ends up in this hook.
    return each([&](RoomListener& l) { l.OnJoinRoomFailed(code, text); });
  }
  if (std::holds_alternative<Left>(msg)) {
    busy_ = false;
    return each([](RoomListener& l) { l.OnLeftRoom(); });
  }
  if (auto* m = std::get_if<Refused>(&msg)) {
    log::Warning("Room service refused a message: " + m->message);
    return;
  }
  if (!InRoom()) return;  // the rest belongs to a room this peer has left
  if (auto* m = std::get_if<PlayerEntered>(&msg)) {
    players_[m->player.actor] = m->player.nick;
    RoomPlayer p{m->player.actor, m->player.nick, false, m->player.actor == master_};
    return each([&](RoomListener& l) { l.OnPlayerEnteredRoom(p); });
  }
  if (auto* m = std::get_if<PlayerLeft>(&msg)) {
    auto it = players_.find(m->actor);
    if (it == players_.end()) return;
    // Captured before master_ changes, so the hook still sees whether the leaver was master. If
    // master 1 leaves and the message names 2, listeners get player 1 with isMaster true, then the
    // switch to 2; by the first hook MasterActor already gives 2 and the leaver's objects have
    // been destroyed.
    RoomPlayer gone{m->actor, it->second, false, m->actor == master_};
    players_.erase(it);
    DestroyObjectsOf(m->actor);
    const bool switched = m->master != master_ && players_.count(m->master);
    if (switched) master_ = m->master;
    each([&](RoomListener& l) { l.OnPlayerLeftRoom(gone); });
    if (switched) {
      RoomPlayer now{master_, players_[master_], master_ == actor_, true};
      each([&](RoomListener& l) { l.OnMasterClientSwitched(now); });
    }
    return;
  }
  if (auto* m = std::get_if<NickChanged>(&msg)) {
    // A nickname for an unknown actor is ignored; storing it would add a player who is not in the
    // room.
    if (players_.count(m->player.actor)) players_[m->player.actor] = m->player.nick;
    return;
  }
  if (auto* m = std::get_if<PropertyChanged>(&msg)) {
    props_[m->key] = m->value;
    const std::string key = m->key;
    return each([&](RoomListener& l) { l.OnRoomPropertyChanged(key); });
  }
  if (auto* m = std::get_if<CallAck>(&msg)) {
    sent_seq_[m->name] = m->seq;
    return;
  }
  if (auto* m = std::get_if<CallFrom>(&msg)) {
    NetworkView* v = FindView(m->viewId);
    if (!v) {
      log::Warning("Room call \"" + m->name + "\" for unknown view " + std::to_string(m->viewId));
      return;
    }
    v->Invoke(m->name, m->args, RoomCallInfo{m->sender, m->seq});
    return;
  }
  if (auto* m = std::get_if<Instantiated>(&msg)) return CreateRemoteObject(m->object);
  if (auto* m = std::get_if<StateFrom>(&msg)) {
    NetworkView* v = FindView(m->viewId);
    // Only the view's writer streams it; the service checks that too.
    if (!v || !v->IsActiveAndEnabled() || (v->ownerActor != 0 && v->ownerActor != m->sender)) return;
    // The values are moved out, as the message is not used again. An update for an unknown or
    // inactive view was dropped above, not kept for later.
    RoomStream reading(false, std::move(m->values));
    v->Serialize(reading);
    return;
  }
}

void EnetRoomClient::SerializeOwned() {
  if (!InRoom()) return;
  const double now = engine_.time().unscaledTime;
  // The small tolerance lets a frame that lands on the due time despite rounding still count. The
  // next time is set from now, so a late frame causes no burst: with 0.1 s due at 0.2 and a frame
  // at 0.25, the next is due at 0.35.
  if (now + 1e-9 < next_serialize_) return;
  next_serialize_ = now + serialize_interval_;
  // Ids are collected first and looked up again, because Serialize runs component code that may
  // add or destroy views and so invalidate an iterator over views_.
  std::vector<int> ids;
  for (auto& [id, v] : views_)
    if (v->ownerActor == actor_ && v->IsActiveAndEnabled()) ids.push_back(id);
  for (int id : ids) {
    NetworkView* v = FindView(id);
    if (!v) continue;
    scratch_.Reset(true);
    v->Serialize(scratch_);
    // Nothing written means nothing to send; the room is tested again because an observer may have
    // left it.
    if (scratch_.Count() == 0 || !InRoom()) continue;
    if (scratch_.Count() > wire::kMaxValues) {
      log::Warning("Networked state of view " + std::to_string(id) + " refused: too large");
      continue;
    }
    SendState(wire::State{id, scratch_.values()});
  }
}

void EnetRoomClient::BeforeUpdate() { SerializeOwned(); }

void EnetRoomClient::SceneLoaded(int /*buildIndex*/) {
  // Objects destroyed with the old scene are dropped, so their ids no longer count as taken in
  // InstantiateNetworked.
  networked_.ForgetGone();
}

}  // namespace engine
