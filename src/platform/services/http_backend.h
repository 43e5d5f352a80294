// The backend service client over HTTP/1.1 + JSON (the wire contract of ironrace-backend, in
// server/backend/README.md). Requests run one after another on a worker thread of their own, so they
// reach the service in the order the game sent them; every answer is handed to the main thread with
// Engine::Post and ends in exactly one `ok` or `fail`. The ticket of the last sign-in lives on the
// worker thread only and is never logged.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/services/backend.h"

namespace engine {

class Engine;

class HttpBackend : public BackendService {
 public:
  // `baseUrl`: "http://host:port" (or https://).
  HttpBackend(Engine& engine, std::string baseUrl);
  ~HttpBackend() override;
  const std::string& baseUrl() const { return baseUrl_; }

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
  void RedeemPurchase(const std::string& productId, const std::string& transactionId, const std::string& receipt,
                      BackendOk<int> ok, BackendFail fail) override;
  void GetLeaderboard(const std::string& statistic, int startPosition, int maxCount,
                      BackendOk<std::vector<LeaderboardEntry>> ok, BackendFail fail) override;
  void GetLeaderboardAroundPlayer(const std::string& statistic, int maxCount,
                                  BackendOk<std::vector<LeaderboardEntry>> ok, BackendFail fail) override;
  void GetFriendLeaderboard(const std::string& statistic, int startPosition, int maxCount,
                            BackendOk<std::vector<LeaderboardEntry>> ok, BackendFail fail) override;
  void ExecuteCloudFunction(const std::string& functionName, const nlohmann::json& argument,
                            BackendOk<nlohmann::json> ok, BackendFail fail) override;

 private:
  struct Reply {
    int status = 0;  // 0: no answer from the service
    nlohmann::json body;
    std::string transportError;
  };
  struct Job {
    std::string method, path;
    std::string body;
    bool signIn = false;  // a successful answer carries the new ticket
    std::function<void(const Reply&)> onMain;
  };
  // `ok` reads the answer and then hands it on, setting `delivering` first: a malformed answer becomes
  // the one `fail`, while a failure inside the game's own handler is not turned into a second answer.
  void Send(std::string method, std::string path, const nlohmann::json* body, bool signIn,
            std::function<void(const nlohmann::json&, bool& delivering)> ok, BackendFail fail);
  template <class T>
  void Read(const std::string& path, std::function<T(const nlohmann::json&)> convert, BackendOk<T> ok, BackendFail fail);
  void SignIn(const std::string& path, const nlohmann::json& body, BackendOk<LoginResult> ok, BackendFail fail);
  void Leaderboard(const std::string& path, BackendOk<std::vector<LeaderboardEntry>> ok, BackendFail fail);
  void Run();

  Engine& engine_;
  std::string baseUrl_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Job> queue_;
  bool stop_ = false;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  std::thread worker_;
};

}  // namespace engine
