/*
 * Ties scene objects to a room service so that peers can exchange named calls and state. A view
 * registers with its room under a non-zero id, sends calls through the service, and runs incoming
 * ones from its handler table in Invoke. NetworkedObjects builds objects from templates, binds
 * their views and keeps them by view id for later removal. The room is held as a raw pointer, so
 * the views' methods go through Room() to learn whether it still exists.
 */
#include "platform/services/room.h"

#include <string>

#include "platform/core/log.h"

namespace engine {

namespace {
RoomService* g_default_room = nullptr;
}

RoomService* RoomService::Default() { return g_default_room; }
void RoomService::SetDefault(RoomService* service) { g_default_room = service; }

RoomService* NetworkView::Room() const {
  // The liveness token is fetched only when the pointer changes, so a new room must be alive at
  // the first call after it is assigned. Later calls test the token without touching the room,
  // which may be gone by then.
  if (room != tracked_) {
    tracked_ = room;
    room_alive_ = room ? room->Alive() : std::weak_ptr<char>{};
  }
  return room_alive_.expired() ? nullptr : room;
}

bool NetworkView::IsMine() const {
  RoomService* r = Room();
  if (!r || !r->InRoom()) return true;  // offline everything is ours
  // Owner 0 stands for no particular actor: the view then belongs to whichever peer is master
  // client at the moment.
  if (ownerActor == 0) return r->IsMasterClient();
  return ownerActor == r->LocalActor();
}

void NetworkView::RegisterRpc(std::string name, Handler handler) {
  // The wrapper drops the call info so both handler kinds share one table; registering a name
  // again replaces its handler.
  handlers_[std::move(name)] = [h = std::move(handler)](const RoomArgs& args, const RoomCallInfo&) { h(args); };
}

void NetworkView::RegisterRpcFrom(std::string name, SenderHandler handler) {
  handlers_[std::move(name)] = std::move(handler);
}

void NetworkView::RPC(std::string_view name, RoomTarget target, RoomArgs args) {
  RoomService* r = Room();
  if (!r || !r->InRoom()) return;
  // Catches a view that got its id after Awake.
  if (!registered_ && viewId != 0) {
    r->RegisterView(*this);
    registered_ = true;
  }
  r->SendCall(*this, name, target, args);
}

bool NetworkView::Invoke(std::string_view name, const RoomArgs& args, const RoomCallInfo& info) {
  auto it = handlers_.find(std::string(name));
  if (it == handlers_.end()) {
    log::Warning("NetworkView " + std::to_string(viewId) + ": no call named \"" + std::string(name) + "\"");
    return false;
  }
  // Copy: the handler may replace the table (or destroy this view) while it runs.
  SenderHandler h = it->second;
  h(args, info);
  return true;
}

void NetworkView::Serialize(RoomStream& stream) {
  for (auto& c : object().components()) {
    if (c->IsDestroyed()) continue;
    if (auto* o = dynamic_cast<RoomObserver*>(c.get())) o->OnSerializeView(stream);
  }
}

void NetworkView::Awake() {
  if (!room) room = RoomService::Default();
  (void)Room();  // takes hold of the room's liveness while it surely lives
  if (room && viewId != 0 && !registered_) {
    room->RegisterView(*this);
    registered_ = true;
  }
}

void NetworkView::Bind(RoomService* service, int id, int owner) {
  // Unregister first, while the view still carries its old room and id.
  if (RoomService* old = Room(); registered_ && old) old->UnregisterView(*this);
  registered_ = false;
  room = service;
  (void)Room();
  viewId = id;
  ownerActor = owner;
  if (room && viewId != 0) {
    room->RegisterView(*this);
    registered_ = true;
  }
}

// Drops the room without calling UnregisterView, so OnDestroy later has nothing to undo.
void NetworkView::Forget() { registered_ = false; room = nullptr; }

void NetworkView::OnDestroy() {
  if (RoomService* r = Room(); registered_ && r) r->UnregisterView(*this);
  registered_ = false;
}

SceneObject* NetworkedObjects::Build(Engine& engine, RoomService& service, const std::string& templateName,
                                     const Vec3& position, const Quat& rotation, int viewId, int owner, bool own) {
  const Template* t = engine.FindTemplate(templateName);
  if (!t) {
    log::Error(own ? "InstantiateNetworked: no template named \"" + templateName + "\""
                   : "Networked object \"" + templateName + "\" has no template on this peer");
    return nullptr;
  }
  SceneObject* obj = engine.Instantiate(*t, position, rotation);
  NetworkView* v = obj->GetComponent<NetworkView>();
  if (!v) v = obj->AddComponent<NetworkView>();
  v->Bind(&service, viewId, owner);
  objects_[viewId] = obj;
  return obj;
}

void NetworkedObjects::DestroyOwnedBy(Engine& engine, int owner) {
  for (auto it = objects_.begin(); it != objects_.end();) {
    SceneObject* o = it->second.get();
    NetworkView* v = o ? o->GetComponent<NetworkView>() : nullptr;
    // Compares the view's present owner, not the one given to Build; entries whose object is
    // already gone are dropped too.
    if (!o || (v && v->ownerActor == owner)) {
      if (o) engine.Destroy(o);
      it = objects_.erase(it);
    } else {
      ++it;
    }
  }
}

void NetworkedObjects::DestroyAll(Engine& engine) {
  for (auto& [id, ref] : objects_)
    if (SceneObject* o = ref.get()) engine.Destroy(o);
  objects_.clear();
}

void NetworkedObjects::ForgetGone() {
  std::erase_if(objects_, [](auto& e) { return !e.second; });
}

}  // namespace engine
