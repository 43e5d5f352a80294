// The game's side: BackendManager's answer handling (against a test double), and its sign-in flow,
// the name entry and a whole run of the game against the real service.
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "backend/AdsManager.h"
#include "backend/BackendManager.h"
#include "backend/LoginManager.h"
#include "backend/Purchaser.h"
#include "backend/UserNameInput.h"
#include "battle/LevelManager.h"
#include "platform/core/settings.h"
#include "platform/services/fake_backend.h"
#include "platform/services/purchases.h"
#include "platform/services/video_ads.h"
#include "profile/GameManager.h"
#include "scenes/BattleContent.h"
#include "scenes/BattlePilot.h"
#include "scenes/GameScenes.h"
#include "support/engine_fixture.h"
#include "support/real_backend.h"

namespace ironrace {
namespace {

using nlohmann::json;

// Builds an owned item as the service would list it. The instance id is derived from the item id
// ("Heal" gives "Heal-1"), so two items of the same id share it. CustomData is left at its default
// when no values are given.
engine::ItemInstance Item(const std::string& id, const std::string& cls, std::map<std::string, std::string> custom = {}) {
  engine::ItemInstance i;
  i.ItemInstanceId = id + "-1";
  i.ItemId = id;
  i.ItemClass = cls;
  if (!custom.empty()) i.CustomData = std::move(custom);
  return i;
}

// Both managers talk to one test double. A request stays open until the test answers it by name
// with Succeed or Fail, so each test decides when an answer arrives and what it says.
class BackendManagerAnswers : public testsupport::EngineTest {
 protected:
  BackendManagerAnswers() {
    gm = GameManager::Create(engine(), &fake);
    bm = BackendManager::Create(engine(), &fake);
    Step();
  }
  // The rank table is static and outlives the engine, so it is emptied to keep one test's ranks
  // out of the next.
  ~BackendManagerAnswers() override { ArenaRankTable::Set({}); }
  testsupport::FakeBackend fake;
  GameManager* gm = nullptr;
  BackendManager* bm = nullptr;
};

// One inventory answer is sorted by item class: the card goes to Inventory, the fragment to
// Fragments, and boxes to the slot their "Index" names. Unplaceable items are logged by position
// and skipped without stopping the rest.
TEST_F(BackendManagerAnswers, TheInventoryReadFillsSlotsCardsFragmentsAndCurrencies) {
  // Positions count from 0: the trinket is 2, the box for slot 9 is 5 and the coupon is 6, which
  // are the three numbers expected in the log.
  fake.inventory.Inventory = {
      Item("Arena_01_Silver_Attack_Chest", "Box", {{"Index", "1"}}),
      Item("Heal", "Card"),
      Item("Mystery", "Trinket"),
      Item("Arena_01_Gold_Attack_Chest", "Box", {{"Index", "1"}}),  // a later box wins its slot
      Item("CommonFragment", "Fragment"),
      Item("Arena_01_Epic_Attack_Chest", "Box", {{"Index", "9"}}),  // no such slot
      Item("Other", "Coupon"),
  };
  fake.inventory.VirtualCurrency = {{"SC", 120}, {"HC", 7}};
  // Both start at the opposite of the expected result, so only the callback can make the checks
  // pass.
  bool raised = false, withName = true;
  // Subscribed before the request, since the inventory answer is what raises the event.
  bm->SubscribeLoggedIn([&](bool found) { raised = true, withName = found; });
  bm->GetBackendInventory();
  ASSERT_TRUE(fake.Succeed("GetUserInventory"));
  ASSERT_EQ(gm->Inventory.size(), 1u);
  EXPECT_EQ(gm->Fragments().size(), 1u);
  EXPECT_EQ(gm->BoxesData()[1].ItemData.InventoryInstance->ItemId, "Arena_01_Gold_Attack_Chest");
  // The other slots must stay empty: the box with index 9 may not spill into one of them.
  for (int slot : {0, 2, 3}) EXPECT_EQ(gm->BoxesData()[slot].currentState, BoxState::Empty) << slot;
  EXPECT_EQ(gm->SoftCurrency(), 120);
  EXPECT_EQ(gm->HardCurrency(), 7);
  EXPECT_TRUE(log_.Contains("Unkown Inventory Item in Index: 2"));
  EXPECT_TRUE(log_.Contains("Unkown Inventory Item in Index: 5"));
  EXPECT_TRUE(log_.Contains("Unkown Inventory Item in Index: 6"));
  EXPECT_TRUE(raised);
  EXPECT_FALSE(withName) << "Me.Name is empty";
  EXPECT_TRUE(log_.Contains("name "));

  // An error leaves the state as it was.
  bm->GetBackendInventory();
  // The second request fails after a good one, so the 120 coins checked below can only be the
  // values kept from the first answer.
  ASSERT_TRUE(fake.Fail("GetUserInventory", "down"));
  EXPECT_TRUE(log_.Contains("GetInventory Error: down"));
  EXPECT_EQ(gm->SoftCurrency(), 120);
}

// Feeds the manager answers of various JSON types and checks what reaches the caller. Failed calls
// must run their callback too, with a result that stands for nothing gained.
TEST_F(BackendManagerAnswers, CloudValuesAreReadAsTheGameExpects) {
  // An object with "Level" counts as a done upgrade. An object with "ok" false does not, nor does
  // a bare string, whatever its words.
  struct Case {
    json value;
    bool upgraded;
  } upgrades[] = {{json{{"Level", 2}}, true}, {json{{"ok", false}}, false}, {json("false alarm"), false}};
  for (const auto& k : upgrades) {
    // Fresh for each case. An empty optional equals neither true nor false, so a callback that
    // never ran fails the comparison.
    std::optional<bool> got;
    bm->UpgradeCard("c1", [&](bool ok) { got = ok; });
    ASSERT_TRUE(fake.Succeed("upgradeItem", k.value));
    EXPECT_EQ(got, k.upgraded) << k.value;
  }
  // Only a whole JSON number is a date: 1700000000 is taken as seconds, while the same digits as
  // text and the fraction 1.5 both give no date.
  struct Date {
    json value;
    std::optional<int64_t> seconds;
  } dates[] = {{json(1700000000), 1700000000}, {json("1700000000"), std::nullopt}, {json(1.5), std::nullopt}};
  for (const auto& k : dates) {
    // Kept apart from the result, because an empty date is a valid outcome and would otherwise
    // look the same as no callback.
    bool called = false;
    std::optional<UtcTime> got;
    bm->StartContainerCountdown("b1", [&](std::optional<UtcTime> t) { called = true, got = t; });
    ASSERT_TRUE(fake.Succeed("activateContainerCountdown", k.value));
    ASSERT_TRUE(called);
    EXPECT_EQ(got.has_value(), k.seconds.has_value()) << k.value;
    if (k.seconds) {
      EXPECT_EQ(got->time_since_epoch().count(), *k.seconds);
    }
  }
  std::optional<PlayerRewards> rewards;
  // The success flag is ignored here; the point is that a failed booking still hands over rewards,
  // with box type "EMPTY" and no gold.
  bm->GameFinished(false, true, 0, 0, [&](bool, const PlayerRewards& r) { rewards = r; });
  ASSERT_TRUE(fake.Fail("gameFinished"));
  ASSERT_TRUE(rewards);
  EXPECT_EQ(rewards->BoxType, "EMPTY");
  EXPECT_EQ(rewards->Gold, 0);
  // Starts true so that the false below must come from the callback.
  bool opened = true;
  bm->OpenContainer("b1", true, [&](std::optional<ReturnedItems> r) { opened = r.has_value(); });
  ASSERT_TRUE(fake.Fail("openContainer", "not ready"));
  EXPECT_FALSE(opened);
  EXPECT_TRUE(log_.Contains("Open Container Error: not ready"));
}

// What the client makes of answers that are not what the contract says: each request still ends in
// exactly one error, with a text that says what went wrong.
TEST_F(BackendManagerAnswers, AMalformedOrMissingAnswerIsExactlyOneError) {
  httplib::Server odd;
  // Valid JSON of the wrong shape: items is a number. The next two routes give text that is not
  // JSON and a bare status 500.
  odd.Get("/v1/inventory", [](const httplib::Request&, httplib::Response& r) { r.set_content(R"({"items":5})", "application/json"); });
  odd.Get("/v1/account", [](const httplib::Request&, httplib::Response& r) { r.set_content("not json", "text/plain"); });
  odd.Get("/v1/statistics", [](const httplib::Request&, httplib::Response& r) { r.status = 500; });
  // Binding happens here, before the serving thread starts, so the port is known to the client
  // code below.
  const int port = odd.bind_to_any_port("127.0.0.1");
  // listen_after_bind blocks until stop(), hence the thread of its own. The loop after it holds
  // back the first request until the server is running.
  std::thread serving([&] { odd.listen_after_bind(); });
  while (!odd.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::vector<std::string> errors;
  int oks = 0;
  {
    // Lives in its own block, so the client is gone before the server it talks to is stopped.
    engine::HttpBackend client(engine(), "http://127.0.0.1:" + std::to_string(port));
    auto fail = [&](const engine::BackendError& e) { errors.push_back(e.message); };
    client.GetUserInventory([&](const auto&) { ++oks; }, fail);
    client.GetAccountInfo([&](const auto&) { ++oks; }, fail);
    client.GetPlayerStatistics([&](const auto&) { ++oks; }, fail);
    // The texts are checked by index further down, so the errors are expected in the order of the
    // three requests.
    ASSERT_TRUE(testsupport::StepUntil(engine(), [&] { return errors.size() == 3; }));
    // Runs a few more frames so that a second callback for the same request would show up and
    // upset the checks below.
    Step(3);
  }
  // stop() makes the listening call return, which lets join() finish; the other way round, join()
  // would wait forever.
  odd.stop();
  serving.join();
  {
    engine::HttpBackend nowhere(engine(), "http://127.0.0.1:" + std::to_string(port));  // nothing listens now
    nowhere.GetTitleData([&](const auto&) { ++oks; }, [&](const engine::BackendError& e) { errors.push_back(e.message); });
    ASSERT_TRUE(testsupport::StepUntil(engine(), [&] { return errors.size() == 4; }));
  }
  EXPECT_EQ(oks, 0);
  ASSERT_EQ(errors.size(), 4u);
  // rfind with position 0 tests for a prefix. The rest of the text is left open, as it depends on
  // the underlying error.
  EXPECT_EQ(errors[0].rfind("Unreadable answer of the backend service: ", 0), 0u) << errors[0];
  EXPECT_EQ(errors[1], "The backend service's answer is not JSON");
  EXPECT_EQ(errors[2], "The backend service answered 500");
  EXPECT_EQ(errors[3].rfind("Cannot reach the backend service", 0), 0u) << errors[3];
}

// Sign-in and the name entry over the real service.
class SignIn : public testsupport::EngineTest {
 protected:
  // The service keeps its data under the test's own directory. The managers are then built as for
  // the test double, only with the real client.
  SignIn() : backend(engine(), data_.path()) { Start(); }
  ~SignIn() override { ArenaRankTable::Set({}); }
  void Start() {
    gm = GameManager::Create(engine(), &backend.client());
    bm = BackendManager::Create(engine(), &backend.client());
    Step();
  }
  // Signs in with the device id and waits for the player data; returns whether a display name was found.
  std::optional<bool> LogIn() {
    // Stays empty if no answer comes in time, which equals neither true nor false in the callers'
    // checks.
    std::optional<bool> found;
    const int h = bm->SubscribeLoggedIn([&](bool f) { found = f; });
    bm->DeviceLogin();
    EXPECT_TRUE(testsupport::StepUntil(engine(), [&] { return found.has_value(); }));
    // The callback writes to a local variable, so it must be removed before this function returns;
    // a later sign-in would otherwise write to a dead one.
    bm->UnsubscribeLoggedIn(h);
    return found;
  }
  testsupport::RealBackend backend;
  GameManager* gm = nullptr;
  BackendManager* bm = nullptr;
};

// Follows one device through two sign-ins. The first must find no name but a complete starting
// state, and the second must find the name set in between.
TEST_F(SignIn, ANewPlayerIsLoadedReadyForTheFirstBattleAndNamedOnce) {
  EXPECT_EQ(LogIn(), false);
  EXPECT_EQ(gm->Me.Name, "");
  EXPECT_FALSE(gm->Me.ID.empty());
  EXPECT_TRUE(log_.Contains("display name null"));
  EXPECT_EQ(bm->ArenaRanks.size(), 8u);
  EXPECT_FALSE(bm->CommonCardUpgrades.empty());
  EXPECT_EQ(gm->Me.Division, "I");
  EXPECT_TRUE(gm->IsInGameTutorial());
  EXPECT_EQ(gm->BoxesData()[0].currentState, BoxState::OnSlot);
  EXPECT_EQ(gm->SoftCurrency(), 200);
  gm->SetAIGame();
  EXPECT_EQ(gm->EquippedPowerUp.size(), 6u);

  std::optional<std::pair<bool, std::string>> answer;
  // Two characters, one below the lower limit, so the service's refusal text has to arrive through
  // the callback.
  bm->SetDisplayName("ab", [&](bool ok, const std::string& m) { answer = {ok, m}; });
  ASSERT_TRUE(testsupport::StepUntil(engine(), [&] { return answer.has_value(); }));
  EXPECT_FALSE(answer->first);
  EXPECT_EQ(answer->second, "The name must have 3 to 25 characters");
  // Without this reset the next wait would end at once on the old answer.
  answer.reset();
  bm->SetDisplayName("Commander", [&](bool ok, const std::string& m) { answer = {ok, m}; });
  ASSERT_TRUE(testsupport::StepUntil(engine(), [&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, (std::pair<bool, std::string>{true, "Success"}));
  EXPECT_EQ(gm->Me.Name, "Commander");
  // The same device signs in again, and the name now comes from the service.
  EXPECT_EQ(LogIn(), true);
}

TEST_F(SignIn, TheNameEntryRefusesBlanksAndSendsOneRequestAtATime) {
  LogIn();
  auto* input = engine().CreateObject("UserNameInput")->AddComponent<UserNameInput>();
  int done = 0;
  input->Activate([&] { ++done; });
  // Refused on the spot: the error is checked without running a frame, and the button stays usable
  // for another try.
  input->SetUserName("   ");
  EXPECT_TRUE(input->ErrorShown());
  EXPECT_EQ(input->ErrorText(), "user name can't be empty");
  EXPECT_TRUE(input->SubmitInteractable());

  input->SetUserName("Tank Ace");
  // Loading and the locked button are checked before any frame runs, so they must be set by the
  // call itself and not by the answer.
  EXPECT_TRUE(input->Loading());
  EXPECT_FALSE(input->SubmitInteractable());
  input->SetUserName("Tank Ace");  // a second press while the first is out
  ASSERT_TRUE(testsupport::StepUntil(engine(), [&] { return done > 0; }));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(gm->Me.Name, "Tank Ace") << "inner spaces are kept";
  EXPECT_FALSE(input->Loading());
  EXPECT_FALSE(input->Visible());
}

TEST_F(SignIn, AStorePackIsCreditedOncePerReceipt) {
  LogIn();
  // The store offers two of the three packs the purchaser lists. It is given the same key that
  // signs the handmade receipt further down.
  auto store = engine::MakeDesktopStore(engine(), {{"ironrace.gems.80", "$0.99"}, {"ironrace.gems.1200", "$9.99"}},
                                        testsupport::RealBackend::kStoreKey);
  // Purchaser keeps the store in static pointers. The controller is cleared as well, so that
  // nothing from an earlier store is reused.
  Purchaser::Store = store.get();
  Purchaser::m_StoreController = nullptr;
  auto* purchaser = engine().CreateObject("Purchaser")->AddComponent<Purchaser>();
  // The two lists are matched by position, and BuyHC takes that position: index 2 is the pack of
  // 1200.
  purchaser->HCProductID = {"ironrace.gems.80", "ironrace.gems.500", "ironrace.gems.1200"};
  purchaser->HCAmount = {80, 500, 1200};
  std::vector<std::string> prices;
  // The request must be held until the store has started. Prices keep the order of the product
  // list, with an empty text for the pack the store does not offer.
  purchaser->GetAllPrices([&](const std::vector<std::string>& p) { prices = p; });  // before the store is ready
  ASSERT_TRUE(testsupport::StepUntil(engine(), [&] { return !prices.empty(); }));
  EXPECT_EQ(prices, (std::vector<std::string>{"$0.99", "", "$9.99"}));

  // Taken before the purchase, so the check measures the increase and not an assumed starting
  // balance.
  const int gems = gm->HardCurrency();
  int completed = 0;
  purchaser->BuyHC(2, [&] { ++completed; });
  ASSERT_TRUE(testsupport::StepUntil(engine(), [&] { return completed == 1; }));
  EXPECT_EQ(gm->HardCurrency(), gems + 1200);
  // Refused at once: the log is checked without running a frame.
  purchaser->BuyHC(1, [&] { ++completed; });  // not on sale in this store
  EXPECT_TRUE(log_.Contains("BuyProductID: FAIL. Not purchasing product"));

  // Switches the desktop store to declined payments for the next purchase.
  engine::Settings::Shared().SetString("DesktopStoreOutcome", "fail");
  purchaser->BuyHC(0, [&] { ++completed; });
  ASSERT_TRUE(testsupport::StepUntil(engine(), [&] { return log_.Contains("OnPurchaseFailed: FAIL."); }));
  EXPECT_TRUE(log_.Contains("OnPurchaseFailed: FAIL. Product: 'ironrace.gems.80', PurchaseFailureReason: PaymentDeclined"));

  // The backend's side: the same receipt pays once, a forged one never.
  const std::string receipt = engine::SignDesktopReceipt(testsupport::RealBackend::kStoreKey, "ironrace.gems.80", "t-1");
  std::vector<int> credited;
  std::vector<std::string> errors;
  auto ok = [&](int n) { credited.push_back(n); };
  auto fail = [&](const engine::BackendError& e) { errors.push_back(e.message); };
  backend.client().RedeemPurchase("ironrace.gems.80", "t-1", receipt, ok, fail);
  // Repeating a redeemed transaction is not an error: it succeeds with 0 gems, giving the list 80,
  // 0.
  backend.client().RedeemPurchase("ironrace.gems.80", "t-1", receipt, ok, fail);
  // The signature covers the 80 pack and "t-1", so the same receipt cannot be used for another
  // product and transaction.
  backend.client().RedeemPurchase("ironrace.gems.6500", "t-2", receipt, ok, fail);
  // Answers land in either list, so the wait ends when both together hold three.
  ASSERT_TRUE(testsupport::StepUntil(engine(), [&] { return credited.size() + errors.size() == 3; }));
  EXPECT_EQ(credited, (std::vector<int>{80, 0}));
  EXPECT_EQ(errors, (std::vector<std::string>{"The store receipt is not valid"}));
  // Only the first purchase completed; the pack not on sale and the declined payment must not run
  // their callbacks.
  EXPECT_EQ(completed, 1);
  // The static pointers are cleared while the local store still exists, so they never point at a
  // destroyed one.
  Purchaser::Store = nullptr;
  Purchaser::m_StoreController = nullptr;
}

TEST_F(BackendManagerAnswers, ARewardedVideoReportsHowItEnded) {
  auto videos = engine::MakeDesktopVideoAds(engine());
  // A static pointer to a local object; it is cleared at the end of the test, before the object is
  // destroyed.
  AdsManager::Video = videos.get();
  auto* ads = engine().CreateObject("Ads")->AddComponent<AdsManager>();
  Step();
  struct Case {
    const char* outcome;
    // Empty means that no callback is expected at all, as for "unready"; skipped and failed videos
    // both report false.
    std::optional<bool> reported;
  } cases[] = {{"finished", true}, {"skipped", false}, {"failed", false}, {"unready", std::nullopt}};
  for (const auto& k : cases) {
    engine::Settings::Shared().SetString("DesktopVideoOutcome", k.outcome);
    std::optional<bool> got;
    ads->ShowRewardedAd([&](bool watched) { got = watched; });
    Step(2);
    EXPECT_EQ(got, k.reported) << k.outcome;
  }
  AdsManager::Video = nullptr;
}

// A whole run: a fresh profile signs in to the embedded service, plays, and finds its rewards after a
// restart of the game.
class GameRun : public testsupport::EngineTest {
 protected:
  // Set before the first Boot(), so the profile is written to the test's directory. Both boots use
  // that directory, which is how the second finds the first one's data.
  GameRun() { setenv("XDG_DATA_HOME", data_.path().c_str(), 1); }
  ~GameRun() override {
    // The engine goes first, so the rank table is emptied after everything in the engine has shut
    // down.
    engine_.reset();
    ArenaRankTable::Set({});
  }
  void Boot() {
    // The old engine is destroyed before the new one is constructed, so the two never exist side
    // by side.
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
    engine_->SetInputSource(std::make_unique<engine::ScriptedInput>());
    std::string error;
    // Scenes are loaded by number, so they must be registered before scene 0 is asked for.
    ASSERT_TRUE(RegisterGameScenes(engine(), error)) << error;
    engine().LoadScene(0);
  }
  // Drives the loaded battle to its end with the built-in pilot.
  bool PlayBattle() {
    std::string error;
    auto content = LoadBattleContent(engine::ContentDirectory(), error);
    auto* pilot = engine().CreateObject("Pilot")->AddComponent<BattlePilot>();
    pilot->tuning = content->pilot;
    // At most 36000 frames, which is ten minutes at 60 frames a second; a battle that never ends
    // then returns false instead of hanging the test.
    for (int i = 0; i < 60 * 600; ++i) {
      engine().Frame();
      // The instance is tested for null before its state is read, in each frame.
      if (LevelManager::Instance() && LevelManager::Instance()->currentState == GameState::Ended) return true;
    }
    return false;
  }
};

TEST_F(GameRun, AFreshProfileSignsInPlaysAndKeepsItsRewardsAcrossARestart) {
  Boot();
  // The splash stops here because a fresh profile has no display name; entering one below is what
  // lets the game go on.
  ASSERT_TRUE(testsupport::StepUntil(engine(), [&] { return log_.Contains("Splash: Waiting User Input"); })) << "no name yet";
  auto* input = engine().FindComponent<UserNameInput>();
  ASSERT_NE(input, nullptr);
  input->SetUserName("Rookie");
  ASSERT_TRUE(testsupport::StepUntil(engine(), [&] { return LevelManager::Instance() != nullptr; })) << "the tutorial battle";
  EXPECT_EQ(GameManager::Instance->RouteIndex, 0);
  EXPECT_EQ(GameManager::Instance->GameMode, GameModes::Training);
  // Ends the tutorial directly instead of playing it through.
  GameManager::Instance->FinishedIngameTutorial();

  // A training battle after the tutorial is booked.
  GameManager* gm = GameManager::Instance;
  // The balance before the battle, needed for the sum after the restart.
  const int gold = gm->SoftCurrency();
  gm->GameMode = GameModes::Training;
  // Mode and route are set before the battle scene is loaded; route 0 was the tutorial.
  gm->RouteIndex = 1;
  engine().LoadScene(2);
  // One frame runs after the load request before PlayBattle adds its pilot.
  engine().Frame();
  ASSERT_TRUE(PlayBattle());
  ASSERT_TRUE(testsupport::StepUntil(engine(), [&] { return log_.Contains("Game Calculated Successfully"); }));
  // The rewards are recovered from the log: the prefix with its trailing space is 29 characters
  // long, and the rest of the line is JSON. The first such line is used.
  const PlayerRewards booked = [&] {
    for (const auto& line : log_.lines())
      if (line.text.rfind("Game Calculated Successfully ", 0) == 0)
        return json::parse(line.text.substr(29)).get<PlayerRewards>();
    return PlayerRewards{};
  }();
  // Without any gold the balance check after the restart would prove nothing.
  EXPECT_GT(booked.Gold, 0);

  // Cleared so that the wait below can only be met by a line of the second run.
  log_.Clear();
  Boot();  // the game starts again on the same machine
  ASSERT_TRUE(testsupport::StepUntil(engine(), [&] { return log_.Contains("name Rookie"); }));
  // The restart replaced the engine, so the pointer is fetched again instead of using the one from
  // the first run.
  gm = GameManager::Instance;
  EXPECT_EQ(gm->Me.Name, "Rookie");
  // Exact equality shows that the reward was stored, and stored just once.
  EXPECT_EQ(gm->SoftCurrency(), gold + booked.Gold);
  // A fresh profile starts without experience, so the total is that of the one booked battle.
  EXPECT_EQ(gm->Me.Experience, static_cast<float>(booked.Experience));
  EXPECT_FALSE(gm->IsInGameTutorial());
  EXPECT_FALSE(log_.Contains("Login Error"));
}

}  // namespace
}  // namespace ironrace
