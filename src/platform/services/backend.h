// The backend service as the game sees it: accounts, title data, catalog, inventory and currencies,
// user data, statistics, leaderboards, purchases and the economy's cloud functions.
//
// Every operation is asynchronous and ends in exactly one call: `ok` with the result or `fail` with an
// error whose message the game logs. Both are always called on the engine's main thread, on a later
// frame than the request (an implementation with a network thread hands the answer over with
// Engine::Post; a local one posts it). An empty handler is simply not called.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

struct BackendError {
  std::string message;
};

// A catalog entry. `CustomData` is the item's custom-data text exactly as stored (JSON for cards, a flat
// object for fragments and chests).
struct CatalogItem {
  std::string ItemId;
  std::string ItemClass;  // "Card", "Fragment", "Box"
  std::string DisplayName;
  std::string Description;
  std::string CustomData;
};

// One owned item.
struct ItemInstance {
  std::string ItemInstanceId;
  std::string ItemId;
  std::string ItemClass;
  std::string DisplayName;
  std::optional<int> RemainingUses;
  std::optional<std::map<std::string, std::string>> CustomData;
};

struct UserInventory {
  std::vector<ItemInstance> Inventory;
  std::map<std::string, int> VirtualCurrency;  // "SC", "HC"
};

struct LoginResult {
  std::string PlayerId;  // the backend's player id
  bool NewlyCreated = false;
};

struct AccountInfo {
  // Absent when the service has no account information for the session.
  std::optional<std::string> PlayerId;
  std::optional<std::string> TitleDisplayName;
};

struct UserDataRecord {
  std::string Value;
};

struct StatisticValue {
  std::string StatisticName;
  int Value = 0;
};

struct LeaderboardEntry {
  std::string PlayerId;
  std::string DisplayName;
  int StatValue = 0;
  int Position = 0;  // zero-based position in the whole leaderboard
};

// JSON form of an item instance in cloud-function results: the field names as keys, "RemainingUses" and
// "CustomData" left out when absent. Reading gives a fresh instance (a key left out is empty) and throws
// nlohmann::json::exception on a wrong type.
void to_json(nlohmann::json& j, const ItemInstance& item);
void from_json(const nlohmann::json& j, ItemInstance& item);

template <class T>
using BackendOk = std::function<void(const T&)>;
using BackendDone = std::function<void()>;
using BackendFail = std::function<void(const BackendError&)>;

class BackendService {
 public:
  virtual ~BackendService() = default;

  // --- sign-in (create account = true when asked) ---
  virtual void LoginWithDeviceId(const std::string& deviceId, bool createAccount, BackendOk<LoginResult> ok,
                                 BackendFail fail) = 0;
  virtual void LoginWithGameServicesCode(const std::string& titleId, const std::string& serverAuthCode,
                                         bool createAccount, BackendOk<LoginResult> ok, BackendFail fail) = 0;
  virtual void LoginWithIosGameServicesId(const std::string& titleId, const std::string& playerId,
                                          bool createAccount, BackendOk<LoginResult> ok, BackendFail fail) = 0;

  // --- reads ---
  virtual void GetAccountInfo(BackendOk<AccountInfo> ok, BackendFail fail) = 0;
  virtual void GetTitleData(BackendOk<std::map<std::string, std::string>> ok, BackendFail fail) = 0;
  virtual void GetCatalogItems(BackendOk<std::vector<CatalogItem>> ok, BackendFail fail) = 0;
  virtual void GetUserInventory(BackendOk<UserInventory> ok, BackendFail fail) = 0;
  // nullopt when the service returned no data map at all.
  virtual void GetUserData(BackendOk<std::optional<std::map<std::string, UserDataRecord>>> ok,
                           BackendFail fail) = 0;
  virtual void GetPlayerStatistics(BackendOk<std::vector<StatisticValue>> ok, BackendFail fail) = 0;

  // --- writes ---
  virtual void UpdateUserData(const std::map<std::string, std::string>& data, BackendDone ok,
                              BackendFail fail) = 0;
  virtual void UpdateUserTitleDisplayName(const std::string& name, BackendDone ok, BackendFail fail) = 0;
  virtual void PurchaseItem(const std::string& itemId, int price, const std::string& currency, BackendDone ok,
                            BackendFail fail) = 0;
  // Credits the hard currency of a store purchase, once per transaction; `ok` gets the amount credited by
  // this call (0 when the transaction was credited before).
  virtual void RedeemPurchase(const std::string& productId, const std::string& transactionId,
                              const std::string& receipt, BackendOk<int> ok, BackendFail fail) = 0;

  // --- leaderboards over a statistic ---
  virtual void GetLeaderboard(const std::string& statistic, int startPosition, int maxCount,
                              BackendOk<std::vector<LeaderboardEntry>> ok, BackendFail fail) = 0;
  virtual void GetLeaderboardAroundPlayer(const std::string& statistic, int maxCount,
                                          BackendOk<std::vector<LeaderboardEntry>> ok, BackendFail fail) = 0;
  virtual void GetFriendLeaderboard(const std::string& statistic, int startPosition, int maxCount,
                                    BackendOk<std::vector<LeaderboardEntry>> ok, BackendFail fail) = 0;

  // --- cloud functions by name; `ok` gets the function's JSON return value ---
  virtual void ExecuteCloudFunction(const std::string& functionName, const nlohmann::json& argument,
                                    BackendOk<nlohmann::json> ok, BackendFail fail) = 0;
};

}  // namespace engine
