// ironrace-rooms: the room relay of online battles, on ENet over UDP.
//
// Peers connect and say hello with their nickname; then they join a random visible room, create one
// by name with options, or join one by name. Inside a room the server keeps the player list, the room's
// properties and its master peer (chosen again when the master leaves), relays room-wide calls to the
// other peers stamped with the sender's actor number, and relays the streamed state of networked objects
// from their owner only. Calls travel reliable and ordered on channel 0, states unreliable and
// sequenced on channel 1.
//
// The server trusts nothing a peer sends: every message is checked for its type, size, layout, channel
// and the sender's room membership; a peer that keeps sending garbage is dropped; a vanished peer is
// detected by ENet's timeout and its room told it left.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/room_wire.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace ironrace::rooms {

// The texts a player sees when a room operation fails, and their codes.
namespace errors {
inline constexpr int kNoRoom = 32760;
inline constexpr int kRoomExists = 32766;
inline constexpr int kRoomFull = 32765;
inline constexpr int kRoomNotFound = 32758;
inline constexpr int kNotConnected = 32762;
inline constexpr int kInvalid = 32767;
inline constexpr int kServerFull = 32764;
inline constexpr const char* kNoRoomText = "no open room";
inline constexpr const char* kRoomExistsText = "room already exists";
inline constexpr const char* kRoomFullText = "room is full";
inline constexpr const char* kRoomNotFoundText = "room not found";
inline constexpr const char* kAlreadyInRoomText = "already in a room";
inline constexpr const char* kInvalidText = "invalid room name or options";
inline constexpr const char* kTooManyRoomsText = "too many rooms";
}  // namespace errors

struct ServerConfig {
  std::string address = "127.0.0.1";
  uint16_t port = 0;                   // 0: any free port (Port() tells which)
  std::size_t maxClients = 4000;
  std::size_t maxRooms = 2000;
  int maxPlayersPerRoom = 2;           // the most a room may ask for
  int maxObjectsPerPlayer = 8;         // networked objects one peer may own at once
  uint32_t timeoutMs = 5000;           // a silent peer is dropped after this long
  int maxBadMessages = 20;             // refused messages after which a peer is dropped
  engine::LogLevel logLevel = engine::LogLevel::Info;
};

// Counters a test or an operator reads.
struct ServerStats {
  uint64_t received = 0;
  uint64_t refused = 0;
  uint64_t callsRelayed = 0;
  uint64_t statesRelayed = 0;
  uint64_t timeouts = 0;
  uint64_t dropped = 0;               // peers dropped for bad messages
};

class RoomServer {
 public:
  explicit RoomServer(ServerConfig config);
  ~RoomServer();
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  // Binds the port. False with `error` when it cannot.
  bool Start(std::string& error);
  uint16_t Port() const { return port_; }
  // Handles what arrived, waiting up to `waitMs` for the first event.
  void Service(uint32_t waitMs);
  // Services until `stop` is set.
  void Run(const std::atomic<bool>& stop);

  std::size_t ClientCount() const { return clients_.size(); }
  std::size_t RoomCount() const { return rooms_.size(); }
  const ServerStats& stats() const { return stats_; }

 private:
  struct Room;
  struct Client {
    ENetPeer* peer = nullptr;
    uint32_t id = 0;
    bool greeted = false;
    std::string nick;
    Room* room = nullptr;  // none: in no room (a room lives in rooms_ until its last member leaves)
    int actor = 0;
    int badMessages = 0;
  };
  struct Room {
    std::string name;
    int maxPlayers = 2;
    bool visible = true;
    std::map<std::string, engine::RoomValue> properties;
    std::vector<uint32_t> members;      // client ids, in order of joining
    int master = 0;                     // actor number
    int nextActor = 1;
    uint32_t callSeq = 0;
    uint64_t order = 0;                 // creation order: random joining fills the oldest room first
    std::map<int, engine::wire::ObjectInfo> objects;  // by view id
  };

  void OnConnect(ENetPeer* peer);
  void OnDisconnect(ENetPeer* peer, bool timedOut);
  void OnReceive(ENetPeer* peer, uint8_t channel, const uint8_t* data, std::size_t size);
  void Handle(Client& c, uint8_t channel, engine::wire::Message& m);
  void Refuse(Client& c, const std::string& why);
  void Fail(Client& c, engine::wire::Op op, int code, const std::string& message);
  void Send(Client& c, const engine::wire::Message& m, uint8_t channel = engine::wire::kReliableChannel,
            bool reliable = true);
  void SendToRoom(Room& r, const engine::wire::Message& m, uint32_t exceptId,
                  uint8_t channel = engine::wire::kReliableChannel, bool reliable = true);
  void JoinInto(Client& c, Room& r, bool created);
  void LeaveRoom(Client& c, bool tellLeaver);
  Client* ClientOf(ENetPeer* peer);
  static Room* RoomOf(const Client& c) { return c.room; }
  void Log(engine::LogLevel level, const std::string& text);

  static constexpr uint32_t kPingIntervalMs = 1000;  // the least; about the rate ENet settles at by default
  static constexpr uint32_t kPingSpreadMs = 200;
  std::minstd_rand random_{std::random_device{}()};
  std::uniform_int_distribution<uint32_t> pingSpread_{0, kPingSpreadMs - 1};

  ServerConfig config_;
  ENetHost* host_ = nullptr;
  uint16_t port_ = 0;
  uint32_t nextClient_ = 1;
  uint64_t nextRoomOrder_ = 0;
  std::unordered_map<uint32_t, Client> clients_;
  std::map<std::string, Room> rooms_;
  ServerStats stats_;
};

// Parses "HOST:PORT" (host may be empty: the loopback address). False on anything else.
bool ParseHostPort(const std::string& text, std::string& host, uint16_t& port);

}  // namespace ironrace::rooms
