// ironrace-backend over real HTTP on loopback, on a real SQLite file.
#include <thread>

#include "backend_fixture.h"
#include "crypto.h"
#include "schema.h"

namespace {

using nlohmann::json;
using testsupport::ApiClient;
using testsupport::BackendTest;

json Finished(bool ai, bool won) { return {{"AIGame", ai}, {"PlayerWon", won}, {"PlayerSR", 0}, {"OpponentSR", 0}}; }

json FindItem(ApiClient& c, const std::string& cls) {
  const json items = c.Get("/v1/inventory").body["items"];
  for (const auto& i : items)
    if (i["ItemClass"] == cls) return i;
  return nullptr;
}

TEST_P(BackendTest, SignInCreatesAnAccountOnceAndComesBackToIt) {
  ApiClient a = Client();
  auto first = a.SignIn("device-1");
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_TRUE(first.body["created"].get<bool>());
  EXPECT_EQ(first.body["ticket"].get<std::string>().size(), 64u);  // 256 bits
  auto again = a.SignIn("device-1");
  EXPECT_FALSE(again.body["created"].get<bool>());
  EXPECT_EQ(again.body["playerId"], first.body["playerId"]);
  EXPECT_NE(again.body["ticket"], first.body["ticket"]);
  EXPECT_NE(a.SignIn("device-2").body["playerId"], first.body["playerId"]);

  // The starter set: six cards in the loadout, currencies, tutorial stage 0 and one chest in slot 0.
  a.SignIn("device-1");
  auto data = a.Get("/v1/user-data").body["data"];
  EXPECT_EQ(data["Tutorial"]["value"], "0");
  auto loadout = json::parse(data["Loadout"]["value"].get<std::string>());
  EXPECT_EQ(loadout["Abilities"].size(), 6u);
  auto inv = a.Get("/v1/inventory").body;
  EXPECT_EQ(inv["currencies"]["SC"], 200);
  EXPECT_EQ(inv["currencies"]["HC"], 40);
  EXPECT_EQ(FindItem(a, "Box")["CustomData"]["Index"], "0");
  auto account = a.Get("/v1/account").body;
  EXPECT_EQ(account["playerId"], first.body["playerId"]);
  EXPECT_TRUE(account["displayName"].is_null());
  auto stats = a.Get("/v1/statistics").body["statistics"];
  EXPECT_EQ(stats.size(), 2u);  // AIMatches, Points
}

TEST_P(BackendTest, ATicketReachesOnlyItsOwnPlayerAndIsStoredOnlyAsAHash) {
  ApiClient a = Client(), b = Client();
  a.SignIn("alice");
  b.SignIn("bob");
  ASSERT_EQ(a.Call("deductCurrency", {{"CurrencyType", "SC"}, {"Amount", 50}}).status, 200);
  EXPECT_EQ(a.Balance("SC"), 150);
  EXPECT_EQ(b.Balance("SC"), 200);  // bob's ticket reads bob's purse
  EXPECT_EQ(b.Get("/v1/account").body["playerId"], b.player);

  // Chest instance ids of another player are not found with one's own ticket.
  const std::string alicesChest = FindItem(a, "Box")["ItemInstanceId"];
  auto r = b.Call("activateContainerCountdown", {{"ContainerInstanceId", alicesChest}});
  EXPECT_EQ(r.status, 404);

  // The reads that check the ticket in the same round trip as their own rows.
  const std::vector<std::string> reads = {"/v1/inventory", "/v1/account", "/v1/user-data", "/v1/statistics"};
  for (const std::string& bad : std::vector<std::string>{"", "0123", std::string(64, 'a'), a.ticket + "x"}) {
    ApiClient c = Client();
    c.ticket = bad;
    for (const auto& path : reads) {
      auto reply = c.Get(path);
      EXPECT_EQ(reply.status, 401) << bad << " " << path;
      EXPECT_EQ(reply.body["error"], "unauthorized");
      EXPECT_TRUE(reply.body["message"].is_string());
    }
    // A cloud function checks the ticket before the name and the body.
    EXPECT_EQ(c.Call("noSuchFunction", json::object()).status, 401) << bad;
    EXPECT_EQ(c.Send("POST", "/v1/functions/addCurrency", "{\"args\":", bad).status, 401) << bad;
    EXPECT_EQ(c.Call("addCurrency", {{"CurrencyType", "SC"}, {"Amount", 1}}).status, 401) << bad;
  }
  EXPECT_EQ(b.Balance("SC"), 200);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM tickets WHERE hash = '" + a.ticket + "'"), 0);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM tickets"), 2);

  const int64_t ledger = SqlInt("SELECT COUNT(*) FROM ledger"), requests = SqlInt("SELECT COUNT(*) FROM requests");
  now += 8 * 24 * 3600;  // past the ticket's week
  for (const auto& path : reads) EXPECT_EQ(a.Get(path).status, 401) << path;
  // A cloud function finds its player by the ticket inside its transaction: an expired one changes nothing.
  EXPECT_EQ(a.Call("addCurrency", {{"CurrencyType", "SC"}, {"Amount", 1}}).status, 401);
  EXPECT_EQ(a.Call("gameFinished", Finished(true, true)).status, 401);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM ledger"), ledger);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM requests"), requests);
  a.SignIn("alice");
  EXPECT_EQ(a.Balance("SC"), 150);
}

TEST_P(BackendTest, EveryRequestIsLoggedOnceWithItsStatusAndNeverItsTicket) {
  StartServer(/*logRequests=*/true);
  engine::LogCapture log;
  ApiClient c = Client();
  c.SignIn("logged");
  c.Get("/v1/inventory");
  c.Call("deductCurrency", {{"CurrencyType", "HC"}, {"Amount", 999}});
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the log line follows the answer
  EXPECT_EQ(log.Count("backend: POST /v1/auth/device 200 "), 1);
  EXPECT_EQ(log.Count("backend: GET /v1/inventory 200 "), 1);
  EXPECT_EQ(log.Count("backend: POST /v1/functions/deductCurrency 409 "), 1);
  EXPECT_TRUE(log.Contains(" ms"));
  for (const auto& line : log.lines()) EXPECT_EQ(line.text.find(c.ticket), std::string::npos) << line.text;
}

TEST_P(BackendTest, CloudFunctionsSucceedOrRefuseWithTheirCodes) {
  ApiClient c = Client();
  c.SignIn("p");
  const std::string card = FindItem(c, "Card")["ItemInstanceId"];
  const std::string chest = FindItem(c, "Box")["ItemInstanceId"];
  struct Case {
    const char* function;
    json args;
    int status;
    const char* error;  // empty for success
  } cases[] = {
      {"gameStarted", {{"PlayerSR", 0}, {"OpponentSR", 10}}, 200, ""},
      {"addCurrency", {{"CurrencyType", "SC"}, {"Amount", 10}}, 200, ""},
      {"addCurrency", {{"CurrencyType", "XX"}, {"Amount", 10}}, 400, "bad_request"},
      {"addCurrency", {{"CurrencyType", "SC"}, {"Amount", -1}}, 400, "bad_request"},
      {"addCurrency", {{"CurrencyType", "SC"}, {"Amount", 1.5}}, 400, "bad_request"},
      {"addCurrency", {{"CurrencyType", "SC"}}, 400, "bad_request"},
      {"addCurrency", {{"CurrencyType", "SC"}, {"Amount", 1}, {"Extra", 1}}, 400, "bad_request"},
      {"deductCurrency", {{"CurrencyType", "HC"}, {"Amount", 41}}, 409, "insufficient_funds"},
      {"deductCurrency", {{"CurrencyType", "HC"}, {"Amount", 4000000000LL}}, 400, "bad_request"},
      {"upgradeItem", {{"ItemInstanceId", card}}, 409, "insufficient_funds"},  // one copy, no duplicates
      {"upgradeItem", {{"ItemInstanceId", "nope"}}, 404, "not_found"},
      {"updateContainerCountdown", {{"ContainerInstanceId", chest}, {"TimeStamp", 1.0}}, 409, "not_started"},
      {"activateContainerCountdown", {{"ContainerInstanceId", chest}}, 200, ""},
      {"updateContainerCountdown", {{"ContainerInstanceId", chest}, {"TimeStamp", 0.0}}, 400, "bad_request"},
      {"updateContainerCountdown", {{"ContainerInstanceId", chest}, {"TimeStamp", 1'800'000'000 - 3600.0}}, 200, ""},
      {"openContainer", {{"ContainerInstanceId", chest}, {"OpenWIthHC", false}}, 409, "not_ready"},
      {"buyContainer", {{"ContainerId", "Arena_01_Silver_Attack_Chest"}, {"Amount", 29}}, 409, "price_changed"},
      {"buyContainer", {{"ContainerId", "Arena_01_Gold_Attack_Chest"}, {"Amount", 90}}, 409, "insufficient_funds"},
      {"buyContainer", {{"ContainerId", "Arena_01_Silver_Attack_Chest"}, {"Amount", 30}}, 200, ""},
      {"buyContainer", {{"ContainerId", "Heal"}, {"Amount", 30}}, 404, "not_found"},
      {"updatePointsStatistics", {{"Trophies", 5000}}, 200, ""},
      {"gameFinished", Finished(true, true), 200, ""},
      {"noSuchFunction", json::object(), 404, "unknown_function"},
  };
  for (const auto& k : cases) {
    auto r = c.Call(k.function, k.args);
    EXPECT_EQ(r.status, k.status) << k.function << " " << k.args << " -> " << r.body;
    if (*k.error) {
      EXPECT_EQ(r.body["error"], k.error) << k.function << " " << k.args;
      EXPECT_FALSE(r.body["message"].get<std::string>().empty());
    } else {
      EXPECT_TRUE(r.body.contains("value")) << k.function;
    }
  }
  // What the successes did, and nothing of the refusals: 200 + 10 SC + battle gold; 40 - 30 HC + chest gems.
  auto stats = c.Get("/v1/statistics").body["statistics"];
  EXPECT_EQ(stats[0]["name"], "AIMatches");
  EXPECT_EQ(stats[0]["value"], 1);
  EXPECT_EQ(stats[1]["value"], 0);  // the client's trophy count is not taken
  EXPECT_EQ(c.Get("/v1/user-data").body["data"]["Experience"]["value"], "50");
  // Every currency change left a ledger row, and the rows add up to the balances.
  for (const char* code : {"SC", "HC"})
    EXPECT_EQ(SqlInt(std::string("SELECT SUM(amount) FROM ledger WHERE code = '") + code + "'"), c.Balance(code)) << code;
}

TEST_P(BackendTest, AWonBattleMovesTrophiesAndPlacesAChestInAFreeSlot) {
  ApiClient c = Client();
  c.SignIn("p");
  // A battle's record holds the chests alone: the cards come through every battle as they were.
  const auto cards = [](const json& items) {
    json out = json::array();
    for (const auto& item : items)
      if (item["ItemClass"] != "Box") out.push_back(item);
    return out;
  };
  const json starter = cards(c.Get("/v1/inventory").body["items"]);
  ASSERT_FALSE(starter.empty());
  std::set<std::string> slots;
  for (int i = 0; i < 5; ++i) {
    auto r = c.Call("gameFinished", Finished(false, true));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["value"]["Points"], 30);
    EXPECT_EQ(r.body["value"]["BoxType"] == "EMPTY", i >= 3) << i;  // slot 0 held the starter chest
  }
  const json items = c.Get("/v1/inventory").body["items"];
  for (const auto& item : items)
    if (item["ItemClass"] == "Box") {
      EXPECT_TRUE(slots.insert(item["CustomData"]["Index"]).second);
    }
  EXPECT_EQ(slots, (std::set<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(cards(items), starter);
  auto lost = c.Call("gameFinished", Finished(false, false)).body["value"];
  EXPECT_EQ(lost["Points"], -20);
  EXPECT_EQ(c.Get("/v1/user-data").body["data"]["MatchesWon"]["value"], "5");
}

TEST_P(BackendTest, ChestsOpenWhenReadyByTheServersClock) {
  ApiClient c = Client();
  c.SignIn("p");
  const std::string chest = FindItem(c, "Box")["ItemInstanceId"];
  auto started = c.Call("activateContainerCountdown", {{"ContainerInstanceId", chest}});
  EXPECT_EQ(started.body["value"], now.load());
  now += 3 * 3600 - 1;  // a Silver chest takes three hours
  EXPECT_EQ(c.Call("openContainer", {{"ContainerInstanceId", chest}, {"OpenWIthHC", false}}).status, 409);
  now += 1;
  const auto hc = c.Balance("HC");
  auto opened = c.Call("openContainer", {{"ContainerInstanceId", chest}, {"OpenWIthHC", false}});
  ASSERT_EQ(opened.status, 200) << opened.body;
  EXPECT_FALSE(opened.body["value"]["GrantedItems"].empty());
  EXPECT_GT(opened.body["value"]["VirtualCurrency"]["SC"].get<int>(), 0);
  EXPECT_EQ(c.Balance("HC"), hc);  // a ready chest is free
  EXPECT_TRUE(FindItem(c, "Box").is_null());
  EXPECT_EQ(c.Call("openContainer", {{"ContainerInstanceId", chest}, {"OpenWIthHC", true}}).status, 404);
}

TEST_P(BackendTest, AChestOpenedEarlyCostsItsPriceExactlyOnce) {
  struct Case {
    const char* name;
    int64_t deducted;  // the client's own deduction before "openContainer"; -1 for none
    int64_t charged;   // what the whole exchange costs
  } cases[] = {
      {"the client paid the price", 15, 15},
      {"the client paid more (an older price)", 20, 15},
      {"no deduction first", -1, 15},
      {"the client paid too little", 5, 15},
  };
  for (const auto& k : cases) {
    ApiClient c = Client();
    c.SignIn(k.name);
    const std::string chest = FindItem(c, "Box")["ItemInstanceId"];
    c.Call("activateContainerCountdown", {{"ContainerInstanceId", chest}});
    now += 1800;  // a Silver chest has 2 h 30 min left: 15 steps of ten minutes
    const auto before = c.Balance("HC");
    if (k.deducted >= 0) c.Call("deductCurrency", {{"CurrencyType", "HC"}, {"Amount", k.deducted}});
    auto r = c.Call("openContainer", {{"ContainerInstanceId", chest}, {"OpenWIthHC", true}});
    ASSERT_EQ(r.status, 200) << k.name << r.body;
    const int64_t gems = r.body["value"]["VirtualCurrency"].value("HC", 0);
    EXPECT_EQ(before - c.Balance("HC") + gems, k.charged) << k.name;
    now -= 1800;
  }
}

TEST_P(BackendTest, AddCurrencyStopsAtTheDailyLimit) {
  ApiClient c = Client();
  c.SignIn("p");
  EXPECT_EQ(c.Call("addCurrency", {{"CurrencyType", "HC"}, {"Amount", 295}}).status, 200);
  EXPECT_EQ(c.Call("addCurrency", {{"CurrencyType", "HC"}, {"Amount", 5}}).status, 200);
  auto over = c.Call("addCurrency", {{"CurrencyType", "HC"}, {"Amount", 1}});
  EXPECT_EQ(over.status, 429);
  EXPECT_EQ(over.body["error"], "limit_reached");
  EXPECT_EQ(c.Balance("HC"), 340);
  EXPECT_EQ(c.Call("addCurrency", {{"CurrencyType", "SC"}, {"Amount", 20001}}).status, 429);
  now += 24 * 3600;
  // A new day's count replaces the last day's, and counts on from there.
  EXPECT_EQ(c.Call("addCurrency", {{"CurrencyType", "HC"}, {"Amount", 1}}).status, 200);
  EXPECT_EQ(c.Call("addCurrency", {{"CurrencyType", "HC"}, {"Amount", 299}}).status, 200);
  EXPECT_EQ(c.Call("addCurrency", {{"CurrencyType", "HC"}, {"Amount", 1}}).status, 429);
}

TEST_P(BackendTest, ARetriedRequestIsAppliedOnceAndAnsweredAlike) {
  ApiClient c = Client();
  c.SignIn("p");
  auto first = c.Call("gameFinished", Finished(false, true), "battle-1");
  auto retry = c.Call("gameFinished", Finished(false, true), "battle-1");
  EXPECT_EQ(retry.status, 200);
  EXPECT_EQ(retry.body, first.body);
  EXPECT_EQ(SqlInt("SELECT int_value FROM player_state WHERE kind = 2 AND name = 'Points'"), 30);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM ledger WHERE request_id = 'battle-1'"), 1);
  // A refusal is answered alike too; the same id for another function is refused.
  auto poor = c.Call("deductCurrency", {{"CurrencyType", "HC"}, {"Amount", 1000}}, "d-1");
  EXPECT_EQ(c.Call("deductCurrency", {{"CurrencyType", "HC"}, {"Amount", 1000}}, "d-1").body, poor.body);
  EXPECT_EQ(c.Call("addCurrency", {{"CurrencyType", "SC"}, {"Amount", 1}}, "battle-1").status, 409);
}

TEST_P(BackendTest, MalformedAndOversizedRequestsChangeNothing) {
  ApiClient c = Client();
  c.SignIn("p");
  const auto ledger = SqlInt("SELECT COUNT(*) FROM ledger");
  const std::string fn = "/v1/functions/addCurrency";
  const std::string huge = "{\"args\":{\"CurrencyType\":\"SC\",\"Amount\":1},\"requestId\":\"x\",\"pad\":\"" +
                           std::string(70 * 1024, 'a') + "\"}";
  struct Case {
    const char* what;
    std::string path, body;
    int status;
  } cases[] = {
      {"not JSON", fn, "{\"args\":", 400},
      {"not an object", fn, "[1,2]", 400},
      {"no request id", fn, R"({"args":{"CurrencyType":"SC","Amount":1}})", 400},
      {"a request id with odd letters", fn, R"({"args":{"CurrencyType":"SC","Amount":1},"requestId":"a b'"})", 400},
      {"args not an object", fn, R"({"args":5,"requestId":"y"})", 400},
      {"oversized", fn, huge, 413},
      {"sign-in without an id", "/v1/auth/device", R"({"deviceId":""})", 400},
      {"sign-in with a long id", "/v1/auth/device", "{\"deviceId\":\"" + std::string(200, 'd') + "\"}", 400},
      {"user data the server keeps", "/v1/user-data", R"({"data":{"Experience":"99999"}})", 403},
      {"a tutorial stage out of range", "/v1/user-data", R"({"data":{"Tutorial":"7"}})", 400},
      {"a loadout that is no loadout", "/v1/user-data", R"({"data":{"Loadout":"[]"}})", 400},
      {"a purchase at the client's price", "/v1/purchase", R"({"itemId":"Arena_01_Silver_Versus_Chest","price":0,"currency":"SC"})", 409},
  };
  for (const auto& k : cases) {
    auto r = c.Send("POST", k.path, k.body, c.ticket);
    EXPECT_EQ(r.status, k.status) << k.what;
    EXPECT_TRUE(r.body.is_object() && r.body["error"].is_string() && r.body["message"].is_string()) << k.what << r.body;
  }
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM ledger"), ledger);
  EXPECT_EQ(c.Get("/v1/user-data").body["data"]["Experience"]["value"], "0");
  EXPECT_EQ(c.Get("/v1/user-data").body["data"]["Tutorial"]["value"], "0");
  EXPECT_EQ(c.Get("/healthz").status, 200);
}

TEST_P(BackendTest, DisplayNamesAreCheckedAndUnique) {
  ApiClient a = Client(), b = Client();
  a.SignIn("a");
  b.SignIn("b");
  auto put = [](ApiClient& c, const std::string& name) {
    return c.Send("PUT", "/v1/account/display-name", json{{"displayName", name}}.dump(), c.ticket);
  };
  EXPECT_EQ(put(a, "Tank Ace").status, 200);
  EXPECT_EQ(a.Get("/v1/account").body["displayName"], "Tank Ace");
  auto taken = put(b, "tank ace");
  EXPECT_EQ(taken.status, 409);
  EXPECT_EQ(taken.body["message"], "Name not available");
  EXPECT_EQ(put(b, "ab").status, 400);
  EXPECT_EQ(put(b, std::string("bad\x01name")).status, 400);
  EXPECT_EQ(put(b, "\xd8\xb9\xd9\x84\xd9\x8a").status, 200);  // three Arabic letters
}

TEST_P(BackendTest, LeaderboardsRankTiesByWhoGotThereFirst) {
  std::vector<ApiClient> players;
  for (int i = 0; i < 4; ++i) {
    players.push_back(Client());
    players.back().SignIn("lb" + std::to_string(i));
    players.back().Send("PUT", "/v1/account/display-name", json{{"displayName", "Player" + std::to_string(i)}}.dump(),
                        players.back().ticket);
  }
  // Players 2, then 0, then 1 win one battle each (30 trophies); player 3 wins two.
  for (int i : {2, 0, 1, 3, 3}) {
    players[i].Call("gameFinished", Finished(false, true));
    now += 1;
  }
  auto top = players[0].Get("/v1/leaderboards/Points?start=0&max=10").body["rows"];
  ASSERT_EQ(top.size(), 4u);
  const std::vector<std::string> order = {players[3].player, players[2].player, players[0].player, players[1].player};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(top[i]["playerId"], order[i]) << i;
    EXPECT_EQ(top[i]["position"], i);
  }
  EXPECT_EQ(top[0]["displayName"], "Player3");
  EXPECT_EQ(top[1]["value"], 30);
  auto around = players[1].Get("/v1/leaderboards/Points/around-me?max=2").body["rows"];
  ASSERT_EQ(around.size(), 2u);
  EXPECT_EQ(around[0]["position"], 2);
  EXPECT_EQ(around[1]["playerId"], players[1].player);
  auto friends = players[1].Get("/v1/leaderboards/Points/friends?start=0&max=10").body["rows"];
  ASSERT_EQ(friends.size(), 1u);
  EXPECT_EQ(players[0].Get("/v1/leaderboards/Points?max=1000").status, 400);
  // "Points" is the one statistic ranked: another one's leaderboard is not there (and not a scan of every player).
  for (const char* path : {"/v1/leaderboards/AIMatches", "/v1/leaderboards/AIMatches/around-me", "/v1/leaderboards/AIMatches/friends"}) {
    auto r = players[0].Get(path);
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_EQ(r.body["error"], "no_leaderboard") << path;
  }
}

TEST_P(BackendTest, ConcurrentRequestsOfOnePlayerAllCount) {
  ApiClient c = Client();
  c.SignIn("busy");
  const std::string ticket = c.ticket;
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      ApiClient mine = Client();
      mine.ticket = ticket;
      for (int i = 0; i < 10; ++i)
        ok += mine.Call("addCurrency", {{"CurrencyType", "SC"}, {"Amount", 1}}, "c" + std::to_string(t) + "-" + std::to_string(i)).status == 200;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok, 40);
  EXPECT_EQ(c.Balance("SC"), 240);
}

// Calls of several players at once (on SQLite committed together, on PostgreSQL queued on each player's
// lock) each change their own player's rows only, and each caller hears its own answer. Two tickets of
// one player calling at the same moment both count.
TEST_P(BackendTest, CallsArrivingTogetherKeepToTheirOwnPlayers) {
  // Twelve callers, four of them a second ticket of a player who calls too. Each signs in and calls four
  // times.
  constexpr int kPlayers = 8, kCallers = 12, kCalls = 4;
  StartServer(false, /*threads=*/16);  // every caller served at once
  std::vector<ApiClient> callers;
  for (int k = 0; k < kCallers; ++k) callers.push_back(Client());
  for (int k = 0; k < kCallers; ++k) callers[k].SignIn("crowd-" + std::to_string(k % kPlayers));
  struct Told {
    int64_t gold = 0, experience = 0, added = 0;
    int failed = 0, battles = 0;
  };
  std::vector<Told> told(kCallers);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < kCallers; ++k)
    threads.emplace_back([&, k] {
      ++ready;
      while (ready < kCallers) std::this_thread::yield();
      for (int i = 0; i < kCalls; ++i) {
        const std::string id = "t" + std::to_string(k) + "-" + std::to_string(i);
        const bool battle = i % 2 == 1;
        auto r = battle ? callers[k].Call("gameFinished", Finished(true, i == 1), id)
                        : callers[k].Call("addCurrency", {{"CurrencyType", "SC"}, {"Amount", k + 1}}, id);
        if (r.status != 200) {
          ++told[k].failed;
          continue;
        }
        if (battle) {
          told[k].gold += r.body["value"]["Gold"].get<int64_t>();
          told[k].experience += r.body["value"]["Experience"].get<int64_t>();
          ++told[k].battles;
        } else {
          told[k].added += k + 1;
        }
      }
    });
  for (auto& t : threads) t.join();
  for (int k = 0; k < kCallers; ++k) EXPECT_EQ(told[k].failed, 0) << k;
  for (int p = 0; p < kPlayers; ++p) {
    Told sum;  // what the player's callers were told, together
    for (int k = p; k < kCallers; k += kPlayers)
      sum.gold += told[k].gold, sum.experience += told[k].experience, sum.added += told[k].added, sum.battles += told[k].battles;
    ApiClient c = Client();
    c.ticket = callers[p].ticket;
    const int64_t balance = c.Balance("SC");
    EXPECT_EQ(balance, 200 + sum.added + sum.gold) << p;
    EXPECT_EQ(c.Get("/v1/user-data").body["data"]["Experience"]["value"], std::to_string(sum.experience)) << p;
    EXPECT_EQ(c.Get("/v1/statistics").body["statistics"][0]["value"], sum.battles) << p;  // AIMatches
    EXPECT_EQ(SqlInt("SELECT SUM(amount) FROM ledger WHERE code = 'SC' AND player_id = '" + callers[p].player + "'"), balance);
    // Each answer was kept for its own player: a retry of the first call changes nothing.
    EXPECT_EQ(c.Call("addCurrency", {{"CurrencyType", "SC"}, {"Amount", p + 1}}, "t" + std::to_string(p) + "-0").status, 200);
    EXPECT_EQ(c.Balance("SC"), balance) << p;
  }
}

// A call whose rows the database refuses fails alone: the calls that arrived with it (on SQLite committed
// in the same transaction) are answered and kept, and nothing of its own stays.
TEST_P(BackendTest, ACallTheDatabaseRefusesFailsAlone) {
  if (GetParam() == testsupport::Store::Postgres)
    SqlExec({"CREATE FUNCTION refuse_poison() RETURNS trigger AS $$ BEGIN"
             " IF NEW.request_id LIKE 'poison%' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql",
             "CREATE TRIGGER poison BEFORE INSERT ON requests FOR EACH ROW EXECUTE FUNCTION refuse_poison()"});
  else
    SqlExec({"CREATE TRIGGER poison BEFORE INSERT ON requests WHEN NEW.request_id LIKE 'poison%'"
             " BEGIN SELECT RAISE(ABORT, 'refused'); END"});
  constexpr int kPlayers = 12, kRounds = 3;
  StartServer(false, /*threads=*/16);
  std::vector<ApiClient> players;
  for (int p = 0; p < kPlayers; ++p) {
    players.push_back(Client());
    players.back().SignIn("group-" + std::to_string(p));
  }
  std::vector<std::vector<int>> statuses(kPlayers);
  for (int round = 0; round < kRounds; ++round) {
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kPlayers; ++p)
      threads.emplace_back([&, p] {
        ++ready;
        while (ready < kPlayers) std::this_thread::yield();  // all at the same moment
        const std::string id = (p == 2 ? "poison-" : "fine-") + std::to_string(round);
        statuses[p].push_back(players[p].Call("addCurrency", {{"CurrencyType", "SC"}, {"Amount", 5}}, id).status);
      });
    for (auto& t : threads) t.join();
  }
  for (int p = 0; p < kPlayers; ++p) {
    EXPECT_EQ(statuses[p], std::vector<int>(kRounds, p == 2 ? 500 : 200)) << p;
    EXPECT_EQ(players[p].Balance("SC"), p == 2 ? 200 : 200 + 5 * kRounds) << p;
  }
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM ledger WHERE player_id = '" + players[2].player + "' AND function = 'addCurrency'"), 0);
}

// Phones keep their connection open for a whole session. More of them than a few at once are all answered
// while each stays connected between its requests (a connection holds a request thread until it has been
// idle for the keep-alive timeout).
TEST_P(BackendTest, ManyPhonesKeepingTheirConnectionsAreAllAnswered) {
  StartServer(false, ironrace::backend::ServerOptions{}.threads);  // the service's own default
  constexpr int kPhones = 24, kRequests = 8;
  std::vector<int> answered(kPhones, 0), connections(kPhones, 0);
  std::vector<std::thread> phones;
  for (int i = 0; i < kPhones; ++i)
    phones.emplace_back([&, i] {
      httplib::Client http("127.0.0.1", server->port());
      http.set_keep_alive(true);
      http.set_read_timeout(3, 0);  // a phone gives up on a request long before the library's five seconds
      http.set_socket_options([&, i](socket_t sock) {
        httplib::default_socket_options(sock);
        ++connections[i];
      });
      for (int k = 0; k < kRequests; ++k) {
        auto r = http.Get("/healthz");
        answered[i] += r && r->status == 200;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
    });
  for (auto& p : phones) p.join();
  EXPECT_EQ(answered, std::vector<int>(kPhones, kRequests));
  // One connection for the whole session, with requests closer together than the idle timeout.
  EXPECT_EQ(connections, std::vector<int>(kPhones, 1));
}

TEST_P(BackendTest, ProgressSurvivesARestartOfTheService) {
  ApiClient c = Client();
  c.SignIn("keeper");
  c.Call("gameFinished", Finished(false, true));
  server.reset();
  StartServer();
  ApiClient again = Client();
  auto r = again.SignIn("keeper");
  EXPECT_FALSE(r.body["created"].get<bool>());
  EXPECT_EQ(again.Get("/v1/statistics").body["statistics"][1]["value"], 30);
  EXPECT_EQ(SqlInt("SELECT MAX(version) FROM schema_migrations"), 6);
}

// Transactions of requests that arrive together (committed as one group on SQLite) keep their own
// outcomes: a refusal or a failed statement undoes that request's work only, and each caller gets its own
// answer or error.
class StorageTest : public testsupport::BackendFixture, public ::testing::WithParamInterface<testsupport::Store> {
 protected:
  void SetUp() override {
    if (!OpenStore(GetParam())) GTEST_SKIP() << WhyNoPostgres();
  }
};

TEST_P(StorageTest, TransactionsCommittedTogetherKeepTheirOwnOutcomes) {
  using ironrace::backend::Connection;
  auto db = ironrace::backend::Database::Open(url_);
  db->Transact([](Connection& c) {
    c.Exec("CREATE TABLE t (n INTEGER PRIMARY KEY)");
    c.Exec("INSERT INTO t (n) VALUES (0)");
  });
  enum Kind { Commits, RefusesFirst, Refuses, Collides };
  // Each batch queues behind a transaction holding the writer, so that its jobs go together: in the
  // first every failure comes before a write (nothing to undo), in the second after one.
  const std::vector<std::vector<std::pair<int, Kind>>> batches = {
      {{1, Commits}, {2, RefusesFirst}, {3, Commits}},
      {{11, Commits}, {12, Refuses}, {13, Commits}, {14, Collides}, {15, RefusesFirst}, {16, Commits}, {17, Collides},
       {18, Commits}}};
  for (std::size_t b = 0; b < batches.size(); ++b) {
    const auto& cases = batches[b];
    std::vector<std::string> outcome(cases.size());
    std::thread first([&] {
      db->Transact([&](Connection& c) {
        c.Exec("INSERT INTO t (n) VALUES (?)", {static_cast<int64_t>(100 + b)});
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
      });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<std::thread> others;
    for (std::size_t i = 0; i < cases.size(); ++i)
      others.emplace_back([&, i] {
        const auto [n, kind] = cases[i];
        try {
          const int64_t got = db->Transact([&, n = n, kind = kind](Connection& c) {
            if (kind == RefusesFirst) throw std::invalid_argument("refused " + std::to_string(n));
            c.Exec("INSERT INTO t (n) VALUES (?)", {int64_t{n}});
            if (kind == Refuses) throw std::invalid_argument("refused " + std::to_string(n));
            if (kind == Collides) c.Exec("INSERT INTO t (n) VALUES (?)", {int64_t{0}});
            return int64_t{n} * 10;
          });
          outcome[i] = "ok " + std::to_string(got);
        } catch (const std::invalid_argument& e) {
          outcome[i] = e.what();
        } catch (const ironrace::backend::DbError&) {
          outcome[i] = "db error";
        }
      });
    first.join();
    for (auto& t : others) t.join();
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const auto [n, kind] = cases[i];
      const std::string want = kind == Commits ? "ok " + std::to_string(n * 10) : kind == Collides ? "db error" : "refused " + std::to_string(n);
      EXPECT_EQ(outcome[i], want) << "case " << n;
    }
  }
  auto rows = db->Read([](Connection& c) { return c.Query("SELECT n FROM t ORDER BY n"); });
  std::vector<int64_t> kept;
  for (const auto& r : rows) kept.push_back(r.Int(0));
  EXPECT_EQ(kept, (std::vector<int64_t>{0, 1, 3, 11, 13, 16, 18, 100, 101}));
}

// However many requests want a connection at once, the pool opens no more than its limit; the others wait
// for one and all are served.
TEST_P(StorageTest, ThePoolKeepsToItsLimitOfConnections) {
  using ironrace::backend::Connection;
  auto db = ironrace::backend::Database::Open(url_);
  db->SetMaxConnections(2);
  std::atomic<int> inside{0}, most{0}, served{0};
  std::vector<std::thread> requests;
  for (int i = 0; i < 8; ++i)
    requests.emplace_back([&] {
      db->Read([&](Connection& c) {
        const int now = ++inside;
        for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {}
        c.Query("SELECT 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --inside;
      });
      ++served;
    });
  for (auto& t : requests) t.join();
  EXPECT_EQ(served, 8);
  EXPECT_LE(most, 2);
  EXPECT_GE(most, 1);
}

// A database kept from before the ledger, the requests and the player's state changed their storage: the
// start brings it up to date with every row kept (of the daily counts, today's), a stored answer still
// answers its retry, and new ledger rows come after the old ones.
TEST_P(StorageTest, TheSchemaChangesSinceTheThirdVersionKeepThePlayersRows) {
  {
    auto db = ironrace::backend::Database::Open(url_);
    ASSERT_EQ(ironrace::backend::Migrate(*db, 3), 3);
  }
  const std::string ticket(64, 'a');
  SqlExec({"INSERT INTO players (id, created_at) VALUES ('P1', 1)",
           "INSERT INTO tickets (hash, player_id, expires_at) VALUES ('" + ironrace::backend::Sha256Hex(ticket) +
               "', 'P1', 4000000000)",
           "INSERT INTO currencies (player_id, code, balance) VALUES ('P1', 'SC', 70)",
           "INSERT INTO user_data (player_id, key, value) VALUES ('P1', 'Tutorial', '2')",
           "INSERT INTO statistics (player_id, name, value, updated_at) VALUES ('P1', 'Points', 30, 5)",
           "INSERT INTO statistics (player_id, name, value, updated_at) VALUES ('P1', 'AIMatches', 4, 5)",
           "INSERT INTO counters (player_id, day, name, count) VALUES ('P1', " + std::to_string(now / 86400) +
               ", 'addCurrency:SC', 100)",
           "INSERT INTO counters (player_id, day, name, count) VALUES ('P1', " + std::to_string(now / 86400 - 1) +
               ", 'addCurrency:SC', 999)",
           "INSERT INTO ledger (player_id, code, amount, balance_after, function, request_id, at)"
           " VALUES ('P1', 'SC', 50, 50, 'newAccount', '', 1)",
           "INSERT INTO ledger (player_id, code, amount, balance_after, function, request_id, at)"
           " VALUES ('P1', 'SC', 20, 70, 'gameFinished', 'old', 2)",
           "INSERT INTO requests (player_id, request_id, function, status, body, at)"
           " VALUES ('P1', 'old', 'gameFinished', 200, '{\"value\":{\"Gold\":20}}', 2)"});
  StartServer();
  EXPECT_EQ(SqlInt("SELECT MAX(version) FROM schema_migrations"), 6);
  ApiClient c = Client();
  c.ticket = ticket;
  testsupport::Reply retry = c.Call("gameFinished", Finished(true, true), "old");
  EXPECT_EQ(retry.status, 200);
  EXPECT_EQ(retry.body["value"], json({{"Gold", 20}}));
  EXPECT_EQ(c.Balance("SC"), 70);
  ASSERT_EQ(c.Call("gameFinished", Finished(true, true), "new").status, 200);
  EXPECT_GT(c.Balance("SC"), 70);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM ledger"), 3);
  EXPECT_EQ(SqlInt("SELECT SUM(amount) FROM ledger WHERE id <= 2"), 70);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM ledger WHERE id = 3 AND request_id = 'new'"), 1);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM requests"), 2);
  EXPECT_EQ(c.Get("/v1/user-data").body["data"]["Tutorial"]["value"], "2");
  EXPECT_EQ(c.Get("/v1/statistics").body["statistics"],
            json::parse(R"([{"name": "AIMatches", "value": 5}, {"name": "Points", "value": 30}])"));
  EXPECT_EQ(c.Get("/v1/leaderboards/Points").body["rows"][0]["value"], 30);
  EXPECT_EQ(SqlInt("SELECT int_value FROM player_state WHERE kind = 4 AND name = 'addCurrency:SC'"), 100);
}

INSTANTIATE_TEST_SUITE_P(Stores, StorageTest, ::testing::Values(testsupport::Store::Sqlite, testsupport::Store::Postgres),
                         testsupport::StoreName);

INSTANTIATE_TEST_SUITE_P(Stores, BackendTest, ::testing::Values(testsupport::Store::Sqlite, testsupport::Store::Postgres),
                         testsupport::StoreName);

}  // namespace
