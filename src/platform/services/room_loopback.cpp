/*
 * Runs rooms inside one process: the hub keeps them in plain maps and each client acts on them
 * directly. A request such as joining or leaving changes the hub's state at once, while its
 * effects on peers (hooks, calls, remote objects, streamed states) are queued as closures in the
 * receiving client's inbox. BeforeUpdate runs what was queued in earlier frames, then streams the
 * views this peer owns to the others. Clients hold the hub by reference, valid only while the
 * hub's token lives, so Live or InRoom has to be checked before the hub is touched.
 */
#include "platform/services/room_loopback.h"

#include <algorithm>
#include <map>

#include "platform/core/log.h"

namespace engine {

namespace {

// Strings are the one kind of value limited here; a string of 256 bytes still fits, one of 257
// does not.
bool ValueFits(const RoomValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return s->size() <= LoopbackRoomHub::kMaxStringValue;
  return true;
}

// Length counts bytes, from 1 to 64 inclusive, so an empty name is refused too.
bool NameFits(std::string_view name) { return !name.empty() && name.size() <= LoopbackRoomHub::kMaxNameLength; }

// An empty list fits. One bad value refuses the whole list, and so does a 17th value.
bool ArgsFit(const RoomArgs& args) {
  if (args.size() > LoopbackRoomHub::kMaxArgs) return false;
  return std::all_of(args.begin(), args.end(), ValueFits);
}

}  // namespace

// The state all peers of a hub share. Members hold raw client pointers, so a client has to leave
// its room before it dies; its destructor sees to that.
struct LoopbackRoomHub::Impl {
  struct Member {
    LoopbackRoomClient* client;
    int actor;
  };
  // What it takes to build a networked object for a peer that joins later. Entries go when the
  // owner leaves the room or loads a scene.
  struct Buffered {
    int viewId;
    int owner;
    std::string templateName;
    Vec3 position;
    Quat rotation;
  };
  struct Room {
    std::string name;
    RoomOptions options;
    std::map<std::string, RoomValue> props;
    std::vector<Member> members;  // in join order
    // Actor numbers start at 1, so 0 means nobody: a room without members has no master.
    int master = 0;
    // Only grows, so numbers are not reused: if actor 1 of two leaves, the next peer to join
    // becomes 3.
    int nextActor = 1;
    // One counter for the whole room, so two peers never get the same id for objects they create.
    int nextView = 1000;
    std::vector<Buffered> objects;
  };

  // Ordered by id, and ids only grow, so a walk over the rooms meets the oldest first.
  std::map<int, Room> rooms;
  int nextRoomId = 1;
  std::vector<LoopbackRoomClient*> clients;
  std::vector<LoopbackRoomHub::CallRecord> calls;
  // Clients keep a weak reference to this; it expires with the hub's state, which is how Live
  // notices.
  AliveToken alive = std::make_shared<char>(0);

  Room* Find(int id) {
    auto it = rooms.find(id);
    return it == rooms.end() ? nullptr : &it->second;
  }
  // Answers -1 when no room has the name; real ids start at 1.
  int FindByName(const std::string& name) const {
    for (auto& [id, r] : rooms)
      if (r.name == name) return id;
    return -1;
  }
  // The local flag depends on who asks, so the record is built anew for each viewer.
  RoomPlayer PlayerOf(const Room& r, const Member& m, const LoopbackRoomClient* viewer) const {
    return RoomPlayer{m.actor, m.client->NickName(), m.client == viewer, m.actor == r.master};
  }

  // Puts `c` into room `id` and tells everyone.
  void Join(LoopbackRoomClient& c, int id) {
    // Does not check anything itself: the caller makes sure that the room exists and has space and
    // that the client is in no room.
    Room& r = rooms.at(id);
    const int actor = r.nextActor++;
    // Must come before the member is added, because an empty room is what marks the first peer as
    // master.
    if (r.members.empty()) r.master = actor;
    r.members.push_back({&c, actor});
    // The client counts as in the room from here on, before its OnJoinedRoom is delivered.
    c.room_ = id;
    c.actor_ = actor;
    const RoomPlayer entered{actor, c.NickName(), false, actor == r.master};
    for (auto& m : r.members) {
      if (m.client == &c) continue;
      LoopbackRoomClient* other = m.client;
      other->Notify([entered](RoomListener& l) { l.OnPlayerEnteredRoom(entered); });
    }
    // Queued ahead of the object copies below; the inbox keeps its order, so listeners hear of the
    // join before those objects are built.
    c.Notify([](RoomListener& l) { l.OnJoinedRoom(); });
    // Objects created before this peer came are built for it too.
    for (auto& b : r.objects) {
      // Copied, because the room may drop its entry before the closure runs.
      Buffered copy = b;
      LoopbackRoomClient* self = &c;
      c.Enqueue([self, copy] { self->CreateRemoteObject(copy.viewId, copy.owner, copy.templateName, copy.position, copy.rotation); });
    }
  }

  // Takes `c` out of its room; its objects go with it. `notifySelf` is false when the client is dying.
  void Leave(LoopbackRoomClient& c, bool notifySelf) {
    // A client outside any room has id -1, which is never found, so a second leave does nothing.
    Room* r = Find(c.room_);
    if (!r) return;
    // Number and nickname are saved now: actor_ is reset below, and the client may be gone when
    // the others' closures run.
    const int actor = c.actor_;
    const std::string nick = c.NickName();
    std::erase_if(r->members, [&](const Member& m) { return m.client == &c; });
    std::erase_if(r->objects, [&](const Buffered& b) { return b.owner == actor; });
    const bool wasMaster = r->master == actor;
    // Members stand in join order and numbers only grow, so the front one has the lowest number:
    // when 1 leaves 2 and 3 behind, 2 takes over.
    if (wasMaster) r->master = r->members.empty() ? 0 : r->members.front().actor;
    for (auto& m : r->members) {
      LoopbackRoomClient* other = m.client;
      const RoomPlayer left{actor, nick, false, wasMaster};
      // Queued before the hooks, so the leaver's objects are dealt with by the time listeners hear
      // of the departure.
      other->Enqueue([other, actor] { other->DestroyObjectsOf(actor); });
      other->Notify([left](RoomListener& l) { l.OnPlayerLeftRoom(left); });
      if (wasMaster) {
        // Built per receiver, since the local flag is true only on the peer that has just become
        // master.
        RoomPlayer master{r->master, "", m.actor == r->master, true};
        for (auto& mm : r->members)
          if (mm.actor == r->master) master.nickName = mm.client->NickName();
        other->Notify([master](RoomListener& l) { l.OnMasterClientSwitched(master); });
      }
    }
    // The room ends with its last member and its name becomes free again. `r` must not be used
    // after this.
    if (r->members.empty()) rooms.erase(c.room_);
    c.room_ = -1;
    c.actor_ = 0;
    // When this is false the caller cleans up itself: Disconnect destroys the objects at once and
    // reports OnDisconnected in place of OnLeftRoom.
    if (notifySelf) {
      LoopbackRoomClient* self = &c;
      c.Enqueue([self] { self->DestroyAllNetworked(); });
      c.Notify([](RoomListener& l) { l.OnLeftRoom(); });
    }
  }
};

LoopbackRoomHub::LoopbackRoomHub() : impl_(std::make_unique<Impl>()) {}

// Clients that outlive the hub see it gone through their weak token and act as disconnected.
LoopbackRoomHub::~LoopbackRoomHub() = default;

std::unique_ptr<LoopbackRoomClient> LoopbackRoomHub::CreateClient(Engine& engine) {
  return std::make_unique<LoopbackRoomClient>(*this, engine);
}

std::size_t LoopbackRoomHub::RoomCount() const { return impl_->rooms.size(); }

const std::vector<LoopbackRoomHub::CallRecord>& LoopbackRoomHub::CallLog() const { return impl_->calls; }

// Counts over all rooms, because the hub keeps a single log for them.
int LoopbackRoomHub::CountCalls(std::string_view name) const {
  return static_cast<int>(std::count_if(impl_->calls.begin(), impl_->calls.end(),
                                        [&](const CallRecord& c) { return c.name == name; }));
}

// ---------------------------------------------------------------------------------------------------

LoopbackRoomClient::LoopbackRoomClient(LoopbackRoomHub& hub, Engine& engine)
    : hub_(hub), engine_(engine), hub_alive_(hub.impl().alive) {
  // This only enlists the peer; it stays unconnected until Connect is called.
  hub_.impl().clients.push_back(this);
  engine_.AddSystem(this);
}

LoopbackRoomClient::~LoopbackRoomClient() {
  if (!hub_alive_.expired()) {
    // Removes the member entry that points at this client and queues the departure for the others.
    hub_.impl().Leave(*this, false);
    std::erase(hub_.impl().clients, this);
  }
  for (auto& [id, v] : views_) v->Forget();
  // The shared default must not keep pointing at a destroyed client.
  if (RoomService::Default() == this) RoomService::SetDefault(nullptr);
  engine_.RemoveSystem(this);
}

bool LoopbackRoomClient::Live() const { return !hub_alive_.expired(); }

// connected_ stays set when the hub dies, so the token has to be asked as well.
bool LoopbackRoomClient::IsConnected() const { return connected_ && Live(); }

// Stamps the closure with the receiver's own frame count; DeliverDue compares against it. Closures
// capture the client whose inbox holds them, so they are dropped together with it.
void LoopbackRoomClient::Enqueue(std::function<void()> fn) {
  inbox_.push_back(Pending{engine_.time().frameCount, std::move(fn)});
}

// Listeners are looked up at delivery, not here, so one added in between still hears the event.
void LoopbackRoomClient::Notify(const std::function<void(RoomListener&)>& fn) {
  LoopbackRoomClient* self = this;
  Enqueue([self, fn] {
    // Copy: a listener may unregister itself (or another) from its hook.
    auto listeners = self->listeners_;
    // The second lookup skips a listener that an earlier hook of this round removed. One added
    // during the round is not in the copy and waits for the next event.
    for (auto* l : listeners)
      if (std::find(self->listeners_.begin(), self->listeners_.end(), l) != self->listeners_.end()) fn(*l);
  });
}

void LoopbackRoomClient::Connect() {
  if (!Live()) {
    // The answer travels through the client's own inbox, which works without the hub.
    Notify([](RoomListener& l) { l.OnDisconnected("ServerGone"); });
    return;
  }
  // A repeated Connect is silent: listeners get no second OnConnectedToMaster.
  if (connected_) return;
  connected_ = true;
  Notify([](RoomListener& l) { l.OnConnectedToMaster(); });
}

void LoopbackRoomClient::Disconnect() {
  // Tests the plain flag rather than IsConnected, so that a client whose hub is gone still cleans
  // up and reports.
  if (!connected_) return;
  if (Live()) hub_.impl().Leave(*this, false);
  DestroyAllNetworked();
  connected_ = false;
  Notify([](RoomListener& l) { l.OnDisconnected("DisconnectByClientLogic"); });
}

// No hook is sent; others see the new name when they next ask for the players, as PlayerOf reads
// it from the client.
void LoopbackRoomClient::SetNickName(std::string name) { nick_ = std::move(name); }

void LoopbackRoomClient::JoinRandomRoom() {
  if (!connected_ || !Live()) {
    Notify([](RoomListener& l) { l.OnJoinRandomFailed(room_errors::kNotConnected, "Not connected"); });
    return;
  }
  if (InRoom()) {
    Notify([](RoomListener& l) { l.OnJoinRandomFailed(room_errors::kInvalid, "Already in a room"); });
    return;
  }
  auto& impl = hub_.impl();
  // Takes the oldest visible room with a free place.
  for (auto& [id, r] : impl.rooms) {
    if (r.options.isVisible && static_cast<int>(r.members.size()) < r.options.maxPlayers) {
      impl.Join(*this, id);
      return;
    }
  }
  Notify([](RoomListener& l) { l.OnJoinRandomFailed(room_errors::kNoRoom, "No match found"); });
}

void LoopbackRoomClient::JoinRandomOrCreateRoom(const std::string& name, const RoomOptions& options) {
  // Whatever prevents joining falls through to CreateRoom, which repeats the checks and reports
  // failures as OnCreateRoomFailed, not OnJoinRandomFailed.
  if (connected_ && Live() && !InRoom())
    for (auto& [id, r] : hub_.impl().rooms)
      if (r.options.isVisible && static_cast<int>(r.members.size()) < r.options.maxPlayers) {
        hub_.impl().Join(*this, id);
        return;
      }
  CreateRoom(name, options);
}

void LoopbackRoomClient::CreateRoom(const std::string& name, const RoomOptions& options) {
  auto fail = [this](int code, std::string msg) {
    Notify([code, msg](RoomListener& l) { l.OnCreateRoomFailed(code, msg); });
  };
  if (!connected_ || !Live()) return fail(room_errors::kNotConnected, "Not connected");
  if (InRoom()) return fail(room_errors::kInvalid, "Already in a room");
  if (!NameFits(name) || options.maxPlayers < 1 || options.maxPlayers > 16)
    return fail(room_errors::kInvalid, "Invalid room name or options");
  // Checked before the room is made, so a refusal leaves nothing behind in the hub.
  for (auto& [k, v] : options.customProperties)
    if (!NameFits(k) || !ValueFits(v)) return fail(room_errors::kInvalid, "Invalid room property");
  auto& impl = hub_.impl();
  if (impl.FindByName(name) >= 0) return fail(room_errors::kRoomExists, "A game with the specified id already exist.");
  const int id = impl.nextRoomId++;
  auto& r = impl.rooms[id];
  r.name = name;
  r.options = options;
  // The live copy that SetRoomProperty changes; the options keep the starting values.
  r.props = options.customProperties;
  // Queued before the join, so the creator hears OnCreatedRoom first and OnJoinedRoom second.
  Notify([](RoomListener& l) { l.OnCreatedRoom(); });
  impl.Join(*this, id);
}

void LoopbackRoomClient::JoinRoom(const std::string& name) {
  auto fail = [this](int code, std::string msg) {
    Notify([code, msg](RoomListener& l) { l.OnJoinRoomFailed(code, msg); });
  };
  if (!connected_ || !Live()) return fail(room_errors::kNotConnected, "Not connected");
  if (InRoom()) return fail(room_errors::kInvalid, "Already in a room");
  auto& impl = hub_.impl();
  // Visibility is not looked at: a hidden room is skipped by random joining but can be entered by
  // name.
  const int id = impl.FindByName(name);
  if (id < 0) return fail(room_errors::kRoomNotFound, "Game does not exist");
  auto& r = impl.rooms.at(id);
  if (static_cast<int>(r.members.size()) >= r.options.maxPlayers) return fail(room_errors::kRoomFull, "Game full");
  impl.Join(*this, id);
}

void LoopbackRoomClient::LeaveRoom() {
  if (!InRoom()) return;
  // The peer is out of the room when this returns; the removal of its objects and OnLeftRoom
  // follow on a later frame.
  hub_.impl().Leave(*this, true);
}

// The uses of `rooms.at(room_)` rest on this check. A room is erased only when its last member
// leaves, so while this holds the id is in the map.
bool LoopbackRoomClient::InRoom() const { return room_ >= 0 && Live(); }

std::string LoopbackRoomClient::RoomName() const {
  if (!InRoom()) return {};
  return hub_.impl().rooms.at(room_).name;
}

int LoopbackRoomClient::PlayerCount() const {
  if (!InRoom()) return 0;
  return static_cast<int>(hub_.impl().rooms.at(room_).members.size());
}

int LoopbackRoomClient::MaxPlayers() const {
  if (!InRoom()) return 0;
  return hub_.impl().rooms.at(room_).options.maxPlayers;
}

std::vector<RoomPlayer> LoopbackRoomClient::Players() const {
  std::vector<RoomPlayer> out;
  if (!InRoom()) return out;
  auto& impl = hub_.impl();
  auto& r = impl.rooms.at(room_);
  for (auto& m : r.members) out.push_back(impl.PlayerOf(r, m, this));
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.actorNumber < b.actorNumber; });
  return out;
}

std::vector<RoomPlayer> LoopbackRoomClient::OtherPlayers() const {
  auto all = Players();
  std::erase_if(all, [](const RoomPlayer& p) { return p.isLocal; });
  return all;
}

bool LoopbackRoomClient::IsMasterClient() const {
  return InRoom() && hub_.impl().rooms.at(room_).master == actor_;
}

void LoopbackRoomClient::SetRoomProperty(const std::string& key, RoomValue value) {
  if (!InRoom()) return;
  if (!NameFits(key) || !ValueFits(value)) {
    log::Warning("Room property \"" + key.substr(0, LoopbackRoomHub::kMaxNameLength) + "\" refused: too large");
    return;
  }
  // Written straight into the shared room: the other peers read the new value at once, and no hook
  // tells them.
  hub_.impl().rooms.at(room_).props[key] = std::move(value);
}

// An empty answer means either no room or no such key; a found value is returned as a copy.
std::optional<RoomValue> LoopbackRoomClient::GetRoomProperty(const std::string& key) const {
  if (!InRoom()) return std::nullopt;
  auto& props = hub_.impl().rooms.at(room_).props;
  auto it = props.find(key);
  if (it == props.end()) return std::nullopt;
  return it->second;
}

void LoopbackRoomClient::AddListener(RoomListener* listener) {
  // Ignores null and repeats, so a listener gets each event once.
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void LoopbackRoomClient::RemoveListener(RoomListener* listener) { std::erase(listeners_, listener); }

void LoopbackRoomClient::RegisterView(NetworkView& view) {
  // Id 0 means the view has no id yet, so there is nothing to file it under.
  if (view.viewId == 0) return;
  auto [it, fresh] = views_.emplace(view.viewId, &view);
  if (!fresh && it->second != &view) {
    log::Warning("Networked view " + std::to_string(view.viewId) + " registered twice; the newer one answers");
    it->second = &view;
  }
}

void LoopbackRoomClient::UnregisterView(NetworkView& view) {
  auto it = views_.find(view.viewId);
  // The pointer is compared too: if a newer view has taken over the id, the older one must not
  // remove it.
  if (it != views_.end() && it->second == &view) views_.erase(it);
}

NetworkView* LoopbackRoomClient::FindView(int viewId) const {
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second;
}

void LoopbackRoomClient::SendCall(NetworkView& view, std::string_view name, RoomTarget target, const RoomArgs& args) {
  if (!InRoom()) return;
  if (!NameFits(name) || !ArgsFit(args)) {
    log::Warning("Room call refused: name or arguments too large");
    return;
  }
  const int viewId = view.viewId;
  const std::string callName(name);
  // The number comes from the hub-wide log, so it counts across rooms: after two logged calls this
  // one is 3.
  const RoomCallInfo info{actor_, static_cast<uint32_t>(hub_.impl().calls.size() + 1)};
  hub_.impl().calls.push_back({actor_, viewId, callName, target});
  // Others first: the local run of an `All` call may leave the room (an ending battle does).
  for (auto& m : hub_.impl().rooms.at(room_).members) {
    if (m.client == this) continue;
    LoopbackRoomClient* other = m.client;
    other->Enqueue([other, viewId, callName, args, info] {
      // Looked up at delivery, so a view registered after the call was sent still receives it.
      NetworkView* v = other->FindView(viewId);
      if (!v) {
        log::Warning("Room call \"" + callName + "\" for unknown view " + std::to_string(viewId));
        return;
      }
      v->Invoke(callName, args, info);
    });
  }
  // The sender runs its own call here, before SendCall returns, without waiting for a frame.
  if (target == RoomTarget::All) view.Invoke(callName, args, info);
}

SceneObject* LoopbackRoomClient::InstantiateNetworked(const std::string& templateName, const Vec3& position,
                                                      const Quat& rotation, int /*group*/, const RoomArgs& data) {
  if (!InRoom()) {
    log::Warning("InstantiateNetworked \"" + templateName + "\" outside a room");
    return nullptr;
  }
  if (!NameFits(templateName) || !ArgsFit(data)) {
    log::Warning("InstantiateNetworked refused: name or data too large");
    return nullptr;
  }
  auto& r = hub_.impl().rooms.at(room_);
  // Checked before an id is taken, so a failed request does not use one up.
  if (!engine_.FindTemplate(templateName)) {
    log::Error("InstantiateNetworked: no template named \"" + templateName + "\"");
    return nullptr;
  }
  const int viewId = r.nextView++;
  SceneObject* obj = networked_.Build(engine_, *this, templateName, position, rotation, viewId, actor_, true);
  // Keeps the starting position and rotation; later movement is not written back, so late joiners
  // build the object where it began.
  r.objects.push_back({viewId, actor_, templateName, position, rotation});
  for (auto& m : r.members) {
    if (m.client == this) continue;
    LoopbackRoomClient* other = m.client;
    const int owner = actor_;
    other->Enqueue([other, viewId, owner, templateName, position, rotation] {
      other->CreateRemoteObject(viewId, owner, templateName, position, rotation);
    });
  }
  return obj;
}

void LoopbackRoomClient::CreateRemoteObject(int viewId, int owner, const std::string& templateName,
                                            const Vec3& position, const Quat& rotation) {
  // Runs from the inbox, when this peer may have left already; an id that is already built is not
  // built twice.
  if (!InRoom() || networked_.Has(viewId)) return;
  networked_.Build(engine_, *this, templateName, position, rotation, viewId, owner, false);
}

void LoopbackRoomClient::DestroyObjectsOf(int owner) { networked_.DestroyOwnedBy(engine_, owner); }

void LoopbackRoomClient::DestroyAllNetworked() { networked_.DestroyAll(engine_); }

// Negative values become 0, which makes the state due on every frame.
void LoopbackRoomClient::SetSerializationInterval(float seconds) { serialize_interval_ = std::max(seconds, 0.0f); }

void LoopbackRoomClient::DeliverDue(bool all) {
  const uint64_t now = engine_.time().frameCount;
  // Stamps never fall along the queue, so the first entry not yet due ends the loop. A closure
  // queued in frame 10 runs in 11, and what it queues here waits for 12 unless `all` is set.
  while (!inbox_.empty() && (all || inbox_.front().frame < now)) {
    // Taken out before it runs, because the closure may itself add to the inbox or drain it.
    auto fn = std::move(inbox_.front().deliver);
    inbox_.pop_front();
    fn();
  }
}

void LoopbackRoomClient::SerializeOwned() {
  if (!InRoom()) return;
  const double now = engine_.time().unscaledTime;
  // The small margin keeps a rounding error from delaying the state by a frame.
  if (now + 1e-9 < next_serialize_) return;
  // Counted from now, not from the missed mark, so a slow frame causes no burst: with an interval
  // of 0.1, a state due at 1.0 but sent at 1.25 is next due at 1.35.
  next_serialize_ = now + serialize_interval_;
  // Ids first: a view's observer may destroy objects while it writes.
  serialize_ids_.clear();
  for (auto& [id, v] : views_)
    if (v->ownerActor == actor_ && v->IsActiveAndEnabled()) serialize_ids_.push_back(id);
  // The map has no fixed order; sorting makes views go out by id each time.
  std::sort(serialize_ids_.begin(), serialize_ids_.end());
  for (int id : serialize_ids_) {
    NetworkView* v = FindView(id);
    if (!v) continue;
    scratch_.Reset(true);
    v->Serialize(scratch_);
    // A view that wrote nothing costs no message. The room is checked again because writing may
    // have made this peer leave it.
    if (scratch_.Count() == 0 || !InRoom()) continue;
    if (!ArgsFit(scratch_.values())) {
      log::Warning("Networked state of view " + std::to_string(id) + " refused: too large");
      continue;
    }
    for (auto& m : hub_.impl().rooms.at(room_).members) {
      if (m.client == this) continue;
      LoopbackRoomClient* other = m.client;
      // Each receiver gets its own copy, since its closure moves the values into the reading
      // stream.
      std::vector<RoomValue> values = scratch_.values();
      other->Enqueue([other, id, values = std::move(values)]() mutable {
        NetworkView* rv = other->FindView(id);
        if (!rv || !rv->IsActiveAndEnabled()) return;
        RoomStream reading(false, std::move(values));
        rv->Serialize(reading);
      });
    }
  }
}

void LoopbackRoomClient::BeforeUpdate() {
  // Arrivals go first, so a call or departure delivered now has taken effect before the owned
  // views are written.
  DeliverDue(false);
  SerializeOwned();
}

// Also runs what the delivered closures queue here in turn, and returns once the inbox is empty.
void LoopbackRoomClient::Flush() { DeliverDue(true); }

void LoopbackRoomClient::SceneLoaded(int /*buildIndex*/) {
  // The old scene's objects are gone; those this peer created go for the others as well.
  networked_.ForgetGone();
  if (!InRoom()) return;
  auto& r = hub_.impl().rooms.at(room_);
  const int actor = actor_;
  const bool hadObjects = std::any_of(r.objects.begin(), r.objects.end(), [&](auto& b) { return b.owner == actor; });
  if (!hadObjects) return;
  // Keeps peers that join later from being sent objects that no longer exist.
  std::erase_if(r.objects, [&](auto& b) { return b.owner == actor; });
  for (auto& m : r.members) {
    if (m.client == this) continue;
    LoopbackRoomClient* other = m.client;
    other->Enqueue([other, actor] { other->DestroyObjectsOf(actor); });
  }
}

}  // namespace engine
