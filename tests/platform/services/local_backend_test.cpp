/*
 * Runs the local backend against the content files and checks its rules: sign-in, currency,
 * chests, upgrades, battle rewards and names. A request is answered on a later frame, so the
 * helpers send it, step the engine once and then look at what the callbacks stored. Most state
 * checks read the signed-in account directly, which is why tests call SignIn before Me or Item.
 * Time moves only when a test changes `now`.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/content.h"
#include "platform/services/content_files.h"
#include "platform/services/local_backend.h"
#include "support/engine_fixture.h"

namespace engine {
namespace {

using namespace std::chrono_literals;

class LocalBackendTest : public testsupport::EngineTest {
 protected:
  LocalBackendTest() {
    auto content = LoadBackendContent(engine::ContentDirectory());
    EXPECT_TRUE(content) << content.error;
    // The clock reads the fixture's `now` at every call, so a test can let hours pass without
    // waiting.
    backend = std::make_unique<LocalBackend>(engine(), std::move(*content.content), [this] { return now; });
  }

  void SignIn() {
    bool done = false;
    backend->LoginWithDeviceId("device-1", true, [&](const LoginResult&) { done = true; }, {});
    // The answer cannot arrive inside the request, so one frame has to run before `done` means
    // anything.
    Step();
    ASSERT_TRUE(done);
  }
  // Runs a cloud function and returns its value, or the error message as a string.
  nlohmann::json Call(const std::string& name, const nlohmann::json& arg, bool* failed = nullptr) {
    // Stays null if neither callback runs, and the EXPECT below then names the function that gave
    // no answer.
    nlohmann::json out;
    bool answered = false, fail = false;
    backend->ExecuteCloudFunction(
        name, arg, [&](const nlohmann::json& v) { out = v, answered = true; },
        [&](const BackendError& e) { out = e.message, answered = fail = true; });
    Step();
    EXPECT_TRUE(answered) << name;
    // Written on success as well as on failure, so one variable can serve several calls without
    // being reset.
    if (failed) *failed = fail;
    return out;
  }
  // Needs a signed-in account, since the pointer is dereferenced unchecked. The reference leads
  // into backend state that a later call may replace, so copy what must survive one.
  const LocalBackend::Account& Me() { return *backend->CurrentAccount(); }
  // Gives the first item of the class, or null when the account has none. The pointer goes stale
  // as easily as the reference from Me.
  const ItemInstance* Item(const std::string& itemClass) {
    for (const auto& i : Me().items)
      if (i.ItemClass == itemClass) return &i;
    return nullptr;
  }

  // A whole number of seconds since the epoch, which the countdown test can compare directly with
  // the function's answer.
  std::chrono::sys_seconds now{std::chrono::seconds(1'700'000'000)};
  // Held by pointer so that a test can swap in a backend with other rules or destroy it early.
  std::unique_ptr<LocalBackend> backend;
};

TEST_F(LocalBackendTest, AnswersArriveOnALaterFrameAndNeedASignIn) {
  std::string error;
  // Even a refusal for lack of a sign-in waits for the frame; callers can rely on no callback
  // running inside their own request.
  backend->GetTitleData({}, [&](const BackendError& e) { error = e.message; });
  EXPECT_TRUE(error.empty()) << "never inside the request";
  Step();
  EXPECT_EQ(error, "Not signed in");

  SignIn();
  std::map<std::string, std::string> titleData;
  backend->GetTitleData([&](const auto& d) { titleData = d; }, {});
  EXPECT_TRUE(titleData.empty());
  Step();
  EXPECT_EQ(titleData.count("ArenaRanks"), 1u);
  EXPECT_EQ(titleData.count("GameData"), 1u);
}

TEST_F(LocalBackendTest, ANewAccountStartsWithAFullLoadoutAndAChest) {
  SignIn();
  // User data values are strings, so the loadout is JSON text that has to be parsed before its
  // Abilities can be read.
  const auto loadout = nlohmann::json::parse(Me().userData.at("Loadout")).at("Abilities");
  ASSERT_EQ(loadout.size(), 6u);
  for (const auto& slot : loadout) {
    bool owned = false;
    // A slot names an item instance, not a kind of card. It must match an instance this account
    // owns, and that instance must be a card.
    for (const auto& i : Me().items) owned |= i.ItemInstanceId == slot.get<std::string>() && i.ItemClass == "Card";
    EXPECT_TRUE(owned) << slot;
  }
  EXPECT_EQ(Me().userData.at("Tutorial"), "0");
  const ItemInstance* box = Item("Box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->CustomData->at("Index"), "0");

  // The same device signs in to the same account.
  const std::string id = Me().id;
  // Signing in again with the same device id must find the account and not create a second one.
  SignIn();
  EXPECT_EQ(Me().id, id);
}

TEST_F(LocalBackendTest, CurrencyNeverGoesNegativeAndProvokedFailuresChangeNothing) {
  SignIn();
  const int hc = Me().currency.at("HC");
  struct Case {
    const char* function;
    nlohmann::json arg;
    bool provoke;
  };
  // In order: one more than the balance, a negative deduction, a negative addition, an unknown
  // currency and a missing amount. The last request is valid and fails because ProvokeFailure was
  // armed for it.
  const Case cases[] = {
      {"deductCurrency", {{"CurrencyType", "HC"}, {"Amount", hc + 1}}, false},
      {"deductCurrency", {{"CurrencyType", "HC"}, {"Amount", -5}}, false},
      {"addCurrency", {{"CurrencyType", "HC"}, {"Amount", -5}}, false},
      {"addCurrency", {{"CurrencyType", "XX"}, {"Amount", 5}}, false},
      {"addCurrency", {{"CurrencyType", "HC"}}, false},
      {"deductCurrency", {{"CurrencyType", "HC"}, {"Amount", 1}}, true},
  };
  for (const auto& c : cases) {
    if (c.provoke) backend->ProvokeFailure(c.function);
    bool failed = false;
    Call(c.function, c.arg, &failed);
    EXPECT_TRUE(failed) << c.function << " " << c.arg;
    EXPECT_EQ(Me().currency.at("HC"), hc) << c.function << " " << c.arg;
  }
  // Starts as true so that the check proves the call reported success. The provoked failure was
  // used up by the loop, and spending the exact balance is allowed down to 0.
  bool failed = true;
  Call("deductCurrency", {{"CurrencyType", "HC"}, {"Amount", hc}}, &failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(Me().currency.at("HC"), 0);
}

TEST_F(LocalBackendTest, AChestOpensOnlyWhenReadyOrPaid) {
  SignIn();
  // Copied as a string, because the item pointer may not survive the calls that follow.
  const std::string box = Item("Box")->ItemInstanceId;
  bool failed = false;
  // The argument key is spelled "OpenWIthHC", with a capital I, and has to stay that way to match.
  // False asks to open without paying.
  Call("openContainer", {{"ContainerInstanceId", box}, {"OpenWIthHC", false}}, &failed);
  EXPECT_TRUE(failed) << "countdown not started";

  const auto started = Call("activateContainerCountdown", {{"ContainerInstanceId", box}});
  // The answer is the start time in seconds since the epoch, here 1700000000.
  EXPECT_EQ(started, now.time_since_epoch().count());
  now += 3h - 1s;  // a silver chest needs 3 h
  // 10799 seconds have passed of the 10800 needed. One second later the same request goes through,
  // so the limit itself counts as ready.
  Call("openContainer", {{"ContainerInstanceId", box}, {"OpenWIthHC", false}}, &failed);
  EXPECT_TRUE(failed);
  now += 1s;
  const int sc = Me().currency.at("SC");
  const auto granted = Call("openContainer", {{"ContainerInstanceId", box}, {"OpenWIthHC", false}}, &failed);
  ASSERT_FALSE(failed) << granted;
  // Opening uses up the chest, and the new account had no other.
  EXPECT_EQ(Item("Box"), nullptr);
  int cards = 0;
  for (const auto& i : granted.at("GrantedItems").get<std::vector<ItemInstance>>())
    if (i.ItemClass == "Card") cards += i.RemainingUses.value_or(0);
  EXPECT_EQ(cards, 3);
  EXPECT_EQ(Me().currency.at("SC"), sc + granted.at("VirtualCurrency").value("SC", 0));
}

TEST_F(LocalBackendTest, UpgradeNeedsItsCostsAndRaisesTheLevel) {
  SignIn();
  const ItemInstance* card = Item("Card");
  const std::string id = card->ItemInstanceId;
  const std::string itemId = card->ItemId;  // `card` points into the account, which every call may replace
  bool failed = false;
  Call("upgradeItem", {{"ItemInstanceId", id}}, &failed);
  EXPECT_TRUE(failed) << "one copy, and the first common upgrade needs two spare ones";

  // Buy two more copies of the same card and enough gold.
  Call("addCurrency", {{"CurrencyType", "SC"}, {"Amount", 1000}});
  for (int i = 0; i < 2; ++i) {
    bool bought = false;
    backend->PurchaseItem(itemId, 0, "SC", [&] { bought = true; }, {});
    Step();
    ASSERT_TRUE(bought);
  }
  // Read after the purchases, so the difference checked at the end is the upgrade's price alone.
  const int sc = Me().currency.at("SC");
  const auto value = Call("upgradeItem", {{"ItemInstanceId", id}}, &failed);
  ASSERT_FALSE(failed) << value;
  // Searches the whole answer as text, so a false in any field fails the test.
  EXPECT_EQ(value.dump().find("false"), std::string::npos);
  const ItemInstance* after = nullptr;
  // Looked up again by instance id, since the earlier pointer may be stale by now.
  for (const auto& i : Me().items)
    if (i.ItemInstanceId == id) after = &i;
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->CustomData->at("Level"), "2");
  // One copy at the start plus two bought makes 3; the upgrade uses 2 and leaves 1. The level is
  // kept as text, hence "2" above.
  EXPECT_EQ(after->RemainingUses, 1);
  EXPECT_EQ(Me().currency.at("SC"), sc - 20);
}

TEST_F(LocalBackendTest, BattlesBookTrophiesRewardsAndAChest) {
  SignIn();
  // The client claims ratings of 5000 and 0, yet the account gains 30 points from its own count of
  // 0.
  const auto win = Call("gameFinished", {{"AIGame", false}, {"PlayerWon", true}, {"PlayerSR", 5000}, {"OpponentSR", 0}});
  EXPECT_EQ(win.at("Points"), 30);
  EXPECT_EQ(Me().statistics.at("Points"), 30) << "the server's count, not the client's";
  EXPECT_GT(win.at("Gold").get<int>(), 0);
  EXPECT_NE(win.at("BoxType"), "EMPTY");
  int boxes = 0;
  for (const auto& i : Me().items) boxes += i.ItemClass == "Box";
  // The chest from the new account plus the one just won.
  EXPECT_EQ(boxes, 2);

  for (int i = 0; i < 3; ++i) Call("gameFinished", {{"AIGame", false}, {"PlayerWon", false}, {"PlayerSR", 0}, {"OpponentSR", 0}});
  EXPECT_EQ(Me().statistics.at("Points"), 0) << "losses stop at zero";

  // A won training game leaves the points at 0 and gives no chest, but is counted in AIMatches.
  const auto training = Call("gameFinished", {{"AIGame", true}, {"PlayerWon", true}, {"PlayerSR", 0}, {"OpponentSR", 0}});
  EXPECT_EQ(training.at("Points"), 0);
  EXPECT_EQ(training.at("BoxType"), "EMPTY");
  EXPECT_EQ(Me().statistics.at("AIMatches"), 1);

  bool failed = false;
  // A text where a boolean belongs makes the call fail instead of being read as true or false.
  Call("gameFinished", {{"AIGame", "yes"}}, &failed);
  EXPECT_TRUE(failed);
}

TEST_F(LocalBackendTest, ChestsInTheStoreCostTheServersPrice) {
  SignIn();
  const int hc = Me().currency.at("HC");  // 40 at the start; a silver chest costs 30
  bool failed = false;
  // The request carries no price, so the 30 gems taken must come from the backend's own rules: 40
  // becomes 10.
  Call("buyContainer", {{"ContainerId", "Arena_01_Silver_Attack_Chest"}, {"Amount", 1}}, &failed);
  ASSERT_FALSE(failed);
  EXPECT_EQ(Me().currency.at("HC"), hc - 30);
  Call("buyContainer", {{"ContainerId", "Arena_01_Gold_Attack_Chest"}, {"Amount", 0}}, &failed);
  EXPECT_TRUE(failed);
  Call("buyContainer", {{"ContainerId", "Heal"}, {"Amount", 0}}, &failed);
  EXPECT_TRUE(failed);
}

// Name lengths count letters, not bytes: an Arabic letter takes two bytes of UTF-8.
TEST_F(LocalBackendTest, DisplayNamesAreMeasuredInLetters) {
  SignIn();
  const std::string alif = "\u0627";  // two bytes
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    std::string name;
    bool accepted;
  };
  // The limits are 3 and 25 letters. Two alifs are 4 bytes but too short, and twenty are 40 bytes
  // yet fit, so counting bytes would get both wrong. The last two names are not valid UTF-8: FF
  // and FE cannot occur in it, and D8 opens a two-byte letter that never ends.
  const Case cases[] = {{"ab", false},          {"abc", true},           {repeat("a", 25), true},
                        {repeat("a", 26), false}, {repeat(alif, 2), false}, {repeat(alif, 3), true},
                        {repeat(alif, 20), true}, {repeat(alif, 26), false}, {"ab\xff\xfe", false},
                        {"abc\xd8", false}};
  for (const auto& c : cases) {
    // Stays empty until a callback runs, which keeps a missing answer apart from a refusal.
    std::optional<bool> accepted;
    backend->UpdateUserTitleDisplayName(c.name, [&] { accepted = true; }, [&](const BackendError&) { accepted = false; });
    Step();
    ASSERT_TRUE(accepted.has_value()) << c.name;
    EXPECT_EQ(*accepted, c.accepted) << c.name.size() << " bytes: " << c.name;
  }
}

// Rules that break halfway through a function (here a chest's gold range that is no range of numbers)
// must not leave the account half changed: no chest lost, no gems taken, nothing granted.
TEST_F(LocalBackendTest, AFunctionThatFailsHalfwayChangesNothing) {
  auto content = LoadBackendContent(engine::ContentDirectory());
  ASSERT_TRUE(content) << content.error;
  // Changed before the content is moved into the new backend. Two texts stand where numbers
  // belong, so rolling the chest's gold fails after the function has begun its work.
  content.content->economy["Chests"]["Silver"]["Gold"] = {"lots", "more"};
  backend = std::make_unique<LocalBackend>(engine(), std::move(*content.content), [this] { return now; });
  SignIn();
  // A copy, not a reference: `auto` drops the reference Me returns, so later calls cannot alter
  // what is compared.
  const auto before = Me();
  const std::string box = Item("Box")->ItemInstanceId;

  struct Case {
    const char* function;
    nlohmann::json arg;
  };
  const Case cases[] = {{"openContainer", {{"ContainerInstanceId", box}, {"OpenWIthHC", true}}},
                        {"buyContainer", {{"ContainerId", "Arena_01_Silver_Attack_Chest"}, {"Amount", 30}}}};
  for (const auto& c : cases) {
    bool failed = false;
    Call(c.function, c.arg, &failed);
    EXPECT_TRUE(failed) << c.function;
    EXPECT_EQ(Me().currency, before.currency) << c.function;
    // The loop below indexes both lists by the old size, so a shorter list has to stop the test
    // here.
    ASSERT_EQ(Me().items.size(), before.items.size()) << c.function;
    for (std::size_t i = 0; i < before.items.size(); ++i) {
      EXPECT_EQ(Me().items[i].ItemInstanceId, before.items[i].ItemInstanceId) << c.function;
      EXPECT_EQ(Me().items[i].RemainingUses, before.items[i].RemainingUses) << c.function;
    }
  }
}

TEST_F(LocalBackendTest, PendingAnswersAreDroppedWhenTheBackendGoes) {
  SignIn();
  bool called = false;
  backend->GetUserInventory([&](const UserInventory&) { called = true; }, [&](const BackendError&) { called = true; });
  // The request is still waiting for its frame when the backend goes. The frame then runs, and
  // neither the success nor the failure callback may be called.
  backend.reset();
  Step();
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace engine
