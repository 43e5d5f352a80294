// The game's only client of the backend service: sign-in and the player-data load, title data and
// catalog, user data, statistics, the economy's cloud functions, the inventory read and the leaderboards.
// One instance, created in scene 0 and kept across scene loads; a second copy destroys itself.
//
// Every answer arrives on the main thread. The sign-in load is chained so that the arena rank table is in
// place before the trophies are set, and the account's display name is known before the inventory read
// raises OnPlayerLoggedIn.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/services/backend.h"
#include "profile/BackendRecords.h"
#include "profile/Cards.h"
#include "profile/Player.h"

namespace ironrace {

class GameManager;

class BackendManager : public engine::Component {
 public:
  static inline BackendManager* instance = nullptr;

  // Builds the surviving object that carries the backend manager over `service` (not owned).
  static BackendManager* Create(engine::Engine& engine, engine::BackendService* service);

  ~BackendManager() override;

  GameManager* gameManager = nullptr;
  std::vector<engine::CatalogItem> MainCatalogue;
  std::vector<ArenaRank> ArenaRanks;
  std::vector<CardLevel> CommonCardUpgrades, RareCardUpgrades, EpicCardUpgrades, LegendaryCardUpgrades;
  // Raised once all player data is loaded; the argument tells whether the account has a display name.
  using PlayerLogedIn = std::function<void(bool foundDisplayname)>;
  int SubscribeLoggedIn(PlayerLogedIn handler);
  void UnsubscribeLoggedIn(int handle);
  bool emptyLoadOut = false;

  engine::BackendService* Service() const { return service_; }
  void SetService(engine::BackendService* service) { service_ = service; }
  // The device id DeviceLogin signs in with (the stored settings' device id on desktop).
  static std::string DeviceId();

  // --- sign-in and player data ---
  void DeviceLogin();
  void LoginWithGameServices(const std::string& authCode);
  void LoginWithApple(const std::string& localPlayerId);
  void SetupSessionData(const engine::LoginResult& login);
  void GetTitleData();
  void GetCatalogueData();
  void GetUserData();
  void GetPlayerStats();
  std::optional<engine::CatalogItem> GetCatalogueItem(const engine::ItemInstance& InventoryItem) const;
  void SetPlayerData(const std::map<std::string, std::string>& data);
  void UpdateUserLoadout();
  void SetDisplayName(const std::string& UserName, std::function<void(bool, const std::string&)> result);
  void RemoveQuest(const std::string& id, std::function<void(bool)> p);

  // --- cloud functions and inventory ---
  void GameStarted(int PlayerSR, int OpponentSR, std::function<void(bool)> Callback = {});
  void GameFinished(bool AIGame, bool PlayerWon, int PlayerSR, int OpponentSR,
                    std::function<void(bool, const PlayerRewards&)> Callback);
  void AddCurrency(const std::string& code, int value, std::function<void(bool)> result);
  void DeductCurrency(const std::string& code, int value, std::function<void(bool)> result);
  void UpgradeCard(const std::string& ItemInstanceId, std::function<void(bool)> Callback);
  void StartContainerCountdown(const std::string& ContainerInstanceId, std::function<void(std::optional<UtcTime>)> Callback);
  void ActivateContainerCountdown(const std::string& ContainerInstanceId, std::function<void(bool)> Callback);
  void UpdateContainerCountdown(const std::string& ContainerInstanceId, UtcTime newDate);
  void OpenContainer(const std::string& ContainerInstanceId, bool useHardCurrency,
                     std::function<void(std::optional<ReturnedItems>)> Callback);
  void BuyContainer(const std::string& ContainerId, int amount, std::function<void(std::optional<ReturnedItems>)> Callback);
  void UpdatePoints();
  void GetBackendInventory();
  void AddItemToInventory(const std::string& CatalogueItemID);

  // --- leaderboards over "Points" ---
  using LeaderboardCallback = std::function<void(bool, const std::vector<LeaderBoardData>&, bool)>;
  void GetDefaultWorldLeaderBoard(LeaderboardCallback callback);
  void GetMyWorldLeaderBoard(LeaderboardCallback callback);
  void GetFriendLeaderBoard(LeaderboardCallback callback);

  void Awake() override;
  void Start() override;

 private:
  void AfterUserData();
  void ContainerResult(const char* function, const nlohmann::json& args, bool print,
                       std::function<void(std::optional<ReturnedItems>)> callback);
  void RaiseLoggedIn();

  engine::BackendService* service_ = nullptr;
  bool isInstance_ = false;
  std::vector<std::pair<int, PlayerLogedIn>> loggedIn_;
  int lastHandle_ = 0;
  // Sign-in chaining: the inventory read waits for the account info.
  bool accountInfoDone_ = false;
  bool inventoryWaiting_ = false;
};

}  // namespace ironrace
