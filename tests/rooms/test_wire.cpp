// The room service's wire format: every message survives a round trip with its value types, and the
// decoder refuses what breaks a layout or a limit, never reading past what it was given.
#include <gmock/gmock.h>

#include <limits>
#include <random>

#include "platform/services/room_wire.h"

namespace {

using namespace engine::wire;
using engine::RoomArgs;
using engine::Quat;
using engine::Vec3;

// The order matters: the round-trip test takes the Call out by its position, index 8, so a new
// sample goes after it or that index changes too. The mutation test draws on the same list, so a
// message type added here is covered by both.
std::vector<Message> Samples() {
  ObjectInfo o{1001, 1, "NetworkData", Vec3{1, 2, 3}, Quat{1, 0, 0, 0}, 0, {}};
  // One value for each type an argument can hold, then two floats that are whole numbers. 1.0f and
  // 0.0f are the ones an encoder could shorten to integers, which would change the type the
  // receiver gets.
  RoomArgs all{std::monostate{},        true, -7, 2.5f, std::string("txt"), Vec3{-1, 0, 1}, Quat{0.5f, 0.5f, -0.5f, 0.5f},
               1.0f /* a whole number stays a float */, 0.0f};
  return {Hello{kProtocolVersion, "Ann,120"}, SetNick{"Bob,3"}, JoinRandom{},
          CreateRoom{"0042", 2, false, {{"rank", 4}, {"Index", 2}}}, JoinRoom{"0042"},
          JoinRandomOrCreate{{"0043", 2, true, {{"rank", 1}}}}, LeaveRoom{},
          SetProperty{"Index", 6}, Call{1, "offenseAttack", CallTarget::Others, all}, Instantiate{o},
          State{1001, {Vec3{1, 2, 3}, Quat{1, 0, 0, 0}, 4.0f, 0.5f, 0.25f}}, Welcome{},
          Joined{true, "0042", 2, 1, 2, {{1, "Ann,120"}, {2, "Bob,3"}}, {{"Index", 3}}, {o}},
          Failed{Op::JoinRoom, 32765, "room is full"}, PlayerEntered{{2, "Bob"}}, PlayerLeft{1, 2},
          PropertyChanged{"Index", 5, 1}, Left{}, CallFrom{1, 7, 1, "StartGame", {}}, Instantiated{o},
          StateFrom{1, 1001, {1.0f}}, Refused{"not in a room"}, NickChanged{{1, "Ann"}}, CallAck{9, "Respond"}};
}

// Messages are compared by their encoded bytes, so every field that is written counts. That alone
// would miss a type lost in the same way by both encodings, which is why the Call's arguments are
// then checked one by one.
TEST(Wire, EveryMessageRoundTripsWithItsTypes) {
  for (const Message& m : Samples()) {
    std::string error;
    auto back = Decode(Encode(m), error);
    ASSERT_TRUE(back.has_value()) << "message " << m.index() << ": " << error;
    EXPECT_EQ(back->index(), m.index());
    EXPECT_EQ(Encode(*back), Encode(m)) << "message " << m.index();
  }
  std::string error;
  // The loop has already asserted that this sample decodes, so the optional holds a value by the
  // time it is dereferenced.
  auto call = Decode(Encode(std::get<Call>(Samples()[8])), error);
  const RoomArgs& a = std::get<Call>(*call).args;
  EXPECT_TRUE(std::holds_alternative<std::monostate>(a[0]));
  EXPECT_EQ(std::get<bool>(a[1]), true);
  EXPECT_EQ(std::get<int>(a[2]), -7);
  EXPECT_EQ(std::get<float>(a[3]), 2.5f);
  EXPECT_EQ(std::get<std::string>(a[4]), "txt");
  EXPECT_EQ(std::get<Vec3>(a[5]), (Vec3{-1, 0, 1}));
  EXPECT_EQ(std::get<Quat>(a[6]), (Quat{0.5f, 0.5f, -0.5f, 0.5f}));
  // The type is asserted before std::get, which throws when the variant holds another type, such
  // as an int 1.
  ASSERT_TRUE(std::holds_alternative<float>(a[7]));
  EXPECT_EQ(std::get<float>(a[7]), 1.0f);
  ASSERT_TRUE(std::holds_alternative<float>(a[8]));
}

TEST(Wire, MalformedMessagesAreRefusedWithAReason) {
  // Encode writes a NaN without complaint; it is Decode that refuses it. The same goes for the
  // value count and the name length, so those cases can be built with the encoder instead of by
  // hand.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto enc = [](const Message& m) { return Encode(m); };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  // The handwritten cases are msgpack: 0x92 opens an array of two, so {0x92, 0x05, 0x07} is type 5
  // with the integer 7 where a string belongs. The huge list claims 4294967295 entries and brings
  // none, so a claimed size must not be believed before the bytes are there.
  const std::vector<Case> cases = {
      {"empty", {}, "empty message"},
      {"not msgpack", {0xc1}, "not msgpack"},
      {"not an array", {0x05}, "not a message"},
      {"empty array", {0x90}, "not a message"},
      {"unknown type", {0x91, 0xcc, 200}, "unknown message type"},
      {"missing fields", {0x91, 0x05}, "has 0 fields"},
      {"room name not a string", {0x92, 0x05, 0x07}, "room name is not a string"},
      {"empty room name", {0x92, 0x05, 0xa0}, "room name is empty"},
      {"a double", {0x93, 0x07, 0xa1, 'k', 0xcb, 0, 0, 0, 0, 0, 0, 0, 0}, "does not carry"},
      {"huge claimed list", {0xdd, 0xff, 0xff, 0xff, 0xff}, "not msgpack"},
      {"bytes after", {0x91, 0x03, 0x90}, "bytes after"},
      {"int over 32 bits", {0x93, 0x07, 0xa1, 'k', 0xcf, 0, 0, 0, 1, 0, 0, 0, 0}, "out of range"},
      {"not finite", enc(Call{1, "x", CallTarget::Others, {nan}}), "not finite"},
      {"vector of wrong size", {0x93, 0x07, 0xa1, 'k', 0xd5, 0x01, 0, 0}, "unknown value extension"},
      {"too many values", enc(State{1, RoomArgs(kMaxValues + 1, 1)}), "too many values"},
      {"long name", enc(JoinRoom{std::string(kMaxNameLength + 1, 'n')}), "too long"},
      {"oversized", std::vector<uint8_t>(kMaxMessageBytes + 1, 0x90), "over the limit"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Decode(c.bytes, error).has_value()) << c.what;
    EXPECT_THAT(error, ::testing::HasSubstr(c.reason)) << c.what;
  }
}

// Mutations of every sample message: the decoder either refuses or yields a message that encodes
// again; it never crashes or reads past the end (run under the sanitizers by make check).
TEST(Wire, MutatedMessagesNeverBreakTheDecoder) {
  // The seed is fixed so that a failing mutation comes back on the next run of the same build.
  std::mt19937 rng(1234);
  const auto samples = Samples();
  int decoded = 0;
  for (int i = 0; i < 20000; ++i) {
    // Taking the samples in turn gives each of the 24 at least 833 of the 20000 rounds.
    auto bytes = Encode(samples[static_cast<std::size_t>(i) % samples.size()]);
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      switch (rng() % 3) {
        // An earlier edit may have cut the message to nothing, and a remainder by a size of zero
        // is undefined, hence the check here and in the next case.
        case 0: if (!bytes.empty()) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng()); break;
        // The new size is from 0 to size - 1, so a cut removes at least one byte.
        case 1: if (!bytes.empty()) bytes.resize(rng() % bytes.size()); break;
        // The + 1 allows an insertion at the very end, and keeps the divisor at 1 when the message
        // is empty.
        default: bytes.insert(bytes.begin() + static_cast<long>(rng() % (bytes.size() + 1)), static_cast<uint8_t>(rng()));
      }
    }
    std::string error;
    if (auto m = Decode(bytes, error)) {
      ++decoded;
      std::string again;
      EXPECT_TRUE(Decode(Encode(*m), again).has_value()) << again;
    }
  }
  // Without this the test would also pass if every mutation were refused and nothing had been
  // encoded again.
  EXPECT_GT(decoded, 0);
}

}  // namespace
