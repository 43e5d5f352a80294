// The economy's cloud calls: the arguments each sends, the one answer each reports and the lines it
// logs; then the same calls against the real backend service, which must understand those arguments.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/services/fake_backend.h"
#include "profile/CloudCalls.h"
#include "support/real_backend.h"
#include "support/engine_fixture.h"

namespace ironrace {
namespace {

// GoogleTest builds a new fixture object for each test, so a request left open in one test is not
// in the backend of the next.
class CloudCallsTest : public testsupport::EngineTest {
 protected:
  testsupport::FakeBackend backend;
};

// One row of the table test. The lambda in call hides the differing parameters of the cloud
// functions, so one loop can run them all with just a backend and a callback.
struct BoolCall {
  const char* what;
  std::function<void(engine::BackendService&, std::function<void(bool)>)> call;
  // The name the backend receives, which is also the key for Last, Succeed and Fail. It differs
  // from the C++ name in its first letter: AddCurrency sends addCurrency.
  const char* function;
  nlohmann::json argument;
  const char* okLine;
  // Joined with the backend's own message to give the expected line: "AddCurrency Error: " and
  // "The service is down" become "AddCurrency Error: The service is down".
  const char* errorPrefix;
};

TEST_F(CloudCallsTest, EachCallSendsItsArgumentsAndReportsOneAnswer) {
  const BoolCall cases[] = {
      {"add soft currency", [](auto& b, auto cb) { cloud::AddCurrency(b, "SC", 25, cb); }, "addCurrency",
       {{"CurrencyType", "SC"}, {"Amount", 25}}, "Currency Added Successfully", "AddCurrency Error: "},
      {"deduct hard currency", [](auto& b, auto cb) { cloud::DeductCurrency(b, "HC", 7, cb); }, "deductCurrency",
       {{"CurrencyType", "HC"}, {"Amount", 7}}, "Currency Deducted Successfully", "DeductCurrency Error: "},
      // The start of a battle logs its failure under the finished battle's text, as the game always has.
      {"battle started", [](auto& b, auto cb) { cloud::GameStarted(b, 120, 80, cb); }, "gameStarted",
       {{"PlayerSR", 120}, {"OpponentSR", 80}}, "Points Deducted", "GameFinished Error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool succeed : {true, false}) {
      // Both outcomes of a row share one log, so the success line of the first pass has to go
      // before the failure pass looks for its own.
      log_.Clear();
      std::vector<bool> answers;
      c.call(backend, [&](bool ok) { answers.push_back(ok); });
      // Fatal on purpose: the next line dereferences the same pointer.
      ASSERT_NE(backend.Last(c.function), nullptr);
      EXPECT_EQ(backend.Last(c.function)->arg, c.argument);
      EXPECT_TRUE(answers.empty()) << "nothing before the answer";
      if (succeed) {
        ASSERT_TRUE(backend.Succeed(c.function, nlohmann::json{{"Balance", 3}}));
        EXPECT_TRUE(log_.Contains(c.okLine));
      } else {
        ASSERT_TRUE(backend.Fail(c.function, "The service is down"));
        EXPECT_TRUE(log_.Contains(std::string(c.errorPrefix) + "The service is down"));
      }
      // Comparing with a one-element vector catches a wrong value, a missing answer and a second
      // answer in one check.
      EXPECT_EQ(answers, std::vector<bool>{succeed});
      // Without a callback the answer is only logged.
      c.call(backend, {});
      // Invoking an empty std::function throws, so settling this second request also shows that
      // the functions test the callback before they use it.
      EXPECT_TRUE(succeed ? backend.Succeed(c.function) : backend.Fail(c.function));
    }
  }
}

TEST_F(CloudCallsTest, AFinishedBattleAlwaysHandsBackRewards) {
  struct Case {
    const char* what;
    // The value is what the backend replies with, and nullopt selects the Fail branch below.
    std::optional<nlohmann::json> value;  // none: the call fails
    PlayerRewards expected;
  } cases[] = {
      {"full rewards", nlohmann::json{{"BoxType", "Arena_01_Gold_Attack_Chest"}, {"Experience", 40}, {"Gold", 12}, {"Points", -8}},
       PlayerRewards{"Arena_01_Gold_Attack_Chest", 40, 12, -8}},
      {"only gold", nlohmann::json{{"Gold", 12}}, PlayerRewards{"EMPTY", 0, 12, 0}},
      // A record read halfway is not handed on: the experience before the bad field is dropped too.
      {"a field of the wrong type", nlohmann::json{{"Experience", 40}, {"Gold", "lots"}}, PlayerRewards{}},
      {"not an object", nlohmann::json("rewards"), PlayerRewards{}},
      {"the call fails", std::nullopt, PlayerRewards{}},
  };
  for (const auto& c : cases) {
    for (bool won : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (won ? ", won" : ", lost"));
      log_.Clear();
      std::vector<std::pair<bool, PlayerRewards>> got;
      cloud::GameFinished(backend, true, won, 120, 80, [&](bool w, const PlayerRewards& r) { got.emplace_back(w, r); });
      EXPECT_EQ(backend.Last("gameFinished")->arg,
                (nlohmann::json{{"AIGame", true}, {"PlayerWon", won}, {"PlayerSR", 120}, {"OpponentSR", 80}}));
      if (c.value) {
        ASSERT_TRUE(backend.Succeed("gameFinished", *c.value));
        // This line is expected for unreadable replies too: the call itself succeeded, and only
        // the conversion to PlayerRewards fell back to the defaults.
        EXPECT_TRUE(log_.Contains("Game Calculated Successfully"));
      } else {
        ASSERT_TRUE(backend.Fail("gameFinished", "timeout"));
        EXPECT_TRUE(log_.Contains("GameFinished Error: timeout"));
      }
      // Fatal, because got[0] is read next. It also rules out a second callback for an unreadable
      // reply.
      ASSERT_EQ(got.size(), 1u);
      // No reply in the table says who won, so the flag handed back must come from the argument of
      // GameFinished, even when the call fails.
      EXPECT_EQ(got[0].first, won);
      EXPECT_EQ(got[0].second.BoxType, c.expected.BoxType);
      EXPECT_EQ(got[0].second.Experience, c.expected.Experience);
      EXPECT_EQ(got[0].second.Gold, c.expected.Gold);
      EXPECT_EQ(got[0].second.Points, c.expected.Points);
    }
  }
}

// These writes are given no callback here, so the log is the one place where their outcome can be
// seen.
TEST_F(CloudCallsTest, UserDataWritesLogTheirFailure) {
  cloud::SetPlayerData(backend, {{"Tutorial", "2"}});
  EXPECT_EQ(backend.Last("UpdateUserData")->arg, (nlohmann::json{{"Tutorial", "2"}}));
  ASSERT_TRUE(backend.Fail("UpdateUserData", "too big"));
  EXPECT_TRUE(log_.Contains("GetInfo Error: too big"));

  cloud::UpdateUserLoadout(backend, Loadout({"Heal", "", "Plasma", "", "", ""}));
  // The loadout travels as JSON text inside a JSON argument, hence the second parse. Comparing
  // parsed values keeps the check independent of spacing in the text.
  const auto stored = nlohmann::json::parse(backend.Last("UpdateUserData")->arg.at("Loadout").get<std::string>());
  EXPECT_EQ(stored, (nlohmann::json{{"Abilities", {"Heal", "", "Plasma", "", "", ""}}}));
  ASSERT_TRUE(backend.Succeed("UpdateUserData"));
  EXPECT_TRUE(log_.Contains("Update Loadout Success"));
  cloud::UpdateUserLoadout(backend, Loadout());
  ASSERT_TRUE(backend.Fail("UpdateUserData", "refused"));
  EXPECT_TRUE(log_.Contains("Update Loadout Error: refused"));
}

// The same calls against the real backend serving the shipped content.
class CloudCallsRealBackend : public testsupport::EngineTest {
 protected:
  // Signs in before any test body runs. The checks are EXPECT and not ASSERT because a fatal
  // assertion returns from its function, which does not compile in a constructor.
  CloudCallsRealBackend() : backend(engine(), data_.path()) {
    bool signedIn = false;
    backend.client().LoginWithDeviceId("device-1", true, [&](const engine::LoginResult&) { signedIn = true; },
                                       [](const engine::BackendError& e) { ADD_FAILURE() << e.message; });
    EXPECT_TRUE(testsupport::StepUntil(engine(), [&] { return signedIn; }));
  }
  // Turns the asynchronous inventory request into a plain return value by stepping the engine
  // until out is set. The error callback also sets out, to -1, so a refused request ends the wait;
  // value_or gives the same -1 if no answer came at all.
  int Balance(const std::string& code) {
    std::optional<int> out;
    backend.client().GetUserInventory([&](const engine::UserInventory& inv) { out = inv.VirtualCurrency.at(code); },
                                      [&](const engine::BackendError& e) { ADD_FAILURE() << e.message, out = -1; });
    EXPECT_TRUE(testsupport::StepUntil(engine(), [&] { return out.has_value(); }));
    return out.value_or(-1);
  }
  // Works like Balance, with an empty string standing for a failed or unanswered request.
  std::string UserData(const std::string& key) {
    std::optional<std::string> out;
    backend.client().GetUserData([&](const auto& data) { out = data->at(key).Value; },
                                 [&](const engine::BackendError& e) { ADD_FAILURE() << e.message, out = ""; });
    EXPECT_TRUE(testsupport::StepUntil(engine(), [&] { return out.has_value(); }));
    return out.value_or("");
  }
  // A member of the derived class, so it is destroyed before the base fixture whose engine and
  // data path it was given.
  testsupport::RealBackend backend;
};

TEST_F(CloudCallsRealBackend, CurrencyChangesAreAppliedOrRefusedWhole) {
  const int start = Balance("SC");
  std::vector<bool> answers;
  auto record = [&](bool ok) { answers.push_back(ok); };
  cloud::AddCurrency(backend.client(), "SC", 50, record);
  // After the first call the balance is start + 50, so this asks for 30 too much. Had it taken
  // what was there instead of refusing, the deduction of 20 that follows would fail as well.
  cloud::DeductCurrency(backend.client(), "SC", start + 80, record);  // more than the balance
  cloud::DeductCurrency(backend.client(), "SC", 20, record);
  ASSERT_TRUE(testsupport::StepUntil(engine(), [&] { return answers.size() == 3; }));
  EXPECT_EQ(answers, (std::vector<bool>{true, false, true})) << "answered in the order sent";
  // start + 50 - 20: the refused deduction leaves no trace.
  EXPECT_EQ(Balance("SC"), start + 30);
  EXPECT_TRUE(log_.Contains("DeductCurrency Error: Not enough gold"));
}

TEST_F(CloudCallsRealBackend, AFinishedBattleIsBookedAndItsRewardsRead) {
  const int gold = Balance("SC");
  std::optional<PlayerRewards> got;
  cloud::GameFinished(backend.client(), true, true, 0, 0, [&](bool, const PlayerRewards& r) { got = r; });
  ASSERT_TRUE(testsupport::StepUntil(engine(), [&] { return got.has_value(); }));
  EXPECT_EQ(got->BoxType, "EMPTY") << "no chest for a battle against the AI";
  // Needed for the next check to mean anything: with default rewards Gold would be 0, and an
  // unchanged balance would match it.
  EXPECT_GT(got->Gold, 0);
  EXPECT_EQ(Balance("SC"), gold + got->Gold) << "the rewards read are the ones booked";
  // The stored total equals this single reward, which holds because the fresh account starts
  // without experience.
  EXPECT_EQ(UserData("Experience"), std::to_string(got->Experience));
  EXPECT_EQ(got->Points, 0) << "AI battles move no trophies";
}

}  // namespace
}  // namespace ironrace
