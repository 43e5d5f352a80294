// The game-wide session state: profiles, owned cards, chest slots, fragments, currencies, equipped
// power-ups (the player's and the AI's), game mode, route, tutorial stage and the last battle result.
//
// One instance, created in scene 0 and kept alive across scene loads; a second copy destroys itself.
// Currency changes are applied locally at once and confirmed by the backend; a refusal undoes them.
// Without a backend (a scene started without sign-in) changes stay local and battles book nothing.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "profile/BackendRecords.h"
#include "profile/Cards.h"
#include "profile/Event.h"
#include "profile/GameData.h"
#include "profile/Player.h"
#include "profile/QuestData.h"
#include "profile/Types.h"

namespace engine {
class Engine;
class BackendService;
class NotificationService;
class DesktopNotifications;
}  // namespace engine

namespace ironrace {

class GameManager : public engine::Component {
 public:
  // The one live instance (null before scene 0 built it).
  static inline GameManager* Instance = nullptr;

  // Builds the surviving object that carries the game manager, for scene 0 and for tests. Returns the
  // live instance (the existing one if there is one already; the new copy then destroys itself).
  static GameManager* Create(engine::Engine& engine, engine::BackendService* backend = nullptr,
                             engine::NotificationService* notifications = nullptr);

  GameManager();
  ~GameManager() override;

  // --- services (not owned). A null backend means "no backend client": changes stay local. ---
  void SetBackend(engine::BackendService* backend);
  engine::BackendService* Backend() const { return backend_; }
  // Replaces the desktop schedule the game manager starts with.
  void SetNotifications(engine::NotificationService* notifications);
  engine::NotificationService* Notifications() const { return notifications_; }
  // Shows a main-menu popup by code ("NoHC"); set by the menu while it is open.
  std::function<void(const std::string& code)> ShowPopup;

  // --- state ---
  std::vector<ironrace::Inventory> Inventory;  // owned cards
  bool HasBoxesData() const { return boxesData.has_value(); }
  std::array<BoxData, 4>& BoxesData();          // four empty slots until the inventory was read
  void SetBoxesData(std::array<BoxData, 4> boxes) { boxesData = std::move(boxes); }
  std::vector<BackendInventoryItem>& Fragments() { return fragments; }
  void SetFragments(std::vector<BackendInventoryItem> f) { fragments = std::move(f); }
  Player Me;
  Player Opponent;
  ironrace::GameData GameData;
  int HardCurrency() const { return hardCurrency; }
  void SetHardCurrency(int v) { hardCurrency = v; }
  int SoftCurrency() const { return softCurrency; }
  void SetSoftCurrency(int v) { softCurrency = v; }
  Event OnCurrencyChanged;
  std::vector<EquipedPowerUp> EquippedPowerUp;
  GameModes GameMode = GameModes::Multi;
  std::vector<CardInfo> AllCards;
  std::vector<QuestData> Quests;
  bool RankedGameFinished = false;
  std::vector<EquipedPowerUp> AIEquippedPowerUp;
  int RouteIndex = 0;
  bool RankedUp = false;
  GameResult Result;

  bool IsOnlineGame() const { return GameMode == GameModes::Multi || GameMode == GameModes::Friends; }
  bool IsRankingGame() const { return GameMode == GameModes::Multi || GameMode == GameModes::FakeMulti; }
  bool IsInGameTutorial() const { return tutorial == 0; }
  bool IsChestTutorial() const { return tutorial == 1; }
  bool IsInventoryTutorial() const { return tutorial == 2; }
  int Tutorial() const { return tutorial; }

  // --- cards and loadout ---
  // AllCards = one card per catalog item, then "SC" (Common) and "HC" (Epic). Custom data that is not a
  // valid card record is logged with the item's id and leaves that card's data at its defaults.
  void LoadCards(const std::vector<engine::CatalogItem>& catalogue);
  // EquippedPowerUp = the owned cards in a loadout slot, in inventory order. A card whose id is not a
  // power-up kind is skipped with a warning.
  void SetEquippedItems();
  // Writes one card's slot into Me.MyLoadout and stores the loadout ("Loadout" user data).
  void UpdateLoadout(const ironrace::Inventory& item);
  // The next power-up for a battle button, never the entry handed out last while two or more are
  // equipped. With one entry that one comes again; with none there is nothing (nullopt).
  std::optional<EquipedPowerUp> GetRandomPowerUp();
  // The same draw without the copy (the HUD's buttons draw often in a battle); null with no loadout. The
  // card stays valid until EquippedPowerUp changes.
  const EquipedPowerUp* DrawRandomPowerUp();
  int LastPowerUpIndex() const { return lastPowerUpIndex; }

  // --- AI opponent ---
  // Training: mode, equipped items, opponent "<rank name> AI" with the player's trophies, the AI's cards.
  void SetAIGame();
  // AIEquippedPowerUp = six of the player's own cards at their levels, duplicates (by the owned card's
  // name) avoided while the collection allows; empty only when no owned card is a power-up.
  void EquipAI();
  void SetOpponent(const std::string& playerName, int points);
  static bool doesContainItem(const std::string& name, const std::vector<EquipedPowerUp>& list);
  // FakeMulti, before the leaderboard request: mode and the AI's cards.
  void SetFakeMultiGame();
  // FakeMulti, with the around-the-player "Points" leaderboard answer: a random other player's name and
  // trophies, or "AI" with the player's own trophies when the request failed or listed only the player.
  void DressAIAsOnlinePlayer(bool success, const std::vector<LeaderBoardData>& rows);

  // --- currencies ---
  void SetCurrency(int SC, int HC);
  void AddSoftcurrency(int amount);
  void AddHardcurrency(int amount);
  bool SubtractSoftCurrency(int amount, std::function<void(bool)> action = {});
  bool SubtractHardCurrency(int amount, std::function<void(bool)> action = {});

  // --- battle ---
  void GameStarted();
  using GameFinishedCallback = std::function<void(bool won, const PlayerRewards& rewards)>;
  void GameFinished(bool won, GameFinishedCallback callback);

  // --- tutorial ---
  void SetTutorial(int value) { tutorial = value; }
  void FinishedIngameTutorial();
  void FinishedChestTutorial();
  void FinishedInventoryTutorial();

  // --- engine hooks ---
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool focused) override;

 private:
  std::optional<EquipedPowerUp> MakeEquipped(const ironrace::Inventory& owned) const;
  void StoreTutorial();

  std::optional<std::array<BoxData, 4>> boxesData;
  std::vector<BackendInventoryItem> fragments;
  int hardCurrency = 0;
  int softCurrency = 0;
  int lastPowerUpIndex = -1;
  int tutorial = 0;
  bool isInstance_ = false;
  int rankListener_ = 0;
  engine::BackendService* backend_ = nullptr;
  engine::NotificationService* notifications_ = nullptr;
  // The desktop schedule used until someone sets another service.
  std::unique_ptr<engine::DesktopNotifications> ownedNotifications_;
};

}  // namespace ironrace
