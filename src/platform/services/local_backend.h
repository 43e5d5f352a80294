// A stand-in backend inside the game process, until the embedded backend (the server's own logic on a
// local database) replaces it. It serves the title data and catalog of the content directory, keeps
// every account in memory only (nothing survives the run), and applies the economy rules of
// content/economy.json. Answers arrive on a later frame through Engine::Post, like a remote service's.
//
// Failures can be provoked for development and tests: ProvokeFailure("deductCurrency") makes the next
// call of that operation (a cloud-function name or a method name such as "GetUserInventory") fail.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/services/backend.h"
#include "platform/services/content_files.h"

namespace engine {

class Engine;

class LocalBackend : public BackendService {
 public:
  using Clock = std::function<std::chrono::sys_seconds()>;
  LocalBackend(Engine& engine, BackendContent content, Clock clock = {});
  ~LocalBackend() override;

  void ProvokeFailure(const std::string& operation) { provoked_.insert(operation); }

  void LoginWithDeviceId(const std::string& deviceId, bool createAccount, BackendOk<LoginResult> ok,
                         BackendFail fail) override;
  void LoginWithGameServicesCode(const std::string& titleId, const std::string& serverAuthCode, bool createAccount,
                                 BackendOk<LoginResult> ok, BackendFail fail) override;
  void LoginWithIosGameServicesId(const std::string& titleId, const std::string& playerId, bool createAccount,
                                  BackendOk<LoginResult> ok, BackendFail fail) override;
  void GetAccountInfo(BackendOk<AccountInfo> ok, BackendFail fail) override;
  void GetTitleData(BackendOk<std::map<std::string, std::string>> ok, BackendFail fail) override;
  void GetCatalogItems(BackendOk<std::vector<CatalogItem>> ok, BackendFail fail) override;
  void GetUserInventory(BackendOk<UserInventory> ok, BackendFail fail) override;
  void GetUserData(BackendOk<std::optional<std::map<std::string, UserDataRecord>>> ok, BackendFail fail) override;
  void GetPlayerStatistics(BackendOk<std::vector<StatisticValue>> ok, BackendFail fail) override;
  void UpdateUserData(const std::map<std::string, std::string>& data, BackendDone ok, BackendFail fail) override;
  void UpdateUserTitleDisplayName(const std::string& name, BackendDone ok, BackendFail fail) override;
  void PurchaseItem(const std::string& itemId, int price, const std::string& currency, BackendDone ok,
                    BackendFail fail) override;
  void GetLeaderboard(const std::string& statistic, int startPosition, int maxCount,
                      BackendOk<std::vector<LeaderboardEntry>> ok, BackendFail fail) override;
  void GetLeaderboardAroundPlayer(const std::string& statistic, int maxCount,
                                  BackendOk<std::vector<LeaderboardEntry>> ok, BackendFail fail) override;
  void GetFriendLeaderboard(const std::string& statistic, int startPosition, int maxCount,
                            BackendOk<std::vector<LeaderboardEntry>> ok, BackendFail fail) override;
  void ExecuteCloudFunction(const std::string& functionName, const nlohmann::json& argument,
                            BackendOk<nlohmann::json> ok, BackendFail fail) override;

  struct Account {
    std::string id;
    std::optional<std::string> displayName;
    std::map<std::string, std::string> userData;
    std::map<std::string, int> statistics;
    std::vector<ItemInstance> items;
    std::map<std::string, int> currency;
    int nextInstance = 1;
  };
  // The signed-in account (null before sign-in), for inspection in tests and tools.
  const Account* CurrentAccount() const;

 private:
  // The result of one operation: a value or an error message.
  struct Outcome {
    nlohmann::json value;
    std::optional<std::string> error;
  };
  template <class T>
  void Answer(const std::string& operation, std::function<T()> compute, BackendOk<T> ok, BackendFail fail);
  void AnswerDone(const std::string& operation, std::function<std::optional<std::string>()> apply, BackendDone ok,
                  BackendFail fail);
  bool TakeProvoked(const std::string& operation);
  void Deliver(std::function<void()> fn);
  std::chrono::sys_seconds Now() const;

  void Login(const std::string& key, bool createAccount, BackendOk<LoginResult> ok, BackendFail fail,
             const std::string& operation);
  Account& NewAccount(const std::string& key);
  Account* Current();
  std::vector<LeaderboardEntry> Ranking(const std::string& statistic) const;

  // Economy.
  // Runs a function on a copy of the account and keeps the copy only on success, so a function that
  // fails halfway (a refusal, or rules it cannot read) changes nothing.
  Outcome RunCloudFunction(const std::string& name, const nlohmann::json& arg);
  Outcome RunCloudFunction(Account& a, const std::string& name, const nlohmann::json& arg);
  Outcome GameFinished(Account& a, const nlohmann::json& arg);
  Outcome ChangeCurrency(Account& a, const nlohmann::json& arg, bool add);
  Outcome UpgradeItem(Account& a, const nlohmann::json& arg);
  Outcome StartCountdown(Account& a, const nlohmann::json& arg);
  Outcome UpdateCountdown(Account& a, const nlohmann::json& arg);
  Outcome OpenContainer(Account& a, const nlohmann::json& arg);
  Outcome BuyContainer(Account& a, const nlohmann::json& arg);
  nlohmann::json GrantChest(Account& a, const CatalogItem& chest);
  ItemInstance& GrantItem(Account& a, const CatalogItem& item, int count);
  const CatalogItem* FindCatalog(const std::string& itemId) const;
  ItemInstance* FindInstance(Account& a, const std::string& instanceId);
  nlohmann::json ArenaRanks() const;
  int ArenaIndexFor(int trophies) const;

  Engine& engine_;
  BackendContent content_;
  Clock clock_;
  std::map<std::string, Account> accounts_;       // by player id
  std::map<std::string, std::string> loginKeys_;  // sign-in key -> player id
  std::string current_;
  std::set<std::string> provoked_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace engine
