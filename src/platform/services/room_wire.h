// The room service's messages on the wire, shared by the room client and the room server.
//
// Every message is one msgpack array whose first element is its type; the fields follow in a fixed
// order. Values carried for the game (call arguments, streamed state, room properties) keep their
// types: nil, bool, int (32-bit), float (32-bit), string, 3D vector (ext 1: three little-endian
// floats) and rotation (ext 2: x, y, z, w). The decoder checks each message against its type's
// layout and the limits below, so nothing a peer sends gets past it half-read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/math.h"

namespace engine {

using RoomValue = std::variant<std::monostate, bool, int, float, std::string, Vec3, Quat>;
using RoomArgs = std::vector<RoomValue>;

namespace wire {

inline constexpr int kProtocolVersion = 1;

// ENet channels: calls and room traffic reliable and ordered, streamed state unreliable and sequenced.
inline constexpr uint8_t kReliableChannel = 0;
inline constexpr uint8_t kStateChannel = 1;
inline constexpr std::size_t kChannelCount = 2;
// Data of a disconnect a client asks for itself; a disconnect without it is a timeout.
inline constexpr uint32_t kByeCode = 1;

// Limits every message is checked against.
inline constexpr std::size_t kMaxMessageBytes = 4096;
inline constexpr std::size_t kMaxNameLength = 64;     // nicknames, room, call, property and template names
inline constexpr std::size_t kMaxStringValue = 256;   // bytes of one string value
inline constexpr std::size_t kMaxValues = 16;         // values of one call, one state or one object's data
inline constexpr std::size_t kMaxProperties = 32;     // properties of one room
inline constexpr int kMaxRoomPlayers = 16;
// Networked objects' view ids: actor × kViewsPerActor + n (n from 1), so an id names its owner and
// the server can refuse an id that is not the sender's. Ids below kViewsPerActor are scene views.
inline constexpr int kViewsPerActor = 1000;

enum class Op : uint8_t {
  // client to server
  Hello = 1,
  SetNick = 2,
  JoinRandom = 3,
  CreateRoom = 4,
  JoinRoom = 5,
  LeaveRoom = 6,
  SetProperty = 7,
  Call = 8,
  Instantiate = 9,
  State = 10,
  JoinRandomOrCreate = 11,
  // server to client
  Welcome = 101,
  Joined = 102,
  Failed = 103,
  PlayerEntered = 104,
  PlayerLeft = 105,
  PropertyChanged = 106,
  Left = 107,
  CallFrom = 108,
  Instantiated = 109,
  StateFrom = 110,
  Refused = 111,
  NickChanged = 112,
  CallAck = 113,
};

enum class CallTarget : uint8_t { Others = 0, All = 1 };

struct Hello { int version = kProtocolVersion; std::string nick; };
struct SetNick { std::string nick; };
struct JoinRandom {};
struct CreateRoom {
  std::string name;
  int maxPlayers = 2;
  bool visible = true;
  std::map<std::string, RoomValue> properties;
};
struct JoinRoom { std::string name; };
// Joins an open visible room or, when there is none, creates this one, in one step of the service, so
// that two players searching at the same instant meet instead of each waiting alone in a room of its own.
struct JoinRandomOrCreate { CreateRoom room; };
struct LeaveRoom {};
struct SetProperty { std::string key; RoomValue value; };
struct Call { int viewId = 0; std::string name; CallTarget target = CallTarget::Others; RoomArgs args; };
struct ObjectInfo {
  int viewId = 0;
  int owner = 0;
  std::string templateName;
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
  int group = 0;
  RoomArgs data;
};
struct Instantiate { ObjectInfo object; };  // object.owner is ignored: the server sets it
struct State { int viewId = 0; RoomArgs values; };

struct PlayerInfo { int actor = 0; std::string nick; };
struct Welcome {};
struct Joined {
  bool created = false;
  std::string roomName;
  int actor = 0;
  int master = 0;
  int maxPlayers = 0;
  std::vector<PlayerInfo> players;
  std::map<std::string, RoomValue> properties;
  std::vector<ObjectInfo> objects;
};
struct Failed { Op op = Op::JoinRoom; int code = 0; std::string message; };
struct PlayerEntered { PlayerInfo player; };
struct PlayerLeft { int actor = 0; int master = 0; };
struct PropertyChanged { std::string key; RoomValue value; int sender = 0; };
struct Left {};
// A relayed call with its sender as the server knows it (never as the sender claims) and its place
// in the room's order of calls.
struct CallFrom { int sender = 0; uint32_t seq = 0; int viewId = 0; std::string name; RoomArgs args; };
struct Instantiated { ObjectInfo object; };
struct StateFrom { int sender = 0; int viewId = 0; RoomArgs values; };
struct Refused { std::string message; };
struct NickChanged { PlayerInfo player; };
struct CallAck { uint32_t seq = 0; std::string name; };

using Message = std::variant<Hello, SetNick, JoinRandom, CreateRoom, JoinRoom, JoinRandomOrCreate, LeaveRoom, SetProperty, Call,
                             Instantiate, State, Welcome, Joined, Failed, PlayerEntered, PlayerLeft,
                             PropertyChanged, Left, CallFrom, Instantiated, StateFrom, Refused, NickChanged,
                             CallAck>;

std::vector<uint8_t> Encode(const Message& message);

// The message, or nullopt with `error` saying what was wrong (size, layout, type, limit).
std::optional<Message> Decode(const uint8_t* data, std::size_t size, std::string& error);
inline std::optional<Message> Decode(const std::vector<uint8_t>& bytes, std::string& error) {
  return Decode(bytes.data(), bytes.size(), error);
}

// True when `value` fits the limits (string length, finite numbers).
bool ValueFits(const RoomValue& value);
bool NameFits(std::string_view name);

// Initialises ENet once per process (the room server and the room client may share one), and ends it
// at exit. Defined in room_transport.cpp, in the ENet-linked part of the room library.
void InitTransportOnce();

// The owner a networked view id names (0 for a scene view).
inline int OwnerOfView(int viewId) { return viewId / kViewsPerActor; }

}  // namespace wire
}  // namespace engine
