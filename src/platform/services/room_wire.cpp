/*
 * Turns room messages into msgpack bytes and back. Encode writes a message as one array: the
 * operation number first, then the fields in a fixed order. Decode parses such an array under
 * tight limits, and DecodeObject rebuilds the message, checking the type, size and count of what
 * it reads. The two halves have to agree field by field, so a change to an Encoder overload needs
 * the same change in DecodeObject. Failed checks throw Bad, which Decode turns into an error text
 * and an empty result.
 */
#include "platform/services/room_wire.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include <msgpack.hpp>

namespace engine::wire {

namespace {

// These two codes are part of the wire format and tell the float blocks apart; both ends have to
// use the same ones.
constexpr int8_t kExtVec3 = 1;
constexpr int8_t kExtQuat = 2;

// ------------------------------------------------------------------ encoding

// msgpack's packer writes a float that holds a whole number as an integer, which the receiver would
// read as an int; every float of the room is written as a float32.
struct Packer : msgpack::packer<msgpack::sbuffer> {
  // The base class does not hand out its buffer, so a reference of our own is kept for writing raw
  // bytes.
  explicit Packer(msgpack::sbuffer& b) : msgpack::packer<msgpack::sbuffer>(b), buf(b) {}
  void pack_float32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    // 0xca is msgpack's float32 marker, and the bits follow with the highest byte first: 1.0f is
    // 0x3f800000 and goes out as ca 3f 80 00 00.
    const char bytes[5] = {static_cast<char>(0xca), static_cast<char>(u >> 24), static_cast<char>((u >> 16) & 0xff),
                           static_cast<char>((u >> 8) & 0xff), static_cast<char>(u & 0xff)};
    buf.write(bytes, 5);
  }
  msgpack::sbuffer& buf;
};

// Writes the floats as one extension block, lowest byte first, the reverse of pack_float32 and the
// order FloatAt expects: 1.0f becomes 00 00 80 3f.
void PutFloats(Packer& p, int8_t type, const float* f, std::size_t n) {
  // Holds four floats, so `n` must not exceed 4; the callers pass 3 and 4.
  char bytes[16];
  for (std::size_t i = 0; i < n; ++i) {
    uint32_t u;
    std::memcpy(&u, &f[i], 4);
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<char>((u >> (8 * b)) & 0xff);
  }
  p.pack_ext(n * 4, type);
  p.pack_ext_body(bytes, n * 4);
}

// The last branch takes whatever type is left, today Quat. A new kind of value needs its own
// branch before it and a matching case in Value.
void PutValue(Packer& p, const RoomValue& v) {
  std::visit(
      [&p](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) p.pack_nil();
        else if constexpr (std::is_same_v<T, bool>) x ? p.pack_true() : p.pack_false();
        else if constexpr (std::is_same_v<T, int>) p.pack_int32(x);
        else if constexpr (std::is_same_v<T, float>) p.pack_float32(x);
        else if constexpr (std::is_same_v<T, std::string>) p.pack(x);
        else if constexpr (std::is_same_v<T, Vec3>) {
          const float f[3] = {x.x, x.y, x.z};
          PutFloats(p, kExtVec3, f, 3);
        } else {
          // w travels last, although a Quat is built with w first; Value puts the order right
          // again.
          const float f[4] = {x.x, x.y, x.z, x.w};
          PutFloats(p, kExtQuat, f, 4);
        }
      },
      v);
}

// An empty list is still written as an array of length 0, so the message keeps its number of
// fields.
void PutValues(Packer& p, const RoomArgs& values) {
  p.pack_array(static_cast<uint32_t>(values.size()));
  for (auto& v : values) PutValue(p, v);
}

// The map is walked in key order, so equal properties give equal bytes.
void PutProperties(Packer& p, const std::map<std::string, RoomValue>& props) {
  p.pack_map(static_cast<uint32_t>(props.size()));
  for (auto& [k, v] : props) {
    p.pack(k);
    PutValue(p, v);
  }
}

void PutObject(Packer& p, const ObjectInfo& o) {
  // The count and the order below have to match Object, which refuses any other length.
  p.pack_array(7);
  p.pack_int32(o.viewId);
  p.pack_int32(o.owner);
  p.pack(o.templateName);
  PutValue(p, o.position);
  PutValue(p, o.rotation);
  p.pack_int32(o.group);
  PutValues(p, o.data);
}

void PutPlayer(Packer& p, const PlayerInfo& pl) {
  p.pack_array(2);
  p.pack_int32(pl.actor);
  p.pack(pl.nick);
}

// `fields` leaves out the operation number, so 2 opens an array of 3. The packer does not check
// that as many items follow, so the count must equal what the caller packs next.
void Head(Packer& p, Op op, uint32_t fields) {
  p.pack_array(fields + 1);
  p.pack_uint8(static_cast<uint8_t>(op));
}

// One overload per kind of message; std::visit does not compile if a kind of Message has none.
struct Encoder {
  Packer& p;
  void operator()(const Hello& m) { Head(p, Op::Hello, 2); p.pack_int32(m.version); p.pack(m.nick); }
  void operator()(const SetNick& m) { Head(p, Op::SetNick, 1); p.pack(m.nick); }
  void operator()(const JoinRandom&) { Head(p, Op::JoinRandom, 0); }
  // Both creating operations share this layout and differ only in the number in front, and the
  // decoder reads them in one case as well.
  void Create(Op op, const CreateRoom& m) {
    Head(p, op, 4);
    p.pack(m.name);
    p.pack_int32(m.maxPlayers);
    m.visible ? p.pack_true() : p.pack_false();
    PutProperties(p, m.properties);
  }
  void operator()(const CreateRoom& m) { Create(Op::CreateRoom, m); }
  void operator()(const JoinRoom& m) { Head(p, Op::JoinRoom, 1); p.pack(m.name); }
  void operator()(const JoinRandomOrCreate& m) { Create(Op::JoinRandomOrCreate, m.room); }
  void operator()(const LeaveRoom&) { Head(p, Op::LeaveRoom, 0); }
  void operator()(const SetProperty& m) { Head(p, Op::SetProperty, 2); p.pack(m.key); PutValue(p, m.value); }
  void operator()(const Call& m) {
    Head(p, Op::Call, 4);
    p.pack_int32(m.viewId);
    p.pack(m.name);
    // Sent as a plain number; the decoder accepts 0 and 1.
    p.pack_uint8(static_cast<uint8_t>(m.target));
    PutValues(p, m.args);
  }
  void operator()(const Instantiate& m) { Head(p, Op::Instantiate, 1); PutObject(p, m.object); }
  void operator()(const State& m) { Head(p, Op::State, 2); p.pack_int32(m.viewId); PutValues(p, m.values); }
  void operator()(const Welcome&) { Head(p, Op::Welcome, 0); }
  void operator()(const Joined& m) {
    // Gives a newcomer the whole room in one message. The player list, the properties and the
    // object list count as one field each, however long they are.
    Head(p, Op::Joined, 8);
    m.created ? p.pack_true() : p.pack_false();
    p.pack(m.roomName);
    p.pack_int32(m.actor);
    p.pack_int32(m.master);
    p.pack_int32(m.maxPlayers);
    p.pack_array(static_cast<uint32_t>(m.players.size()));
    for (auto& pl : m.players) PutPlayer(p, pl);
    PutProperties(p, m.properties);
    p.pack_array(static_cast<uint32_t>(m.objects.size()));
    for (auto& o : m.objects) PutObject(p, o);
  }
  void operator()(const Failed& m) {
    Head(p, Op::Failed, 3);
    // Names the request that failed, so the receiver can tell which one this answers.
    p.pack_uint8(static_cast<uint8_t>(m.op));
    p.pack_int32(m.code);
    p.pack(m.message);
  }
  void operator()(const PlayerEntered& m) { Head(p, Op::PlayerEntered, 1); PutPlayer(p, m.player); }
  void operator()(const PlayerLeft& m) { Head(p, Op::PlayerLeft, 2); p.pack_int32(m.actor); p.pack_int32(m.master); }
  void operator()(const PropertyChanged& m) {
    Head(p, Op::PropertyChanged, 3);
    p.pack(m.key);
    PutValue(p, m.value);
    p.pack_int32(m.sender);
  }
  void operator()(const Left&) { Head(p, Op::Left, 0); }
  void operator()(const CallFrom& m) {
    Head(p, Op::CallFrom, 5);
    p.pack_int32(m.sender);
    p.pack_uint32(m.seq);
    p.pack_int32(m.viewId);
    p.pack(m.name);
    PutValues(p, m.args);
  }
  void operator()(const Instantiated& m) { Head(p, Op::Instantiated, 1); PutObject(p, m.object); }
  void operator()(const StateFrom& m) {
    Head(p, Op::StateFrom, 3);
    p.pack_int32(m.sender);
    p.pack_int32(m.viewId);
    PutValues(p, m.values);
  }
  void operator()(const Refused& m) { Head(p, Op::Refused, 1); p.pack(m.message); }
  void operator()(const NickChanged& m) { Head(p, Op::NickChanged, 1); PutPlayer(p, m.player); }
  void operator()(const CallAck& m) { Head(p, Op::CallAck, 2); p.pack_uint32(m.seq); p.pack(m.name); }
};

// ------------------------------------------------------------------ decoding

// Thrown inside the decoder only, caught at its edge.
struct Bad {
  std::string what;
};

// Being marked as not returning, it can stand at the end of a function that otherwise returns a
// value.
[[noreturn]] void Fail(std::string what) { throw Bad{std::move(what)}; }

// Does not check the index: the caller must already know that `arr` is an array with more than `i`
// items, as Array, `need` and List make sure.
const msgpack::object& At(const msgpack::object& arr, uint32_t i) { return arr.via.array.ptr[i]; }

// msgpack gives non-negative and negative numbers different types, so each is checked against its
// own bound: 2147483647 passes, 2147483648 is out of range.
int32_t Int(const msgpack::object& o, const char* what) {
  if (o.type == msgpack::type::POSITIVE_INTEGER) {
    if (o.via.u64 > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) Fail(std::string(what) + " out of range");
    return static_cast<int32_t>(o.via.u64);
  }
  if (o.type == msgpack::type::NEGATIVE_INTEGER) {
    if (o.via.i64 < std::numeric_limits<int32_t>::min()) Fail(std::string(what) + " out of range");
    return static_cast<int32_t>(o.via.i64);
  }
  Fail(std::string(what) + " is not an integer");
}

// A negative number has another msgpack type and is refused by the type test, before its bits
// could be read as a huge unsigned value.
uint32_t UInt(const msgpack::object& o, const char* what) {
  if (o.type != msgpack::type::POSITIVE_INTEGER || o.via.u64 > std::numeric_limits<uint32_t>::max())
    Fail(std::string(what) + " is not a small unsigned integer");
  return static_cast<uint32_t>(o.via.u64);
}

bool Bool(const msgpack::object& o, const char* what) {
  if (o.type != msgpack::type::BOOLEAN) Fail(std::string(what) + " is not a bool");
  return o.via.boolean;
}

// `max` counts bytes. The text is copied, because the msgpack object does not outlive Decode.
std::string Str(const msgpack::object& o, std::size_t max, const char* what) {
  if (o.type != msgpack::type::STR) Fail(std::string(what) + " is not a string");
  if (o.via.str.size > max) Fail(std::string(what) + " too long");
  return std::string(o.via.str.ptr, o.via.str.size);
}

// For names that must not be empty; nicknames go through Str directly and may be.
std::string Name(const msgpack::object& o, const char* what) {
  std::string s = Str(o, kMaxNameLength, what);
  if (s.empty()) Fail(std::string(what) + " is empty");
  return s;
}

// `i` counts floats, not bytes: 1 reads bytes 4 to 7.
float FloatAt(const char* bytes, std::size_t i) {
  uint32_t u = 0;
  // The step through unsigned char matters: where char is signed, a byte such as 0x80 would widen
  // to a negative number and set all the higher bits.
  for (int b = 0; b < 4; ++b) u |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i * 4 + b])) << (8 * b);
  float f;
  std::memcpy(&f, &u, 4);
  // NaN and infinity are refused here, so the components of a vector or rotation are ordinary
  // numbers.
  if (!std::isfinite(f)) Fail("a number that is not finite");
  return f;
}

RoomValue Value(const msgpack::object& o) {
  switch (o.type) {
    case msgpack::type::NIL: return std::monostate{};
    case msgpack::type::BOOLEAN: return o.via.boolean;
    case msgpack::type::POSITIVE_INTEGER:
    case msgpack::type::NEGATIVE_INTEGER: return static_cast<int>(Int(o, "int value"));
    // Doubles have a type of their own and end in the default case. msgpack widens a float32 to a
    // double when it unpacks, so casting back loses nothing.
    case msgpack::type::FLOAT32: {
      const float f = static_cast<float>(o.via.f64);
      if (!std::isfinite(f)) Fail("a number that is not finite");
      return f;
    }
    case msgpack::type::STR: return Str(o, kMaxStringValue, "string value");
    case msgpack::type::EXT: {
      const int8_t type = o.via.ext.type();
      // The size leaves out the type byte: 12 for three floats, 16 for four.
      const uint32_t n = o.via.ext.size;
      const char* b = o.via.ext.data();
      // Code and length must both match, which keeps FloatAt inside the block.
      if (type == kExtVec3 && n == 12) return Vec3{FloatAt(b, 0), FloatAt(b, 1), FloatAt(b, 2)};
      if (type == kExtQuat && n == 16) return Quat{FloatAt(b, 3), FloatAt(b, 0), FloatAt(b, 1), FloatAt(b, 2)};
      Fail("unknown value extension");
    }
    default: Fail("a value of a type the room does not carry (double, binary, array or map)");
  }
}

// A list of at most `max` items, each read by `read`; `what` names the list in the error.
template <class Read>
auto List(const msgpack::object& o, uint32_t max, const char* what, Read read) {
  if (o.type != msgpack::type::ARRAY) Fail(std::string(what) + " are not a list");
  // Checked before the reserve below, so the claimed length cannot ask for more than `max` items.
  if (o.via.array.size > max) Fail(std::string("too many ") + what);
  std::vector<decltype(read(o))> out;
  out.reserve(o.via.array.size);
  for (uint32_t i = 0; i < o.via.array.size; ++i) out.push_back(read(At(o, i)));
  return out;
}

RoomArgs Values(const msgpack::object& o) {
  return List(o, kMaxValues, "values", [](const msgpack::object& v) { return Value(v); });
}

std::map<std::string, RoomValue> Properties(const msgpack::object& o) {
  if (o.type != msgpack::type::MAP) Fail("properties are not a map");
  if (o.via.map.size > kMaxProperties) Fail("too many properties");
  std::map<std::string, RoomValue> out;
  for (uint32_t i = 0; i < o.via.map.size; ++i) {
    auto& kv = o.via.map.ptr[i];
    // The name is checked like any other; if a key comes twice, the later value replaces the
    // earlier one.
    out[Name(kv.key, "property name")] = Value(kv.val);
  }
  return out;
}

// Wants exactly `n` items, so a layout with an added or missing field is refused rather than read
// in part. It returns the object it was given, though callers may ignore that.
const msgpack::object& Array(const msgpack::object& o, uint32_t n, const char* what) {
  if (o.type != msgpack::type::ARRAY || o.via.array.size != n) Fail(std::string(what) + " has the wrong layout");
  return o;
}

Vec3 Vec(const msgpack::object& o) {
  // Going through Value brings its length and finiteness checks along.
  RoomValue v = Value(o);
  if (auto* x = std::get_if<Vec3>(&v)) return *x;
  Fail("position is not a vector");
}

Quat Rot(const msgpack::object& o) {
  RoomValue v = Value(o);
  if (auto* x = std::get_if<Quat>(&v)) return *x;
  Fail("rotation is not a rotation");
}

// Reads the items in the order PutObject writes them.
ObjectInfo Object(const msgpack::object& o) {
  Array(o, 7, "networked object");
  ObjectInfo out;
  out.viewId = Int(At(o, 0), "view id");
  out.owner = Int(At(o, 1), "owner");
  out.templateName = Name(At(o, 2), "template name");
  out.position = Vec(At(o, 3));
  out.rotation = Rot(At(o, 4));
  out.group = Int(At(o, 5), "group");
  out.data = Values(At(o, 6));
  return out;
}

PlayerInfo Player(const msgpack::object& o) {
  Array(o, 2, "player");
  return PlayerInfo{Int(At(o, 0), "actor"), Str(At(o, 1), kMaxNameLength, "nickname")};
}

Message DecodeObject(const msgpack::object& root) {
  if (root.type != msgpack::type::ARRAY || root.via.array.size == 0) Fail("not a message");
  // The fields without the operation number in front: an array of 3 has 2.
  const uint32_t n = root.via.array.size - 1;
  const uint32_t type = UInt(At(root, 0), "message type");
  // Field 0 is array item 1. At does not check the index, so `need` has to run before a field is
  // read.
  auto f = [&](uint32_t i) -> const msgpack::object& { return At(root, i + 1); };
  auto need = [&](uint32_t fields) {
    if (n != fields) Fail("message " + std::to_string(type) + " has " + std::to_string(n) + " fields, not " + std::to_string(fields));
  };
  switch (static_cast<Op>(type)) {
    case Op::Hello: need(2); return Hello{Int(f(0), "version"), Str(f(1), kMaxNameLength, "nickname")};
    case Op::SetNick: need(1); return SetNick{Str(f(0), kMaxNameLength, "nickname")};
    case Op::JoinRandom: need(0); return JoinRandom{};
    case Op::CreateRoom:
    case Op::JoinRandomOrCreate: {
      need(4);
      CreateRoom m;
      m.name = Name(f(0), "room name");
      m.maxPlayers = Int(f(1), "maximum players");
      m.visible = Bool(f(2), "visibility");
      m.properties = Properties(f(3));
      // Same fields as a plain creation, wrapped so that the receiver can tell the two requests
      // apart.
      if (static_cast<Op>(type) == Op::JoinRandomOrCreate) return JoinRandomOrCreate{std::move(m)};
      return m;
    }
    case Op::JoinRoom: need(1); return JoinRoom{Name(f(0), "room name")};
    case Op::LeaveRoom: need(0); return LeaveRoom{};
    case Op::SetProperty: need(2); return SetProperty{Name(f(0), "property name"), Value(f(1))};
    case Op::Call: {
      need(4);
      Call m;
      m.viewId = Int(f(0), "view id");
      m.name = Name(f(1), "call name");
      const uint32_t target = UInt(f(2), "call target");
      // Checked before the cast, so that no other number ends up in the enum.
      if (target > 1) Fail("unknown call target");
      m.target = static_cast<CallTarget>(target);
      m.args = Values(f(3));
      return m;
    }
    case Op::Instantiate: need(1); return Instantiate{Object(f(0))};
    case Op::State: need(2); return State{Int(f(0), "view id"), Values(f(1))};
    case Op::Welcome: need(0); return Welcome{};
    case Op::Joined: {
      need(8);
      Joined m;
      m.created = Bool(f(0), "created");
      m.roomName = Name(f(1), "room name");
      m.actor = Int(f(2), "actor");
      m.master = Int(f(3), "master");
      m.maxPlayers = Int(f(4), "maximum players");
      m.players = List(f(5), kMaxRoomPlayers, "players", [](const msgpack::object& p) { return Player(p); });
      m.properties = Properties(f(6));
      // Allows four objects per player the room can hold; the unpacker's limit of 64 items per
      // array applies as well.
      m.objects = List(f(7), kMaxRoomPlayers * 4u, "objects", [](const msgpack::object& v) { return Object(v); });
      return m;
    }
    case Op::Failed: {
      need(3);
      Failed m;
      m.op = static_cast<Op>(UInt(f(0), "operation"));
      m.code = Int(f(1), "code");
      m.message = Str(f(2), kMaxStringValue, "message");
      return m;
    }
    case Op::PlayerEntered: need(1); return PlayerEntered{Player(f(0))};
    case Op::PlayerLeft: need(2); return PlayerLeft{Int(f(0), "actor"), Int(f(1), "master")};
    case Op::PropertyChanged: need(3); return PropertyChanged{Name(f(0), "property name"), Value(f(1)), Int(f(2), "sender")};
    case Op::Left: need(0); return Left{};
    case Op::CallFrom: {
      need(5);
      CallFrom m;
      m.sender = Int(f(0), "sender");
      m.seq = UInt(f(1), "sequence");
      m.viewId = Int(f(2), "view id");
      m.name = Name(f(3), "call name");
      m.args = Values(f(4));
      return m;
    }
    case Op::Instantiated: need(1); return Instantiated{Object(f(0))};
    case Op::StateFrom: need(3); return StateFrom{Int(f(0), "sender"), Int(f(1), "view id"), Values(f(2))};
    case Op::Refused: need(1); return Refused{Str(f(0), kMaxStringValue, "message")};
    case Op::NickChanged: need(1); return NickChanged{Player(f(0))};
    case Op::CallAck: need(2); return CallAck{UInt(f(0), "sequence"), Name(f(1), "call name")};
  }
  Fail("unknown message type " + std::to_string(type));
}

}  // namespace

// Does not check sizes or finiteness. A sender has to ask NameFits and ValueFits first, or the
// other side's Decode refuses the message.
std::vector<uint8_t> Encode(const Message& message) {
  msgpack::sbuffer buf;
  Packer p(buf);
  std::visit(Encoder{p}, message);
  return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(buf.data()),
                              reinterpret_cast<const uint8_t*>(buf.data()) + buf.size());
}

// Returns a message or leaves the reason in `error`; on success `error` is not touched.
std::optional<Message> Decode(const uint8_t* data, std::size_t size, std::string& error) {
  if (size == 0) {
    error = "empty message";
    return std::nullopt;
  }
  // Refused by size alone, before any parsing.
  if (size > kMaxMessageBytes) {
    error = "message of " + std::to_string(size) + " bytes is over the limit of " + std::to_string(kMaxMessageBytes);
    return std::nullopt;
  }
  try {
    // Limits on what the unpacker may allocate, so a few bytes claiming a huge list cost nothing.
    const msgpack::unpack_limit limit(/*array*/ 64, /*map*/ kMaxProperties, /*str*/ kMaxStringValue,
                                      /*bin*/ 0, /*ext, with its type byte*/ 17, /*depth*/ 5);
    std::size_t offset = 0;
    msgpack::object_handle h =
        msgpack::unpack(reinterpret_cast<const char*>(data), size, offset, nullptr, nullptr, limit);
    // A packet carries exactly one message, so leftover bytes make the whole packet invalid.
    if (offset != size) {
      error = "bytes after the message";
      return std::nullopt;
    }
    // The handle owns the memory behind the parsed objects and ends with this block, so the
    // message must hold copies, which the readers above make.
    return DecodeObject(h.get());
  } catch (const Bad& b) {
    // Bad is not a std::exception, so it needs a handler of its own; the one below takes what
    // msgpack throws, such as broken input or an exceeded limit.
    error = b.what;
  } catch (const std::exception& e) {
    error = std::string("not msgpack: ") + e.what();
  }
  return std::nullopt;
}

// The same rule the decoder applies in Name, for checking before sending.
bool NameFits(std::string_view name) { return !name.empty() && name.size() <= kMaxNameLength; }

// Refuses what Value would refuse on the other side: long strings and numbers that are not finite.
// Nil, bool and int pass as they are.
bool ValueFits(const RoomValue& value) {
  if (auto* s = std::get_if<std::string>(&value)) return s->size() <= kMaxStringValue;
  if (auto* f = std::get_if<float>(&value)) return std::isfinite(*f);
  if (auto* v = std::get_if<Vec3>(&value)) return std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z);
  if (auto* q = std::get_if<Quat>(&value))
    return std::isfinite(q->x) && std::isfinite(q->y) && std::isfinite(q->z) && std::isfinite(q->w);
  return true;
}

}  // namespace engine::wire
