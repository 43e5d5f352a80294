// A backend test double: records every request and answers only when the test says so, or, in
// auto mode, on the next frame with the preset results. Not shipped.
//
//   testsupport::FakeBackend backend;
//   auto* gm = ironrace::GameManager::Create(engine(), &backend);
//   gm->SubtractSoftCurrency(10, ...);
//   backend.Fail("deductCurrency", "refused");     // the oldest open "deductCurrency" fails
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/services/backend.h"

namespace testsupport {

// The service methods don't answer by themselves. They wrap the typed callback in a closure that
// takes JSON and pass it to Record, which stores it as a Call. Succeed and Fail later look up the
// oldest unanswered Call with that name and run one of its callbacks. Typed reads ignore the JSON
// and hand over the preset members instead.
class FakeBackend : public engine::BackendService {
 public:
  struct Call {
    std::string op;       // cloud-function name, or the method name ("UpdateUserData", ...)
    nlohmann::json arg;   // the cloud-function argument, or the request's fields
    // Set for every recorded call. The closure itself checks whether the caller gave a success
    // callback, so Succeed can run it without a test.
    std::function<void(const nlohmann::json&)> succeed;
    // Stored as the caller passed it and possibly empty, which is why Fail checks it first.
    engine::BackendFail fail;
    // Answered calls stay in the list with this flag set, so a call is not answered twice and the
    // history remains for Count and Last.
    bool answered = false;
  };

  // Preset results for the typed reads and for cloud functions answered without a value.
  engine::AccountInfo account{"PLAYER1", "Tester"};
  std::map<std::string, std::string> titleData;
  std::vector<engine::CatalogItem> catalog;
  engine::UserInventory inventory;
  // Starts as an empty map, meaning a player with no records. Set it to nullopt to answer with no
  // map at all.
  std::optional<std::map<std::string, engine::UserDataRecord>> userData = std::map<std::string, engine::UserDataRecord>{};
  std::vector<engine::StatisticValue> statistics;
  std::vector<engine::LeaderboardEntry> leaderboard;
  // A function without an entry here answers with an empty JSON object.
  std::map<std::string, nlohmann::json> cloudResults;  // function name -> value

  // In auto mode every request succeeds with the presets on the next frame of the current engine.
  bool autoSucceed = false;

  // In order of arrival. Recording another request may move the elements, so a pointer from Last
  // is good until the next request.
  std::vector<Call> calls;

  // Counts answered and open calls alike; OpenCount leaves out the answered ones.
  int Count(const std::string& op) const {
    int n = 0;
    for (const auto& c : calls) n += c.op == op;
    return n;
  }
  // Searches from the newest call backwards, answered or not, and gives null when the name was not
  // requested.
  const Call* Last(const std::string& op) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->op == op) return &*it;
    return nullptr;
  }
  // Answers the oldest open call of `op`; false when there is none.
  bool Succeed(const std::string& op, const nlohmann::json& value = nullptr) {
    Call* c = Open(op);
    if (!c) return false;
    // Marked before the callback runs, because the callback may send the same request again or
    // answer one. The lookup must then pass over this call.
    c->answered = true;
    // A null value stands for "use the preset", so a test cannot pass JSON null as the answer this
    // way. Cloud functions without an entry in cloudResults then get {}.
    c->succeed(value.is_null() ? Preset(op) : value);
    return true;
  }
  bool Fail(const std::string& op, const std::string& message = "refused") {
    Call* c = Open(op);
    if (!c) return false;
    c->answered = true;
    // The call counts as failed even when the caller gave no failure callback, and the result is
    // still true.
    if (c->fail) c->fail(engine::BackendError{message});
    return true;
  }
  int OpenCount(const std::string& op) const {
    int n = 0;
    for (const auto& c : calls) n += c.op == op && !c.answered;
    return n;
  }

  // --- the service ---
  void LoginWithDeviceId(const std::string& deviceId, bool, engine::BackendOk<engine::LoginResult> ok,
                         engine::BackendFail fail) override {
    // The flag parameter is not recorded. Whatever JSON the test passes, the login answers PLAYER1
    // with false as its second field.
    Record("LoginWithDeviceId", {{"deviceId", deviceId}}, [ok](const nlohmann::json&) {
      if (ok) ok(engine::LoginResult{"PLAYER1", false});
    }, fail);
  }
  void LoginWithGameServicesCode(const std::string&, const std::string& code, bool,
                                 engine::BackendOk<engine::LoginResult> ok, engine::BackendFail fail) override {
    Record("LoginWithGameServicesCode", {{"code", code}}, [ok](const nlohmann::json&) {
      if (ok) ok(engine::LoginResult{"PLAYER1", false});
    }, fail);
  }
  void LoginWithIosGameServicesId(const std::string&, const std::string& id, bool,
                                  engine::BackendOk<engine::LoginResult> ok, engine::BackendFail fail) override {
    Record("LoginWithIosGameServicesId", {{"id", id}}, [ok](const nlohmann::json&) {
      if (ok) ok(engine::LoginResult{"PLAYER1", false});
    }, fail);
  }
  void GetAccountInfo(engine::BackendOk<engine::AccountInfo> ok, engine::BackendFail fail) override {
    // Reads the preset when the answer is given, not when the request is made, so a test may
    // change it in between. The same holds for the other typed reads. The empty argument is
    // recorded as JSON null.
    Record("GetAccountInfo", {}, [this, ok](const nlohmann::json&) { if (ok) ok(account); }, fail);
  }
  void GetTitleData(engine::BackendOk<std::map<std::string, std::string>> ok, engine::BackendFail fail) override {
    Record("GetTitleData", {}, [this, ok](const nlohmann::json&) { if (ok) ok(titleData); }, fail);
  }
  void GetCatalogItems(engine::BackendOk<std::vector<engine::CatalogItem>> ok, engine::BackendFail fail) override {
    Record("GetCatalogItems", {}, [this, ok](const nlohmann::json&) { if (ok) ok(catalog); }, fail);
  }
  void GetUserInventory(engine::BackendOk<engine::UserInventory> ok, engine::BackendFail fail) override {
    Record("GetUserInventory", {}, [this, ok](const nlohmann::json&) { if (ok) ok(inventory); }, fail);
  }
  void GetUserData(engine::BackendOk<std::optional<std::map<std::string, engine::UserDataRecord>>> ok,
                   engine::BackendFail fail) override {
    Record("GetUserData", {}, [this, ok](const nlohmann::json&) { if (ok) ok(userData); }, fail);
  }
  void GetPlayerStatistics(engine::BackendOk<std::vector<engine::StatisticValue>> ok,
                           engine::BackendFail fail) override {
    Record("GetPlayerStatistics", {}, [this, ok](const nlohmann::json&) { if (ok) ok(statistics); }, fail);
  }
  void UpdateUserData(const std::map<std::string, std::string>& data, engine::BackendDone ok,
                      engine::BackendFail fail) override {
    // The map turns into a JSON object with the same keys, so tests can look up a written value by
    // its key in arg.
    Record("UpdateUserData", data, [ok](const nlohmann::json&) { if (ok) ok(); }, fail);
  }
  void UpdateUserTitleDisplayName(const std::string& name, engine::BackendDone ok, engine::BackendFail fail) override {
    Record("UpdateUserTitleDisplayName", {{"name", name}}, [ok](const nlohmann::json&) { if (ok) ok(); }, fail);
  }
  void PurchaseItem(const std::string& itemId, int price, const std::string& currency, engine::BackendDone ok,
                    engine::BackendFail fail) override {
    Record("PurchaseItem", {{"itemId", itemId}, {"price", price}, {"currency", currency}},
           [ok](const nlohmann::json&) { if (ok) ok(); }, fail);
  }
  void RedeemPurchase(const std::string& productId, const std::string& transactionId, const std::string& receipt,
                      engine::BackendOk<int> ok, engine::BackendFail fail) override {
    // The one typed request that uses the JSON it is answered with: Succeed("RedeemPurchase", 50)
    // gives 50. Without a value or an entry in cloudResults the preset is {}, which is no integer,
    // so the caller gets 0.
    Record("RedeemPurchase", {{"productId", productId}, {"transactionId", transactionId}, {"receipt", receipt}},
           [ok](const nlohmann::json& v) { if (ok) ok(v.is_number_integer() ? v.get<int>() : 0); }, std::move(fail));
  }
  void GetLeaderboard(const std::string& statistic, int start, int max,
                      engine::BackendOk<std::vector<engine::LeaderboardEntry>> ok, engine::BackendFail fail) override {
    // Start and max are recorded for the test to check but not applied: the whole preset list
    // comes back. The two other leaderboard requests share that list.
    Record("GetLeaderboard", {{"statistic", statistic}, {"start", start}, {"max", max}},
           [this, ok](const nlohmann::json&) { if (ok) ok(leaderboard); }, fail);
  }
  void GetLeaderboardAroundPlayer(const std::string& statistic, int max,
                                  engine::BackendOk<std::vector<engine::LeaderboardEntry>> ok,
                                  engine::BackendFail fail) override {
    Record("GetLeaderboardAroundPlayer", {{"statistic", statistic}, {"max", max}},
           [this, ok](const nlohmann::json&) { if (ok) ok(leaderboard); }, fail);
  }
  void GetFriendLeaderboard(const std::string& statistic, int start, int max,
                            engine::BackendOk<std::vector<engine::LeaderboardEntry>> ok,
                            engine::BackendFail fail) override {
    Record("GetFriendLeaderboard", {{"statistic", statistic}, {"start", start}, {"max", max}},
           [this, ok](const nlohmann::json&) { if (ok) ok(leaderboard); }, fail);
  }
  void ExecuteCloudFunction(const std::string& name, const nlohmann::json& arg, engine::BackendOk<nlohmann::json> ok,
                            engine::BackendFail fail) override {
    // Recorded under the function's own name, so tests answer it with Succeed("deductCurrency")
    // rather than by this method's name.
    Record(name, arg, [ok](const nlohmann::json& v) { if (ok) ok(v); }, fail);
  }

 private:
  // Oldest first, so two open requests of the same name are answered in the order they were sent.
  Call* Open(const std::string& op) {
    for (auto& c : calls)
      if (c.op == op && !c.answered) return &c;
    return nullptr;
  }
  nlohmann::json Preset(const std::string& op) const {
    auto it = cloudResults.find(op);
    return it != cloudResults.end() ? it->second : nlohmann::json::object();
  }
  void Record(std::string op, nlohmann::json arg, std::function<void(const nlohmann::json&)> succeed,
              engine::BackendFail fail) {
    calls.push_back({std::move(op), std::move(arg), std::move(succeed), std::move(fail)});
    if (autoSucceed) {
      // Without a current engine there is no frame to answer on, and the request stays open even
      // in auto mode.
      if (auto* e = engine::Engine::CurrentOrNull()) {
        // Taken from the stored call because op was moved from just above.
        const std::string name = calls.back().op;
        // Looks the call up again by name, since the list may have grown and moved by then. Two
        // requests of one name post two answers, and they go to the older call first. The closure
        // holds this object, which must still exist when it runs.
        e->Post([this, name] { Succeed(name); });
      }
    }
  }
};

}  // namespace testsupport
