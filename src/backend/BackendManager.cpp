/*
 * Signs the player in through the backend service and copies the answers into the GameManager. A
 * successful sign-in requests title data, the catalogue and account info; the catalogue's answer
 * requests statistics and user data. The inventory is read once user data has arrived and account
 * info has been answered, and its answer raises the logged-in handlers. The remaining calls are
 * single requests whose outcome goes to a callback or the log. Create must supply the service
 * before requests are made.
 */
#include "backend/BackendManager.h"

#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "profile/CloudCalls.h"
#include "profile/GameContent.h"
#include "profile/GameManager.h"

namespace ironrace {

namespace {
using nlohmann::json;
namespace log = engine::log;

std::vector<LeaderBoardData> ToRows(const std::vector<engine::LeaderboardEntry>& entries) {
  std::vector<LeaderBoardData> rows;
  for (const auto& e : entries) rows.push_back({e.PlayerId, e.DisplayName, e.StatValue, e.Position});
  return rows;
}
}  // namespace

BackendManager* BackendManager::Create(engine::Engine& engine, engine::BackendService* service) {
  engine::SceneObject* obj = engine.CreateObject("BackendManager");
  auto* bm = obj->AddComponent<BackendManager>();
  // Relies on Awake having run inside AddComponent. If an earlier manager holds the slot, Awake
  // has already given up the new object, so bm must not be used; the earlier manager is returned
  // and keeps its own service.
  if (instance != bm) return instance;
  bm->service_ = service;
  return bm;
}

BackendManager::~BackendManager() {
  // A duplicate that Awake turned away also ends here and must not clear the slot of the real
  // manager.
  if (instance == this) instance = nullptr;
}

void BackendManager::Awake() {
  if (instance && instance != this) {
    // A second manager removes its whole object and returns before it can claim the slot.
    engine().Destroy(&object());
    return;
  }
  instance = this;
  isInstance_ = true;
  // Keeps the manager across scene changes. Pending requests capture this, so it has to exist
  // until their answers arrive.
  engine().DontDestroyOnLoad(object().Root());
}

void BackendManager::Start() { gameManager = GameManager::Instance; }

int BackendManager::SubscribeLoggedIn(PlayerLogedIn handler) {
  // The counter is raised before use and not lowered on removal, so a handle from an earlier
  // subscription does not come to mean a later one.
  loggedIn_.emplace_back(++lastHandle_, std::move(handler));
  return lastHandle_;
}

void BackendManager::UnsubscribeLoggedIn(int handle) {
  // An unknown or already removed handle matches nothing and changes nothing.
  std::erase_if(loggedIn_, [handle](const auto& p) { return p.first == handle; });
}

std::string BackendManager::DeviceId() {
  // Desktop: a random id kept beside the stored settings, one per user and machine.
  const auto file = engine::Settings::Shared().path().parent_path() / "device-id";
  std::string id;
  if (std::ifstream in(file); in) std::getline(in, id);
  // Accepts exactly 32 lowercase hex digits. A missing, shortened or edited file fails this test
  // and gets a fresh id, which the backend sees as a different device.
  if (id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos) return id;
  std::random_device rd;
  // Four values of 8 hex digits each make 32 characters, plus one for the terminator. The %08x
  // padding keeps small values at full width: 255 becomes 000000ff.
  char buf[33];
  std::snprintf(buf, sizeof buf, "%08x%08x%08x%08x", rd(), rd(), rd(), rd());
  id = buf;
  // The error code form keeps a failed directory creation from throwing. The id is returned even
  // if it could not be stored, but the next call then makes another one.
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream(file) << id << "\n";
  return id;
}

// --- sign-in ---

void BackendManager::DeviceLogin() {
  log::Info("Login Android");
  // Without a service the sign-in is dropped and no handler runs; the other two sign-ins do the
  // same.
  if (!service_) return;
  service_->LoginWithDeviceId(
      DeviceId(), true, [this](const engine::LoginResult& r) { SetupSessionData(r); },
      [](const engine::BackendError& e) { log::Error("Login Error: " + e.message); });
}

void BackendManager::LoginWithGameServices(const std::string& authCode) {
  if (!service_) return;
  // The three sign-ins differ in the credential they send; each successful one continues in
  // SetupSessionData.
  service_->LoginWithGameServicesCode(
      "IronRace", authCode, true,
      [this](const engine::LoginResult& r) {
        log::Info(r.PlayerId);
        SetupSessionData(r);
      },
      [](const engine::BackendError& e) { log::Error(e.message); });
}

void BackendManager::LoginWithApple(const std::string& localPlayerId) {
  if (!service_) return;
  service_->LoginWithIosGameServicesId(
      "IronRace", localPlayerId, true,
      [this](const engine::LoginResult& r) {
        log::Info(r.PlayerId);
        SetupSessionData(r);
      },
      [](const engine::BackendError& e) { log::Error(e.message); });
}

void BackendManager::SetupSessionData(const engine::LoginResult&) {
  // Both flags are reset so that a repeated sign-in waits for its own answers and not for those of
  // the previous session.
  accountInfoDone_ = false;
  inventoryWaiting_ = false;
  // Title data first: its arena table must be in place when the statistics (sent from the catalog's
  // answer) set the trophies.
  GetTitleData();
  GetCatalogueData();
  log::Info("Get Player Details");
  // Runs beside the catalogue chain, and either may finish first. Whichever of account info and
  // user data comes last starts the inventory read.
  service_->GetAccountInfo(
      [this](const engine::AccountInfo& info) {
        if (!info.PlayerId) {
          log::Info("Account Info not found");
        } else if (GameManager* gm = GameManager::Instance) {
          gm->Me.ID = *info.PlayerId;
          log::Info("display name: " + info.TitleDisplayName.value_or(""));
          if (info.TitleDisplayName) {
            gm->Me.Name = *info.TitleDisplayName;
          } else {
            log::Info("display name null");
            // An empty name is meaningful: RaiseLoggedIn passes false to its handlers when the
            // name is empty.
            gm->Me.Name = "";
          }
        }
        accountInfoDone_ = true;
        if (inventoryWaiting_) GetBackendInventory();
      },
      [this](const engine::BackendError& e) {
        log::Error("GetInfo Error: " + e.message);
        // A failed request also counts as done. Otherwise a waiting inventory read would never
        // start and the logged-in handlers would not hear of this sign-in.
        accountInfoDone_ = true;
        if (inventoryWaiting_) GetBackendInventory();
      });
}

void BackendManager::GetTitleData() {
  service_->GetTitleData(
      [this](const std::map<std::string, std::string>& data) {
        // Entries are handled one by one, each with its own try, and dispatched by key. A new
        // title data key needs a branch here, or it is only logged.
        for (const auto& [key, text] : data) {
          try {
            if (key == "ArenaRanks") {
              ArenaRanks = ReadArrayWrapper<ArenaRank>(text);
              // Reached only when the text above was parsed, so a malformed table replaces neither
              // the member nor the shared table.
              ArenaRankTable::Set(ArenaRanks);
            } else if (key == "CommonUpgrades") {
              CommonCardUpgrades = ReadArrayWrapper<CardLevel>(text);
            } else if (key == "RareUpgrades") {
              RareCardUpgrades = ReadArrayWrapper<CardLevel>(text);
            } else if (key == "EpicUpgrades") {
              EpicCardUpgrades = ReadArrayWrapper<CardLevel>(text);
            } else if (key == "LegendaryUpgrades") {
              LegendaryCardUpgrades = ReadArrayWrapper<CardLevel>(text);
            } else if (key == "GameData") {
              if (GameManager::Instance) GameManager::Instance->GameData = json::parse(text).get<ironrace::GameData>();
            } else {
              log::Warning("Unkown Title Data Key: " + key);
            }
          } catch (const std::exception& ex) {
            // One bad entry leaves its field as it was; the others still load.
            log::Error("Got error getting titleData: " + key + ": " + ex.what());
          }
        }
      },
      [](const engine::BackendError& e) { log::Error("Got error getting titleData: " + e.message); });
}

void BackendManager::GetCatalogueData() {
  service_->GetCatalogItems(
      [this](const std::vector<engine::CatalogItem>& items) {
        MainCatalogue = items;
        // Cards are loaded before the two requests below are sent, so the loadout and the
        // inventory arrive when the card definitions are already in place. If the catalogue
        // request fails, neither request is sent and the sign-in chain stops there.
        if (GameManager::Instance) GameManager::Instance->LoadCards(MainCatalogue);
        GetPlayerStats();
        GetUserData();
      },
      [](const engine::BackendError& e) { log::Error("GetInfo Error: " + e.message); });
}

void BackendManager::GetPlayerStats() {
  service_->GetPlayerStatistics(
      [](const std::vector<engine::StatisticValue>& stats) {
        // The manager is looked up when the answer arrives, not when the request is sent, because
        // it may have changed or gone in between.
        GameManager* gm = GameManager::Instance;
        for (const auto& s : stats) {
          if (s.StatisticName == "Points") {
            // Goes through SetTrophies, which depends on the arena table that title data sets;
            // AIMatches below is a plain assignment.
            if (gm) gm->Me.SetTrophies(s.Value);
          } else if (s.StatisticName == "AIMatches") {
            if (gm) gm->Me.AIMatches = s.Value;
          } else {
            log::Warning("Unkown Statistics Name: " + s.StatisticName);
          }
        }
      },
      [](const engine::BackendError& e) { log::Error("GetPlayerStats Error: " + e.message); });
}

void BackendManager::GetUserData() {
  service_->GetUserData(
      [this](const std::optional<std::map<std::string, engine::UserDataRecord>>& data) {
        if (!data) return;
        GameManager* gm = GameManager::Instance;
        for (const auto& [key, record] : *data) {
          // Without a manager there is nowhere to store the records, so the loop ends at once.
          if (!gm) break;
          try {
            if (key == "Loadout") {
              gm->Me.MyLoadout = json::parse(record.Value).get<Loadout>();
            } else if (key == "Experience") {
              // The values are stored as text. One that does not parse as an integer counts as 0,
              // here and for MatchesWon and Tutorial, and raises no error.
              gm->Me.Experience = static_cast<float>(ParseInt(record.Value).value_or(0));
            } else if (key == "MatchesWon") {
              gm->Me.MatchesWon = ParseInt(record.Value).value_or(0);
            } else if (key == "Tutorial") {
              gm->SetTutorial(ParseInt(record.Value).value_or(0));
            } else if (key == "Quests") {
              // The list sits inside an object, as in {"Items": [...]}. A missing "Items" throws,
              // and the quests stay as they were.
              gm->Quests = json::parse(record.Value).at("Items").get<std::vector<QuestData>>();
            } else {
              log::Warning("Unkown User Data Key: " + key);
            }
          } catch (const std::exception& ex) {
            // Only the failing record is lost; the loop goes on with the next key and still
            // reaches AfterUserData.
            log::Error("GetUserData Error: " + key + ": " + ex.what());
          }
        }
        AfterUserData();
      },
      [](const engine::BackendError& e) { log::Error("GetUserData Error: " + e.message); });
}

// Joins the two independent requests. If account info was answered first, the inventory read
// starts here; if user data came first, this only sets inventoryWaiting_, and the account info
// handler starts the read.
void BackendManager::AfterUserData() {
  // The display name must be known when the inventory read raises OnPlayerLoggedIn.
  if (accountInfoDone_)
    GetBackendInventory();
  else
    inventoryWaiting_ = true;
}

// Searches the stored catalogue from the front and returns a copy of the first match. Before the
// catalogue has arrived, or for an id it lacks, the result is empty.
std::optional<engine::CatalogItem> BackendManager::GetCatalogueItem(const engine::ItemInstance& InventoryItem) const {
  for (const auto& c : MainCatalogue)
    if (c.ItemId == InventoryItem.ItemId) return c;
  return std::nullopt;
}

void BackendManager::SetPlayerData(const std::map<std::string, std::string>& data) {
  if (service_) cloud::SetPlayerData(*service_, data);
}

void BackendManager::UpdateUserLoadout() {
  GameManager* gm = GameManager::Instance;
  // Nothing is sent until a service, a manager and a loadout all exist.
  if (service_ && gm && gm->Me.MyLoadout) cloud::UpdateUserLoadout(*service_, *gm->Me.MyLoadout);
}

void BackendManager::SetDisplayName(const std::string& UserName, std::function<void(bool, const std::string&)> result) {
  service_->UpdateUserTitleDisplayName(
      UserName,
      [UserName, result] {
        // The local name follows only after the service has accepted the new one, so a refused
        // name leaves the old one showing.
        if (GameManager::Instance) GameManager::Instance->Me.Name = UserName;
        if (result) result(true, "Success");
      },
      [result](const engine::BackendError& e) {
        log::Error("SetDisplayName Error: " + e.message);
        if (result) result(false, e.message);
      });
}

void BackendManager::RemoveQuest(const std::string&, std::function<void(bool)>) {}

// --- cloud functions ---

void BackendManager::GameStarted(int PlayerSR, int OpponentSR, std::function<void(bool)> Callback) {
  cloud::GameStarted(*service_, PlayerSR, OpponentSR, std::move(Callback));
}

void BackendManager::GameFinished(bool AIGame, bool PlayerWon, int PlayerSR, int OpponentSR,
                                  std::function<void(bool, const PlayerRewards&)> Callback) {
  cloud::GameFinished(*service_, AIGame, PlayerWon, PlayerSR, OpponentSR, std::move(Callback));
}

void BackendManager::AddCurrency(const std::string& code, int value, std::function<void(bool)> result) {
  cloud::AddCurrency(*service_, code, value, std::move(result));
}

void BackendManager::DeductCurrency(const std::string& code, int value, std::function<void(bool)> result) {
  cloud::DeductCurrency(*service_, code, value, std::move(result));
}

void BackendManager::UpgradeCard(const std::string& ItemInstanceId, std::function<void(bool)> Callback) {
  // Each handler holds its own copy of Callback because either one may run, and both report
  // through it.
  service_->ExecuteCloudFunction(
      "upgradeItem", {{"ItemInstanceId", ItemInstanceId}},
      [Callback](const json& value) {
        const std::string text = value.dump();
        log::Info("UpgradeCard Success " + text);
        // Success is judged from the text of the answer: true passes true, while false, or an
        // object such as {"ok":false}, passes false. The word "false" anywhere in the answer, even
        // within a string, counts as a failure.
        if (Callback) Callback(text.find("false") == std::string::npos);
      },
      [Callback](const engine::BackendError& e) {
        log::Error("UpgradeCard Error: " + e.message);
        if (Callback) Callback(false);
      });
}

void BackendManager::StartContainerCountdown(const std::string& ContainerInstanceId,
                                             std::function<void(std::optional<UtcTime>)> Callback) {
  service_->ExecuteCloudFunction(
      "activateContainerCountdown", {{"ContainerInstanceId", ContainerInstanceId}},
      [Callback](const json& value) {
        const std::string text = value.dump();
        log::Info("Countdown Started " + text);
        const auto seconds = ParseInt(text);  // a 32-bit integer, or no date
        // The number is taken as seconds since the clock's epoch, so 86400 means one day after it.
        // An empty result stands both for an unreadable answer and for a failed request.
        if (Callback) Callback(seconds ? std::optional<UtcTime>(UtcTime(std::chrono::seconds(*seconds))) : std::nullopt);
      },
      [Callback](const engine::BackendError& e) {
        log::Error("Start Container Countdown Error: " + e.message);
        if (Callback) Callback(std::nullopt);
      });
}

void BackendManager::ActivateContainerCountdown(const std::string& ContainerInstanceId, std::function<void(bool)> Callback) {
  // Calls the same cloud function as StartContainerCountdown but ignores the returned time and
  // reports only whether the request succeeded.
  service_->ExecuteCloudFunction(
      "activateContainerCountdown", {{"ContainerInstanceId", ContainerInstanceId}},
      [Callback](const json&) {
        log::Info("Activate Container Success");
        if (Callback) Callback(true);
      },
      [Callback](const engine::BackendError& e) {
        log::Error("Activate Container Error: " + e.message);
        if (Callback) Callback(false);
      });
}

void BackendManager::UpdateContainerCountdown(const std::string& ContainerInstanceId, UtcTime newDate) {
  // The count is in UtcTime's own tick unit. A double holds whole numbers exactly up to 2^53, so a
  // time in seconds loses nothing.
  const double stamp = static_cast<double>(newDate.time_since_epoch().count());
  service_->ExecuteCloudFunction(
      "updateContainerCountdown", {{"ContainerInstanceId", ContainerInstanceId}, {"TimeStamp", stamp}},
      [](const json& value) { log::Info("Countdown updated " + value.dump()); },
      [](const engine::BackendError& e) { log::Error("Start Container Countdown Error: " + e.message); });
}

// Shared by OpenContainer and BuyContainer, whose answers have the same form. The callback gets
// the granted items and currencies, or nothing when the request fails or the answer cannot be
// read.
void BackendManager::ContainerResult(const char* function, const json& args, bool print,
                                     std::function<void(std::optional<ReturnedItems>)> callback) {
  service_->ExecuteCloudFunction(
      function, args,
      [callback, print](const json& value) {
        if (print) log::Info(value.dump());
        std::optional<ReturnedItems> out;
        try {
          // Filled as a local and moved to out only when complete, so an answer that breaks off
          // halfway does not report part of its items.
          ReturnedItems items;
          items.GrantedItems = value.at("GrantedItems").get<std::vector<engine::ItemInstance>>();
          // Each key is a currency code and its value the amount: {"SC": 50} gives
          // GrantedCurrency["SC"] = 50. A missing "VirtualCurrency" throws and makes the whole
          // result empty.
          for (auto it = value.at("VirtualCurrency").begin(); it != value.at("VirtualCurrency").end(); ++it)
            items.GrantedCurrency[it.key()] = it->get<unsigned>();
          out = std::move(items);
        } catch (const json::exception& ex) {
          log::Error(std::string("Open Container Error: ") + ex.what());
        }
        if (callback) callback(out);
      },
      [callback](const engine::BackendError& e) {
        log::Error("Open Container Error: " + e.message);
        if (callback) callback(std::nullopt);
      });
}

void BackendManager::OpenContainer(const std::string& ContainerInstanceId, bool useHardCurrency,
                                   std::function<void(std::optional<ReturnedItems>)> Callback) {
  // The argument names, including the spelling of "OpenWIthHC", are part of the request; changing
  // one here alone would send a different argument to the cloud function.
  ContainerResult("openContainer", {{"ContainerInstanceId", ContainerInstanceId}, {"OpenWIthHC", useHardCurrency}}, false,
                  std::move(Callback));
}

void BackendManager::BuyContainer(const std::string& ContainerId, int amount,
                                  std::function<void(std::optional<ReturnedItems>)> Callback) {
  ContainerResult("buyContainer", {{"ContainerId", ContainerId}, {"Amount", amount}}, true, std::move(Callback));
}

void BackendManager::UpdatePoints() {
  const int trophies = GameManager::Instance ? GameManager::Instance->Me.Trophies() : 0;
  service_->ExecuteCloudFunction(
      "updatePointsStatistics", {{"Trophies", trophies}}, [](const json&) { log::Info("UpdatePoints Success"); },
      [](const engine::BackendError& e) { log::Error("UpdatePoints Error: " + e.message); });
}

void BackendManager::GetBackendInventory() {
  // Cleared first, so that a later account info answer does not start a second read.
  inventoryWaiting_ = false;
  service_->GetUserInventory(
      [this](const engine::UserInventory& inv) {
        GameManager* gm = GameManager::Instance;
        if (!gm) return;
        // Everything is collected in locals and handed to the manager at the end, in one go. An
        // empty slot is one for which no box was found.
        std::array<std::optional<BoxData>, 4> slots;
        std::vector<ironrace::Inventory> cards;
        std::vector<BackendInventoryItem> fragments;
        for (std::size_t i = 0; i < inv.Inventory.size(); ++i) {
          const auto& item = inv.Inventory[i];
          // Joins the owned item with its catalogue entry, which is empty when the catalogue does
          // not list the item.
          BackendInventoryItem both(item, GetCatalogueItem(item));
          if (item.ItemClass == "Card") {
            cards.emplace_back(both);
          } else if (item.ItemClass == "Fragment") {
            fragments.push_back(both);
          } else if (item.ItemClass == "Box") {
            // The slot comes from the item's custom data: "Index" = "2" puts the box into
            // slots[2], while "4", text that is no number or a missing entry leads to the warning.
            // If two boxes name the same slot, the later one in the list stays.
            std::optional<int> slot;
            if (item.CustomData)
              if (auto it = item.CustomData->find("Index"); it != item.CustomData->end()) slot = ParseInt(it->second);
            // A box without a slot 0..3 has nowhere to go; the slots stay as they are.
            if (slot && *slot >= 0 && *slot < 4)
              slots[*slot] = BoxData(both);
            else
              log::Warning("Unkown Inventory Item in Index: " + std::to_string(i));
          } else {
            log::Warning("Unkown Inventory Item in Index: " + std::to_string(i));
          }
        }
        // Slots without a box get a default BoxData, so a repeated read also empties slots whose
        // box is gone.
        std::array<BoxData, 4> boxes;
        for (int s = 0; s < 4; ++s)
          if (slots[s]) boxes[s] = *slots[s];
        // A currency that the answer does not list counts as a balance of 0.
        auto balance = [&](const char* code) {
          auto it = inv.VirtualCurrency.find(code);
          return it == inv.VirtualCurrency.end() ? 0 : it->second;
        };
        gm->SetCurrency(balance("SC"), balance("HC"));
        gm->Inventory = std::move(cards);
        gm->SetBoxesData(boxes);
        gm->SetFragments(std::move(fragments));
        // Comes last, so that the handlers find currency, cards, boxes and fragments already
        // updated.
        RaiseLoggedIn();
      },
      [](const engine::BackendError& e) { log::Error("GetInventory Error: " + e.message); });
}

void BackendManager::RaiseLoggedIn() {
  if (loggedIn_.empty()) return;
  GameManager* gm = GameManager::Instance;
  const std::string name = gm ? gm->Me.Name : "";
  log::Info("name " + name);
  // Handlers may subscribe or unsubscribe while they run, which would disturb a loop over
  // loggedIn_ itself. One removed during this round is still called in it.
  auto copy = loggedIn_;
  for (auto& [h, fn] : copy)
    if (fn) fn(!name.empty());
}

void BackendManager::AddItemToInventory(const std::string& CatalogueItemID) {
  // The outcome is only logged; the manager's inventory is not changed here and shows the item
  // after a later inventory read.
  service_->PurchaseItem(
      CatalogueItemID, 0, "SC", [] { log::Info("Add Item success"); },
      [](const engine::BackendError& e) { log::Error("Add Item Error: " + e.message); });
}

// --- leaderboards ---

void BackendManager::GetDefaultWorldLeaderBoard(LeaderboardCallback callback) {
  // Uses the same "Points" statistic that sets the trophies at sign-in. The callback gets the
  // success flag, the rows, and true as the mark of this board; a failure passes an empty list.
  service_->GetLeaderboard(
      "Points", 0, 10, [callback](const auto& rows) { if (callback) callback(true, ToRows(rows), true); },
      [callback](const engine::BackendError& e) {
        log::Error("GetDefaultWorldLeaderBoard Error: " + e.message);
        if (callback) callback(false, {}, true);
      });
}

void BackendManager::GetMyWorldLeaderBoard(LeaderboardCallback callback) {
  // Centres the rows on the signed-in player instead of starting from the top. On success the last
  // argument is false, which tells these rows from the default board's.
  service_->GetLeaderboardAroundPlayer(
      "Points", 10, [callback](const auto& rows) { if (callback) callback(true, ToRows(rows), false); },
      [callback](const engine::BackendError& e) {
        log::Error("GetWorldLeaderBoard Error: " + e.message);
        if (callback) callback(false, {}, true);
      });
}

void BackendManager::GetFriendLeaderBoard(LeaderboardCallback callback) {
  // Limited to friends; the last argument is false for success and failure alike.
  service_->GetFriendLeaderboard(
      "Points", 0, 10, [callback](const auto& rows) { if (callback) callback(true, ToRows(rows), false); },
      [callback](const engine::BackendError& e) {
        log::Error("GetFriendLeaderBoard Error: " + e.message);
        if (callback) callback(false, {}, false);
      });
}

}  // namespace ironrace
