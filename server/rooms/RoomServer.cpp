/*
 * Relays messages between the peers of a room over one ENet host, with all state held in two maps:
 * clients by number and rooms by name. Start must succeed before Service does anything; each
 * Service turns ENet events into OnConnect, OnReceive and OnDisconnect, and Handle then answers,
 * joins, leaves or relays. Clients point at their room and rooms list client ids, so JoinInto and
 * LeaveRoom change both sides together, and a client must leave its room before its entry is
 * erased. There is no locking here, so the state belongs to the thread that calls Service.
 */
#include "RoomServer.h"

#include <enet/enet.h>

#include "enet_pump.h"

#include <algorithm>
#include <charconv>
#include <mutex>

namespace ironrace::rooms {

namespace wire = engine::wire;

namespace {

// Clips the name to kMaxNameLength bytes, since append copies at most that many; a shorter name is
// copied whole.
std::string Quoted(const std::string& s) {
  std::string q = "\"";
  q.append(s, 0, wire::kMaxNameLength);
  return q += '"';
}

}  // namespace

// Splits at the last colon, so "host:7000" gives "host" and 7000, and ":7000" gives the loopback
// address. The host is written before the port is checked, so both outputs count only when this
// returns true.
bool ParseHostPort(const std::string& text, std::string& host, uint16_t& port) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  host = text.substr(0, colon);
  const std::string digits = text.substr(colon + 1);
  // At most five digits keeps the value within unsigned, so from_chars cannot overflow; 70000 gets
  // past this line and is turned away by the range check below.
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (value == 0 || value > 65535) return false;
  if (host.empty()) host = "127.0.0.1";
  if (host.find_first_of(" \t\r\n") != std::string::npos) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

RoomServer::RoomServer(ServerConfig config) : config_(std::move(config)) { wire::InitTransportOnce(); }

// The host is null if Start never succeeded. Otherwise the peers are told at once, without waiting
// for an acknowledgement, and this must come first because destroying the host frees them.
RoomServer::~RoomServer() {
  if (host_) {
    for (auto& [id, c] : clients_) enet_peer_disconnect_now(c.peer, 0);
    enet_host_destroy(host_);
  }
}

void RoomServer::Log(engine::LogLevel level, const std::string& text) {
  if (static_cast<int>(level) >= static_cast<int>(config_.logLevel)) engine::log::Write(level, "rooms: " + text);
}

// On failure host_ stays null, which leaves Service and the destructor with nothing to do.
bool RoomServer::Start(std::string& error) {
  ENetAddress addr{};
  // A numeric address is tried first; only when that fails is the text looked up as a host name.
  if (enet_address_set_host_ip(&addr, config_.address.c_str()) != 0 &&
      enet_address_set_host(&addr, config_.address.c_str()) != 0) {
    error = "cannot resolve the address " + config_.address;
    return false;
  }
  addr.port = config_.port;
  // ENet refuses to create a host with more peers than its protocol can number, so a larger
  // setting is cut to that limit, and zero becomes one.
  const std::size_t peers = std::clamp<std::size_t>(config_.maxClients, 1, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  host_ = enet_host_create(&addr, peers, wire::kChannelCount, 0, 0);
  if (!host_) {
    error = "cannot listen on " + config_.address + ":" + std::to_string(config_.port);
    return false;
  }
  // Nothing the game sends comes near this; a larger packet is refused by ENet before it is buffered.
  host_->maximumPacketSize = wire::kMaxMessageBytes;
  // Bounds the received data a single peer may have waiting for dispatch, 65536 bytes.
  host_->maximumWaitingData = 64 * 1024;
  // Read back from the host, not the configuration: with port 0 the system picks the number.
  port_ = host_->address.port;
  Log(engine::LogLevel::Info, "listening on " + config_.address + ":" + std::to_string(port_));
  return true;
}

void RoomServer::Run(const std::atomic<bool>& stop) {
  while (!stop.load(std::memory_order_relaxed)) Service(5);
}

void RoomServer::Service(uint32_t waitMs) {
  if (!host_) return;
  PumpHost(host_, std::chrono::milliseconds(waitMs), [this](ENetEvent& ev) {
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT: OnConnect(ev.peer); break;
      // Only kByeCode marks a peer's own goodbye; a disconnect with other data is counted and
      // logged as a timeout.
      case ENET_EVENT_TYPE_DISCONNECT: OnDisconnect(ev.peer, ev.data != wire::kByeCode); break;
      case ENET_EVENT_TYPE_RECEIVE:
        OnReceive(ev.peer, ev.channelID, ev.packet->data, ev.packet->dataLength);
        // A received packet belongs to the receiver. OnReceive reads its bytes in place, so it can
        // be freed only afterwards.
        enet_packet_destroy(ev.packet);
        break;
      default: break;
    }
  });
}

// The peer carries a client number instead of a pointer, so a client already erased is simply not
// found. Numbers start at 1, so cleared peer data reads as 0 and matches no client.
RoomServer::Client* RoomServer::ClientOf(ENetPeer* peer) {
  const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(peer->data));
  auto it = clients_.find(id);
  return it == clients_.end() ? nullptr : &it->second;
}

void RoomServer::OnConnect(ENetPeer* peer) {
  const uint32_t id = nextClient_++;
  peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
  // Minimum and maximum: a peer silent this long is gone, however its round trips looked.
  enet_peer_timeout(peer, 0, config_.timeoutMs, config_.timeoutMs);
  // ENet pings every peer on one fixed interval. Peers that came together (a reconnect after a
  // restart, a tournament's start) are so pinged together for good, hundreds in one send and their
  // acknowledgements in one read: spread the intervals, and such a crowd drifts apart within a few
  // pings.
  enet_peer_ping_interval(peer, kPingIntervalMs + pingSpread_(random_));
  Client& c = clients_[id];
  c.peer = peer;
  c.id = id;
}

// LeaveRoom needs the client's entry, so erasing comes last. The peer's data is cleared because
// ENet reuses its peer slots for later connections.
void RoomServer::OnDisconnect(ENetPeer* peer, bool timedOut) {
  Client* c = ClientOf(peer);
  if (!c) return;
  if (timedOut) {
    ++stats_.timeouts;
    Log(engine::LogLevel::Info, "client " + std::to_string(c->id) + " timed out");
  }
  LeaveRoom(*c, false);
  peer->data = nullptr;
  clients_.erase(c->id);
}

void RoomServer::Send(Client& c, const wire::Message& m, uint8_t channel, bool reliable) {
  auto bytes = wire::Encode(m);
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  // ENet takes over the packet only when the send succeeds; after a failure it is still ours to
  // free.
  if (enet_peer_send(c.peer, channel, p) != 0) enet_packet_destroy(p);
}

void RoomServer::SendToRoom(Room& r, const wire::Message& m, uint32_t exceptId, uint8_t channel, bool reliable) {
  // One encoding and one packet for every receiver.
  auto bytes = wire::Encode(m);
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  for (uint32_t id : r.members) {
    if (id == exceptId) continue;
    auto it = clients_.find(id);
    if (it != clients_.end()) enet_peer_send(it->second.peer, channel, p);
  }
  // Every successful send adds a reference, and ENet frees the packet when the last one goes. The
  // count is still zero when the room held only the excepted client or when no send succeeded, and
  // then nobody else would free it.
  if (p->referenceCount == 0) enet_packet_destroy(p);
}

// For messages that break the protocol. The count is never reset, so with a limit of 20 the
// twentieth refusal drops the client however far apart they came. Dropping also leaves the room,
// which may destroy it, so callers return at once and must not touch their Room pointer again.
void RoomServer::Refuse(Client& c, const std::string& why) {
  ++stats_.refused;
  ++c.badMessages;
  Log(engine::LogLevel::Warning, "client " + std::to_string(c.id) + ": refused: " + why);
  Send(c, wire::Refused{why.substr(0, wire::kMaxStringValue)});
  if (c.badMessages >= config_.maxBadMessages) {
    ++stats_.dropped;
    Log(engine::LogLevel::Warning, "client " + std::to_string(c.id) + " dropped after " +
                                       std::to_string(c.badMessages) + " refused messages");
    LeaveRoom(c, false);
    // Disconnecting later lets queued packets, the refusal among them, go out first. The client's
    // entry stays until ENet reports the disconnect.
    enet_peer_disconnect_later(c.peer, 0);
  }
}

// For requests that are well formed but cannot be met, such as joining a full room: unlike Refuse,
// it adds nothing to the count that gets a peer dropped.
void RoomServer::Fail(Client& c, wire::Op op, int code, const std::string& message) {
  Send(c, wire::Failed{op, code, message});
}

void RoomServer::OnReceive(ENetPeer* peer, uint8_t channel, const uint8_t* data, std::size_t size) {
  Client* c = ClientOf(peer);
  if (!c) return;
  ++stats_.received;
  std::string error;
  auto m = wire::Decode(data, size, error);
  if (!m) return Refuse(*c, "malformed message: " + error);
  Handle(*c, channel, *m);
}

// The checks run in order: channel, greeting, requests that need no room, then those that do. The
// message is taken by non-const reference because its contents are moved out and one request is
// rewritten into another.
void RoomServer::Handle(Client& c, uint8_t channel, wire::Message& msg) {
  using namespace wire;
  const bool stateChannel = channel == kStateChannel;
  // Refuses both mismatches at once: a State outside the state channel, and anything else on it.
  if (stateChannel != std::holds_alternative<State>(msg)) return Refuse(c, "message on the wrong channel");

  if (auto* m = std::get_if<Hello>(&msg)) {
    if (c.greeted) return Refuse(c, "hello twice");
    if (m->version != kProtocolVersion) {
      Send(c, Refused{"protocol version " + std::to_string(m->version) + " is not spoken here"});
      enet_peer_disconnect_later(c.peer, 0);
      return;
    }
    c.greeted = true;
    c.nick = m->nick;
    Send(c, Welcome{});
    return;
  }
  if (!c.greeted) return Refuse(c, "hello first");

  if (auto* m = std::get_if<SetNick>(&msg)) {
    c.nick = m->nick;
    if (Room* r = RoomOf(c)) SendToRoom(*r, NickChanged{{c.actor, c.nick}}, c.id);
    return;
  }
  // The map runs in name order, so the lowest creation number has to be searched for. With "a"
  // created third and "c" second, both open, "c" is chosen.
  auto openRoom = [this]() -> Room* {
    Room* best = nullptr;
    for (auto& [name, r] : rooms_)
      if (r.visible && static_cast<int>(r.members.size()) < r.maxPlayers && (!best || r.order < best->order)) best = &r;
    return best;
  };
  if (std::holds_alternative<JoinRandom>(msg)) {
    if (c.room) return Fail(c, Op::JoinRandom, errors::kInvalid, errors::kAlreadyInRoomText);
    Room* best = openRoom();
    if (!best) return Fail(c, Op::JoinRandom, errors::kNoRoom, errors::kNoRoomText);
    return JoinInto(c, *best, false);
  }
  if (auto* m = std::get_if<JoinRandomOrCreate>(&msg)) {
    if (c.room) return Fail(c, Op::CreateRoom, errors::kInvalid, errors::kAlreadyInRoomText);
    if (Room* best = openRoom()) return JoinInto(c, *best, false);
    // The options are moved to a local first, because assigning to msg destroys the alternative
    // that m points into. Control then falls through to the CreateRoom branch, so the same checks
    // apply.
    CreateRoom create = std::move(m->room);  // no open room: this one is created, as by CreateRoom
    msg = std::move(create);
  }
  if (auto* m = std::get_if<CreateRoom>(&msg)) {
    if (c.room) return Fail(c, Op::CreateRoom, errors::kInvalid, errors::kAlreadyInRoomText);
    if (m->maxPlayers < 1 || m->maxPlayers > std::min(config_.maxPlayersPerRoom, kMaxRoomPlayers))
      return Fail(c, Op::CreateRoom, errors::kInvalid, errors::kInvalidText);
    // Must come before the insertion below, where operator[] would hand back the existing room and
    // its settings would be overwritten.
    if (rooms_.count(m->name)) return Fail(c, Op::CreateRoom, errors::kRoomExists, errors::kRoomExistsText);
    if (rooms_.size() >= config_.maxRooms) return Fail(c, Op::CreateRoom, errors::kServerFull, errors::kTooManyRoomsText);
    // Map nodes stay in place as others come and go, which is what lets clients keep plain
    // pointers to their room.
    Room& r = rooms_[m->name];
    r.name = m->name;
    r.maxPlayers = m->maxPlayers;
    r.visible = m->visible;
    r.properties = std::move(m->properties);
    r.order = nextRoomOrder_++;
    Log(engine::LogLevel::Info, "room " + Quoted(r.name) + " created by client " + std::to_string(c.id));
    return JoinInto(c, r, true);
  }
  if (auto* m = std::get_if<JoinRoom>(&msg)) {
    if (c.room) return Fail(c, Op::JoinRoom, errors::kInvalid, errors::kAlreadyInRoomText);
    auto it = rooms_.find(m->name);
    if (it == rooms_.end()) return Fail(c, Op::JoinRoom, errors::kRoomNotFound, errors::kRoomNotFoundText);
    if (static_cast<int>(it->second.members.size()) >= it->second.maxPlayers)
      return Fail(c, Op::JoinRoom, errors::kRoomFull, errors::kRoomFullText);
    return JoinInto(c, it->second, false);
  }
  if (std::holds_alternative<wire::LeaveRoom>(msg)) {
    if (!c.room) return;  // leaving twice is harmless
    return LeaveRoom(c, true);
  }

  // Everything below belongs to a room.
  Room* r = RoomOf(c);
  if (!r) return Refuse(c, "not in a room");

  if (auto* m = std::get_if<SetProperty>(&msg)) {
    // Only a new key counts against the limit; a full room can still change the properties it has.
    if (!r->properties.count(m->key) && r->properties.size() >= kMaxProperties) return Refuse(c, "too many room properties");
    r->properties[m->key] = m->value;
    SendToRoom(*r, PropertyChanged{m->key, m->value, c.actor}, c.id);
    return;
  }
  if (auto* m = std::get_if<Call>(&msg)) {
    if (m->viewId <= 0) return Refuse(c, "call on no view");
    // Numbered per room, starting at 1. The sender gets the same number in its CallAck, so it can
    // place its own call among those relayed to it.
    const uint32_t seq = ++r->callSeq;
    ++stats_.callsRelayed;
    SendToRoom(*r, CallFrom{c.actor, seq, m->viewId, m->name, std::move(m->args)}, c.id);
    Send(c, CallAck{seq, m->name});
    return;
  }
  if (auto* m = std::get_if<Instantiate>(&msg)) {
    ObjectInfo& o = m->object;
    const int n = o.viewId - c.actor * kViewsPerActor;
    // Each actor has its own block of ids: actor 3 may use 3 * kViewsPerActor + 1 up to 4 *
    // kViewsPerActor - 1.
    if (OwnerOfView(o.viewId) != c.actor || n < 1 || n >= kViewsPerActor) return Refuse(c, "view id not the sender's");
    if (r->objects.count(o.viewId)) return Refuse(c, "view id in use");
    const auto owned = std::count_if(r->objects.begin(), r->objects.end(),
                                     [&](auto& e) { return e.second.owner == c.actor; });
    if (owned >= config_.maxObjectsPerPlayer) return Refuse(c, "too many networked objects");
    // Whatever owner the peer wrote is replaced. The stored object is also what later joiners
    // receive in Joined.
    o.owner = c.actor;
    r->objects[o.viewId] = o;
    SendToRoom(*r, Instantiated{o}, c.id);
    return;
  }
  if (auto* m = std::get_if<State>(&msg)) {
    // Only a view's writer streams it: its owner, or for a scene view the master.
    if (m->viewId < kViewsPerActor) {
      // Ids from 1 to kViewsPerActor - 1 are scene views, which have no entry in objects, so the
      // master's actor number is checked instead.
      if (m->viewId <= 0 || c.actor != r->master) return Refuse(c, "state of a view the sender does not write");
    } else {
      auto it = r->objects.find(m->viewId);
      if (it == r->objects.end() || it->second.owner != c.actor) return Refuse(c, "state of a view the sender does not own");
    }
    ++stats_.statesRelayed;
    SendToRoom(*r, StateFrom{c.actor, m->viewId, std::move(m->values)}, c.id, kStateChannel, false);
    return;
  }
  Refuse(c, "a message only the server sends");
}

// Callers have checked that the client is in no room and that this one has a free place. Actor
// numbers are not reused while the room lives, so a newcomer cannot inherit a departed player's
// views.
void RoomServer::JoinInto(Client& c, Room& r, bool created) {
  c.room = &r;
  c.actor = r.nextActor++;
  if (r.members.empty()) r.master = c.actor;
  // Added before the list is built, so the joiner finds itself among the players in Joined.
  r.members.push_back(c.id);
  wire::Joined j;
  j.created = created;
  j.roomName = r.name;
  j.actor = c.actor;
  j.master = r.master;
  j.maxPlayers = r.maxPlayers;
  for (uint32_t id : r.members) {
    const Client& m = clients_.at(id);
    j.players.push_back({m.actor, m.nick});
  }
  j.properties = r.properties;
  for (auto& [id, o] : r.objects) j.objects.push_back(o);
  Send(c, j);
  SendToRoom(r, wire::PlayerEntered{{c.actor, c.nick}}, c.id);
}

// Safe to call for a client in no room. The actor number is copied before it is cleared, since the
// objects, the master check and the notice to the others still need it.
void RoomServer::LeaveRoom(Client& c, bool tellLeaver) {
  Room* r = RoomOf(c);
  c.room = nullptr;
  const int actor = c.actor;
  c.actor = 0;
  if (tellLeaver) Send(c, wire::Left{});
  if (!r) return;
  std::erase(r->members, c.id);
  std::erase_if(r->objects, [actor](auto& e) { return e.second.owner == actor; });
  if (r->members.empty()) {
    Log(engine::LogLevel::Info, "room " + Quoted(r->name) + " closed");
    // This destroys the room, so r must not be used afterwards.
    rooms_.erase(r->name);
    return;
  }
  // The longest-present member takes over: if actors 1, 2 and 3 joined in that order and 1 leaves,
  // 2 becomes master. The leaver is already out of the list, so the front is someone who stays.
  if (r->master == actor) r->master = clients_.at(r->members.front()).actor;
  SendToRoom(*r, wire::PlayerLeft{actor, r->master}, c.id);
}

}  // namespace ironrace::rooms
