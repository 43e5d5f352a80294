// The waiting screen against a real ironrace-rooms on loopback: two ranked searchers meet, a private
// room by number and a wrong number, the 12 s fallback to the AI and a join just before it.
#include <gmock/gmock.h>

#include "lobby/ConnectScreen.h"
#include "lobby/RoomPlayer.h"
#include "lobby/WaitingScreen.h"
#include "profile/GameManager.h"
#include "rooms/rooms_fixture.h"

namespace {

using ironrace::WaitingScreen;

// Runs several players inside one engine, each with its own connection to the test's room server.
// They share one GameManager, so the route and the opponent stored there are common to all sides.
class WaitingScreenTest : public testsupport::RoomsTest {
 protected:
  WaitingScreenTest() {
    game = ironrace::GameManager::Create(engine());
    game->Me.Name = "Ann";
  }

  // One player's connection and screen, with counts of how often the real battle and the AI
  // fallback were started. Counting shows a double start, which a flag would hide.
  struct Side {
    std::unique_ptr<engine::EnetRoomClient> room;
    WaitingScreen* screen = nullptr;
    int battles = 0, fallbacks = 0;
    std::vector<std::string> shown;  // every status line, in order
  };

  std::unique_ptr<Side> MakeSide(const std::string& nick) {
    auto s = std::make_unique<Side>();
    s->room = Client(nick, nullptr, false);
    s->screen = engine().CreateObject("WaitingScreen_" + nick)->AddComponent<WaitingScreen>();
    // The screen gets a plain pointer while the Side owns the connection, so the Side has to live
    // as long as the screen may use it.
    s->screen->room = s->room.get();
    // The callbacks keep this address. It stays valid when the unique_ptr is handed on, because
    // the Side itself does not move.
    Side* raw = s.get();
    s->screen->LoadBattle = [raw] { ++raw->battles; };
    s->screen->StartFakeMultiplayer = [raw] { ++raw->fallbacks; };
    return s;
  }

  // Game time advances by whole frames; the room service's answers come in real time, so the frame
  // waits for them where a test needs them (a frame of no time changes nothing in the game).
  void StepGame(float seconds, std::vector<Side*> sides = {}) {
    // Adding 0.5 rounds to the nearest frame. 11.9 s should be 714 frames, but a float product
    // just below that would be cut to 713.
    const int frames = static_cast<int>(seconds * 60.0f + 0.5f);
    for (int i = 0; i < frames; ++i) {
      // The server is served in every frame, so it can go on answering while game time runs.
      server_.Service(0);
      engine().Frame();
      // A line is noted only when it differs from the last one, so a text that stands for many
      // frames appears once.
      for (auto* s : sides)
        if (s->shown.empty() || s->shown.back() != s->screen->gameInfoTop) s->shown.push_back(s->screen->gameInfoTop);
    }
  }

  ironrace::GameManager* game = nullptr;
};

TEST_F(WaitingScreenTest, TwoRankedSearchersMeetAndCountDownOnTheFirstOnesRoute) {
  auto a = MakeSide("Ann,120");
  auto b = MakeSide("Bob,80");
  a->screen->Open();
  // The first player must be in its room before the second starts to search, or each might open a
  // room of its own.
  ASSERT_TRUE(PumpUntil([&] { return a->room->InRoom(); })) << "the first searcher creates a room and waits";
  auto index = a->room->GetRoomProperty("Index");
  ASSERT_TRUE(index.has_value());
  // std::get throws if the property holds another type, so the route has to be stored as an int.
  const int route = std::get<int>(*index);
  EXPECT_GE(route, 1);
  EXPECT_LE(route, 6);
  EXPECT_TRUE(a->screen->GreenDotShown);

  b->screen->Open();
  ASSERT_TRUE(PumpUntil([&] { return a->screen->gameReady && b->screen->gameReady; }));
  EXPECT_EQ(b->room->RoomName(), a->room->RoomName());
  EXPECT_EQ(game->RouteIndex, route) << "the joiner plays the route the first player chose";
  // 3.5 s is enough for the whole count-down of 3, 2, 1 and the start, and the counts must still
  // be exactly one afterwards.
  StepGame(3.5f, {a.get(), b.get()});
  EXPECT_EQ(a->battles, 1);
  EXPECT_EQ(b->battles, 1);
  // Only the presence of the three numbers is checked; other status lines may stand between them.
  EXPECT_THAT(b->shown, ::testing::IsSupersetOf({"3", "2", "1"}));
  EXPECT_TRUE(a->room->InRoom()) << "the room connection stays open for the battle";
  EXPECT_EQ(a->fallbacks + b->fallbacks, 0);
}

TEST_F(WaitingScreenTest, Alone12SecondsFallsBackToTheAIButAJoinAt11_9StartsTheRealBattle) {
  auto alone = MakeSide("Ann,1");
  alone->screen->Open();
  ASSERT_TRUE(PumpUntil([&] { return alone->room->InRoom(); }));
  // 11.9 s and then 0.2 s bring the wait to 12.1 s, so the limit is tested from both sides.
  StepGame(11.9f);
  EXPECT_FALSE(alone->screen->gameReady);
  StepGame(0.2f);
  EXPECT_TRUE(alone->screen->gameReady) << "at 12 s the fallback begins";
  EXPECT_FALSE(alone->room->IsConnected()) << "and gives up on the room service";
  // The fallback counts down as well, so the AI battle starts about 3 s after the limit and not at
  // it.
  StepGame(3.1f);
  EXPECT_EQ(alone->fallbacks, 1);
  EXPECT_EQ(alone->battles, 0);

  auto first = MakeSide("Cy,1");
  auto late = MakeSide("Di,2");
  first->screen->Open();
  ASSERT_TRUE(PumpUntil([&] { return first->room->InRoom(); }));
  // The second player starts searching with only 0.1 s of the first one's wait left.
  StepGame(11.9f);
  late->screen->Open();
  ASSERT_TRUE(PumpUntil([&] { return first->screen->gameReady; }));
  // The first player's clock goes from 11.9 to 15.9 s, past the 12 s limit and past the 3 s
  // count-down that a wrong fallback would need, so one would show in the counts.
  StepGame(4.0f);
  // The late joiner hears the start from the service in real time, which 4 s of quick game frames may
  // outrun on a busy machine: give its countdown the time it needs.
  for (int i = 0; i < 40 && late->battles == 0; ++i) {
    PumpFor(0.05);
    StepGame(0.25f);
  }
  EXPECT_EQ(first->fallbacks, 0) << "the fallback timer, at 12, finds the battle start begun";
  EXPECT_EQ(first->battles, 1);
  EXPECT_EQ(late->battles, 1);
}

TEST_F(WaitingScreenTest, APrivateRoomIsJoinedByItsNumberAndAWrongNumberShowsTheError) {
  auto host = MakeSide("Ann,5");
  host->screen->OpenAndCreatePrivateRoom();
  ASSERT_TRUE(PumpUntil([&] { return host->screen->roomCreated; }));
  // The number is read only after roomCreated is set, since the text can hold something else
  // before that.
  const std::string number = host->screen->InfoText;
  EXPECT_EQ(number, host->room->RoomName());
  EXPECT_EQ(number.size(), 4u);
  // 13 s goes past the 12 s after which a ranked search would give up.
  StepGame(13.0f);
  EXPECT_EQ(host->fallbacks, 0) << "a private room waits without a time limit";

  auto stranger = MakeSide("Eve,1");
  stranger->screen->Open();  // a ranked search never finds the private room
  ASSERT_TRUE(PumpUntil([&] { return stranger->room->InRoom(); }));
  EXPECT_NE(stranger->room->RoomName(), number);

  auto wrong = MakeSide("Bob,7");
  wrong->screen->OpenAndJoinPrivateRoom();
  // The wrong number must differ from the real one, so if the host happened to get 0000, 0001 is
  // typed.
  wrong->screen->RoomCode = number == "0000" ? "0001" : "0000";
  wrong->screen->JoinRoom();  // typed before the connection is ready: joins once it is
  ASSERT_TRUE(PumpUntil([&] { return wrong->screen->gameInfoTop == "room not found"; }));
  EXPECT_TRUE(wrong->screen->BackButtonShown);

  auto friendSide = MakeSide("Bob,7");
  friendSide->screen->OpenAndJoinPrivateRoom();
  friendSide->screen->RoomCode = number;
  friendSide->screen->JoinRoom();
  ASSERT_TRUE(PumpUntil([&] { return friendSide->screen->gameReady && host->screen->gameReady; }));

  // Host and friend already fill the room. A third player with the right number must hear that it
  // is full, not that it does not exist.
  auto third = MakeSide("Cy,1");
  third->screen->OpenAndJoinPrivateRoom();
  third->screen->RoomCode = number;
  third->screen->JoinRoom();
  ASSERT_TRUE(PumpUntil([&] { return third->screen->gameInfoTop == "room is full"; }));
}

// The nickname carries name and trophies around a comma: "Bob,80" gives Bob with 80. With no
// comma, no number or a bad one such as "x9", the name is still taken and the trophies stay as
// they were.
TEST_F(WaitingScreenTest, TheOpponentIsReadFromTheNickname) {
  struct Case {
    const char* nick;
    const char* name;
    int trophies;
  };
  const Case cases[] = {{"Bob,80", "Bob", 80}, {"NoComma", "NoComma", 55}, {"Al,x9", "Al", 55}, {"Zed,", "Zed", 55}};
  auto me = MakeSide("Me,1");
  me->screen->Open();
  ASSERT_TRUE(PumpUntil([&] { return me->room->InRoom(); }));
  for (const Case& c : cases) {
    // Set anew for each row, because the first leaves 80 behind and the later rows must show an
    // untouched 55.
    game->Opponent.SetTrophies(55);
    auto other = Client(c.nick);
    other->JoinRoom(me->room->RoomName());
    ASSERT_TRUE(PumpUntil([&] { return me->room->PlayerCount() == 2 && other->InRoom(); })) << c.nick;
    me->screen->ReadOpponent();
    EXPECT_EQ(game->Opponent.Name, c.name) << c.nick;
    EXPECT_EQ(game->Opponent.Trophies(), c.trophies) << c.nick;
    other->LeaveRoom();
    // The next row needs the free place, and reading too early could still find the player who is
    // leaving.
    ASSERT_TRUE(PumpUntil([&] { return me->room->PlayerCount() == 1; })) << c.nick;
  }
}

TEST_F(WaitingScreenTest, TheSecondLobbyMeetsARandomRoomAndCountsDownInTheLanguageOfThePlayer) {
  // The vector may move its unique_ptrs as it grows, but the clients stay where they are, so the
  // plain pointers given to the screens remain valid.
  std::vector<std::unique_ptr<engine::EnetRoomClient>> rooms;
  std::vector<ironrace::ConnectScreen*> screens;
  int battles = 0;
  for (const char* nick : {"Ann", "Bob"}) {
    rooms.push_back(Client(nick, nullptr, false));
    auto* s = engine().CreateObject(std::string("Connect_") + nick)->AddComponent<ironrace::ConnectScreen>();
    s->room = rooms.back().get();
    // Only this one key is translated and any other comes back unchanged, so "Start in 2" proves
    // that the count-down text went through Localize.
    s->Localize = [](const std::string& key) { return key == "startafter" ? std::string("Start in") : key; };
    s->LoadBattle = [&battles] { ++battles; };
    screens.push_back(s);
  }
  screens[0]->Open();
  ASSERT_TRUE(PumpUntil([&] { return rooms[0]->InRoom(); }));
  EXPECT_EQ(screens[0]->gameInfo, "Joined Room");
  screens[1]->Open();
  ASSERT_TRUE(PumpUntil([&] { return screens[0]->gameReady && screens[1]->gameReady; }));
  // After 1.1 s the count has gone from 3 to 2. The next 2.1 s bring it to 3.2 s, past the end.
  StepGame(1.1f);
  EXPECT_EQ(screens[1]->gameInfo, "Start in 2");
  StepGame(2.1f);
  // Both screens add to the same counter, so 2 means one start each.
  EXPECT_EQ(battles, 2);
}

TEST(RoomPlayerTest, APictureAddressIsTheIdsOwnPathSegmentOrNothing) {
  using ironrace::RoomPlayer;
  EXPECT_EQ(RoomPlayer::PictureAddress("10154"), "/10154/picture?width=210&height=210");
  EXPECT_EQ(RoomPlayer::PictureAddress("user.name-1_x"), "/user.name-1_x/picture?width=210&height=210");
  // An id from outside never reaches another path, a query or another host.
  for (const char* bad : {"", "..", "../admin", "1/2", "1?x=2", "1#f", "a b", "%2e%2e", "@evil", "1\\2"})
    EXPECT_FALSE(RoomPlayer::PictureAddress(bad).has_value()) << bad;
  // Every character here is allowed, so it is the length of 65 that is refused.
  EXPECT_FALSE(RoomPlayer::PictureAddress(std::string(65, '1')).has_value());
}

}  // namespace
