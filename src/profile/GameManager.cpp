/*
 * Holds the game-wide profile state: both players, cards, currencies, tutorial progress and
 * chests. LoadCards fills AllCards, and MakeEquipped joins those cards with the owned Inventory to
 * build the battle lists for SetEquippedItems and EquipAI, so both must be filled before a battle
 * is set up. Currency changes are applied locally first and undone if the backend reports failure.
 * The backend pointer is optional, and requests are skipped without one. Awake claims Instance,
 * and a second copy destroys itself.
 */
#include "profile/GameManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/services/backend.h"
#include "platform/services/desktop_notifications.h"
#include "profile/CloudCalls.h"

namespace ironrace {

GameManager* GameManager::Create(engine::Engine& engine, engine::BackendService* backend,
                                 engine::NotificationService* notifications) {
  engine::SceneObject* obj = engine.CreateObject("GameManager");
  auto* gm = obj->AddComponent<GameManager>();
  // Relies on Awake having run inside AddComponent. When a manager already exists it is returned
  // unchanged, and the services passed to this call are not applied to it.
  if (Instance != gm) return Instance;  // the copy destroys itself
  gm->SetBackend(backend);
  if (notifications) gm->SetNotifications(notifications);
  return gm;
}

GameManager::GameManager() = default;
// Repeats the cleanup of OnDestroy for an object destroyed without it. OnDestroy zeroes
// rankListener_, which keeps the listener from being removed twice.
GameManager::~GameManager() {
  if (Instance == this) Instance = nullptr;
  if (rankListener_) ArenaRankTable::RemoveListener(rankListener_);
}

void GameManager::SetBackend(engine::BackendService* backend) { backend_ = backend; }

void GameManager::SetNotifications(engine::NotificationService* notifications) {
  // A replacement detaches the manager's own service from the engine before freeing it. Passing
  // that same service again leaves it in place.
  if (ownedNotifications_ && notifications != ownedNotifications_.get()) {
    ownedNotifications_->Detach();
    ownedNotifications_.reset();
  }
  notifications_ = notifications;
}

// Creates the four chests on first use. Until then boxesData is empty, which OnApplicationFocus
// takes as having no chests to announce.
std::array<BoxData, 4>& GameManager::BoxesData() {
  if (!boxesData) boxesData.emplace();
  return *boxesData;
}

// --- lifecycle ---

void GameManager::Awake() {
  Me = Player{};
  // A duplicate leaves before it registers a listener or creates a notification service, and
  // isInstance_ is not set for it, so Start and OnApplicationFocus do nothing on it.
  if (Instance && Instance != this) {
    engine().Destroy(&object());
    return;
  }
  Instance = this;
  isInstance_ = true;
  engine().DontDestroyOnLoad(object().Root());
  // Trophies may arrive before the arena table; recompute both profiles once it does.
  rankListener_ = ArenaRankTable::AddListener([this] {
    Me.UpdatePlayerRank();
    Opponent.UpdatePlayerRank();
  });
  // Fallback for when no service was supplied beforehand; its file sits next to the settings file.
  // Create hands over its own service after Awake, and SetNotifications then discards this one.
  if (!notifications_) {
    const auto file = engine::Settings::Shared().path().parent_path() / "notifications.json";
    ownedNotifications_ = std::make_unique<engine::DesktopNotifications>(file);
    ownedNotifications_->Attach(engine());
    notifications_ = ownedNotifications_.get();
  }
}

void GameManager::Start() {
  if (isInstance_) Opponent = Player{};
}

void GameManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
  if (rankListener_) ArenaRankTable::RemoveListener(rankListener_);
  rankListener_ = 0;
  if (ownedNotifications_) ownedNotifications_->Detach();
}

// --- cards and loadout ---

void GameManager::LoadCards(const std::vector<engine::CatalogItem>& catalogue) {
  std::vector<CardInfo> cards;
  // Two extra places for the currency cards added at the end.
  cards.reserve(catalogue.size() + 2);
  for (const auto& item : catalogue) {
    CardInfo c;
    c.CardId = item.ItemId;
    c.DisplayName = item.DisplayName;
    c.Description = item.Description;
    c.Sprite = "Sprites/" + item.ItemId;
    try {
      c.Data = nlohmann::json::parse(item.CustomData).get<AbilityCardInfo>();
    } catch (const nlohmann::json::exception& ex) {
      // Chests and fragments carry flat data that need not be a card record; only cards must parse.
      if (item.ItemClass == "Card")
        engine::log::Error("Card " + item.ItemId + " has unreadable custom data: " + ex.what());
      // The card stays in the list with default data, so its name and sprite can still be looked
      // up.
      c.Data = AbilityCardInfo{};
    }
    cards.push_back(std::move(c));
  }
  // The two currency cards a chest can show.
  auto currencyCard = [&cards](const char* id, const char* name, CardType rarity) {
    CardInfo c;
    c.CardId = id;
    c.DisplayName = name;
    c.Sprite = std::string("Sprites/") + id;
    c.Data.Rarity = rarity;
    cards.push_back(std::move(c));
  };
  currencyCard("SC", "Soft Currency", CardType::Common);
  currencyCard("HC", "Hard Currency", CardType::Epic);
  AllCards = std::move(cards);
}

// Looks the owned item up in AllCards by id. Gives nothing when the card is not in the catalogue
// or its id is not a power-up kind, as with the "SC" and "HC" entries or fragments.
std::optional<EquipedPowerUp> GameManager::MakeEquipped(const ironrace::Inventory& owned) const {
  const std::string& id = owned.ItemId();
  auto card = std::find_if(AllCards.begin(), AllCards.end(), [&](const CardInfo& c) { return c.CardId == id; });
  if (card == AllCards.end()) return std::nullopt;
  auto type = ParsePowerUpType(card->CardId);
  if (!type) return std::nullopt;
  return EquipedPowerUp(*type, owned.Level, *card);
}

void GameManager::SetEquippedItems() {
  EquippedPowerUp.clear();
  for (const auto& owned : Inventory) {
    // Index 0 means owned but not equipped; slots count from 1.
    if (owned.Index() <= 0) continue;
    if (auto e = MakeEquipped(owned)) {
      EquippedPowerUp.push_back(std::move(*e));
    } else {
      engine::log::Warning("Equipped card " + owned.ItemId() + " is not a power-up; left out of the battle");
    }
  }
}

// Writes one change into the saved loadout and sends the whole loadout to the backend. Slots are
// numbered from 1, so Index 1 goes to slots[0]. Index 0 means unequipped and clears the slots that
// hold this instance id.
void GameManager::UpdateLoadout(const ironrace::Inventory& item) {
  if (item.Index() < 0 || item.Index() > Loadout::kSlots) {
    engine::log::Error("UpdateLoadout: slot " + std::to_string(item.Index()) + " does not exist");
    return;
  }
  // A player without a saved loadout starts from an empty one.
  if (!Me.MyLoadout) Me.MyLoadout.emplace();
  auto& slots = Me.MyLoadout->Abilities;
  const std::string& id = item.InstanceId();
  if (item.Index() != 0) {
    slots[item.Index() - 1] = id;
  } else {
    for (auto& s : slots)
      if (s == id) s.clear();
  }
  if (backend_) cloud::UpdateUserLoadout(*backend_, *Me.MyLoadout);
}

std::optional<EquipedPowerUp> GameManager::GetRandomPowerUp() {
  if (const EquipedPowerUp* card = DrawRandomPowerUp()) return *card;
  return std::nullopt;
}

// Draws at random but never the same entry twice in a row: with three entries and 1 drawn last,
// the loop repeats until it gets 0 or 2. The pointer leads into EquippedPowerUp and is valid until
// that list is changed. Returns null when nothing is equipped.
const EquipedPowerUp* GameManager::DrawRandomPowerUp() {
  const int n = static_cast<int>(EquippedPowerUp.size());
  if (n == 0) return nullptr;
  int index = 0;
  // With a single entry there is nothing else to draw, so the redraw would never end.
  if (n > 1) {
    do {
      index = engine().random().Range(0, n);
    } while (index == lastPowerUpIndex);
  }
  lastPowerUpIndex = index;
  return &EquippedPowerUp[static_cast<std::size_t>(index)];
}

// --- AI opponent ---

bool GameManager::doesContainItem(const std::string& name, const std::vector<EquipedPowerUp>& list) {
  return std::any_of(list.begin(), list.end(), [&](const EquipedPowerUp& e) { return e.Info.CardId == name; });
}

// Fills six AI slots from the player's own collection, preferring cards not yet in the list.
// Equipped or not makes no difference here, since MakeEquipped ignores the slot.
void GameManager::EquipAI() {
  constexpr std::size_t kAISlots = 6;
  AIEquippedPowerUp.clear();
  // Only owned cards that are power-ups can be handed to the AI.
  std::vector<std::pair<const ironrace::Inventory*, EquipedPowerUp>> candidates;
  for (const auto& owned : Inventory)
    if (auto e = MakeEquipped(owned)) candidates.emplace_back(&owned, std::move(*e));
  if (candidates.empty()) {
    engine::log::Warning("EquipAI: no owned power-up card; the AI fights without power-ups");
    return;
  }
  const int n = static_cast<int>(candidates.size());
  while (AIEquippedPowerUp.size() < kAISlots) {
    const auto& [owned, equipped] = candidates[engine().random().Range(0, n)];
    if (!doesContainItem(owned->Name, AIEquippedPowerUp)) {
      AIEquippedPowerUp.push_back(equipped);
      continue;
    }
    // A collection too small for six different cards repeats cards instead of drawing forever.
    const bool noneLeft = std::all_of(candidates.begin(), candidates.end(), [&](const auto& c) {
      // Tests the candidates by the same name as the check above; the two must agree, or the loop
      // could reject draws without ever allowing a repeat.
      return doesContainItem(c.first->Name, AIEquippedPowerUp);
    });
    if (noneLeft) AIEquippedPowerUp.push_back(equipped);
  }
}

void GameManager::SetOpponent(const std::string& playerName, int points) {
  Opponent.Name = playerName;
  Opponent.SetTrophies(points);
}

void GameManager::SetAIGame() {
  GameMode = GameModes::Training;
  SetEquippedItems();
  const auto& ranks = ArenaRankTable::Get();
  // The rank table may not have arrived yet, or may be shorter than the stored index; the name
  // then falls back to plain "AI".
  const bool hasRank = Me.RankIndex >= 0 && Me.RankIndex < static_cast<int>(ranks.size());
  SetOpponent(hasRank ? ranks[Me.RankIndex].RankName + " AI" : std::string("AI"), Me.Trophies());
  EquipAI();
}

void GameManager::SetFakeMultiGame() {
  GameMode = GameModes::FakeMulti;
  EquipAI();
}

// Gives the AI the name and points of a random leaderboard row other than the player's own. If the
// request failed or no other player is listed, it becomes "AI" with the player's trophies.
void GameManager::DressAIAsOnlinePlayer(bool success, const std::vector<LeaderBoardData>& rows) {
  if (success && rows.size() > 1) {
    std::vector<const LeaderBoardData*> others;
    for (const auto& r : rows)
      if (r.PlayerID != Me.ID) others.push_back(&r);
    if (!others.empty()) {
      const auto* pick = others[engine().random().Range(0, static_cast<int>(others.size()))];
      SetOpponent(pick->playerName, pick->Points);
      return;
    }
  }
  SetOpponent("AI", Me.Trophies());
}

// --- currencies ---

namespace {
bool ValidAmount(const char* operation, int amount) {
  if (amount >= 0) return true;
  // A negative amount would turn a payment into a gift; callers pass what a price or reward says.
  engine::log::Error(std::string(operation) + ": negative amount " + std::to_string(amount) + " refused");
  return false;
}
}  // namespace

void GameManager::SetCurrency(int SC, int HC) {
  hardCurrency = HC;
  softCurrency = SC;
  OnCurrencyChanged.Raise();
}

void GameManager::AddSoftcurrency(int amount) {
  if (!ValidAmount("AddSoftcurrency", amount)) return;
  softCurrency += amount;
  OnCurrencyChanged.Raise();
  if (backend_) {
    // The answer may come after this manager is gone. The alive token is tested before any member
    // is touched, and a failed request takes back exactly the amount added above.
    cloud::AddCurrency(*backend_, "SC", amount, [this, alive = Alive(), amount](bool ok) {
      if (!ok && !alive.expired()) softCurrency -= amount;
    });
  }
}

void GameManager::AddHardcurrency(int amount) {
  if (!ValidAmount("AddHardcurrency", amount)) return;
  hardCurrency += amount;
  if (backend_) {
    cloud::AddCurrency(*backend_, "HC", amount, [this, alive = Alive(), amount](bool ok) {
      if (!ok && !alive.expired()) hardCurrency -= amount;
    });
  }
  OnCurrencyChanged.Raise();
}

// Takes the amount at once so that a second purchase cannot spend it while the request is open.
// From 100, a payment of 30 leaves 70; a failed request brings it back to 100. With a backend,
// OnCurrencyChanged waits for the confirmation.
bool GameManager::SubtractSoftCurrency(int amount, std::function<void(bool)> action) {
  if (!ValidAmount("SubtractSoftCurrency", amount)) return false;
  if (softCurrency < amount) return false;
  softCurrency -= amount;
  if (!backend_) return true;
  cloud::DeductCurrency(*backend_, "SC", amount, [this, alive = Alive(), amount, action](bool ok) {
    if (!alive.expired()) {
      if (ok)
        OnCurrencyChanged.Raise();
      else
        softCurrency += amount;
    }
    // Outside the alive test, so the caller hears the outcome even when the manager no longer
    // exists.
    if (action) action(ok);
  });
  return true;
}

// Returning true means the payment was taken locally, not that the backend accepted it; that
// arrives later through action. Both refusals, a negative amount and too small a balance, call
// action with false before returning.
bool GameManager::SubtractHardCurrency(int amount, std::function<void(bool)> action) {
  if (!ValidAmount("SubtractHardCurrency", amount)) {
    if (action) action(false);
    return false;
  }
  if (hardCurrency < amount) {
    if (ShowPopup)
      ShowPopup("NoHC");
    else
      engine::log::Warning("Not enough hard currency (popup NoHC)");
    if (action) action(false);
    return false;
  }
  hardCurrency -= amount;
  if (backend_) {
    cloud::DeductCurrency(*backend_, "HC", amount, [this, alive = Alive(), amount, action](bool ok) {
      if (!ok && !alive.expired()) hardCurrency += amount;
      if (action) action(ok);
    });
  }
  OnCurrencyChanged.Raise();
  return true;
}

// --- battle ---

void GameManager::GameStarted() {
  // The empty callback is allowed, as cloud::GameStarted tests it before calling.
  if (IsRankingGame() && backend_) cloud::GameStarted(*backend_, Me.Trophies(), Opponent.Trophies(), {});
}

void GameManager::GameFinished(bool won, GameFinishedCallback callback) {
  // Forgets the last draw before the backend test, so offline battles also start the next one with
  // a free choice; -1 matches no index.
  lastPowerUpIndex = -1;
  if (!backend_) return;
  // FakeMulti is sent as a non-AI game although EquipAI arms its opponent too.
  const bool aiGame = GameMode == GameModes::Training || GameMode == GameModes::Friends;
  cloud::GameFinished(*backend_, aiGame, won, Me.Trophies(), Opponent.Trophies(), std::move(callback));
}

// --- tutorial ---

void GameManager::StoreTutorial() {
  if (backend_) cloud::SetPlayerData(*backend_, {{"Tutorial", std::to_string(tutorial)}});
}

void GameManager::FinishedIngameTutorial() {
  tutorial = 1;
  StoreTutorial();
}

// Grants 10 hard and 100 soft currency on each call without checking the earlier tutorial value,
// so call it once per player.
void GameManager::FinishedChestTutorial() {
  tutorial = 2;
  AddHardcurrency(10);
  AddSoftcurrency(100);
  StoreTutorial();
}

void GameManager::FinishedInventoryTutorial() {
  tutorial = 3;
  StoreTutorial();
}

// --- application focus: chest notifications ---

void GameManager::OnApplicationFocus(bool focused) {
  if (!isInstance_ || !boxesData || !notifications_) return;
  // A missing setting counts as on. When it is off, the method returns before CancelAll as well,
  // so notifications already scheduled are left alone.
  if (engine::Settings::Shared().GetInt("NotificationState", 1) != 1) return;
  if (focused) {
    // Back in the game the reminders are pointless, and clearing them keeps the next loss of focus
    // from scheduling duplicates.
    notifications_->CancelAll();
    return;
  }
  const UtcTime now = UtcNow();
  for (const BoxData& box : *boxesData) {
    if (box.currentState != BoxState::Indelivery) continue;
    engine::LocalNotification n;
    n.title = "Chest Ready";
    n.text = "Do you want to see what is inside the chest?";
    // The delay is the time left: a chest that unlocks at 10:30, seen at 10:00, is announced after
    // 30 minutes.
    n.delay = box.UnlockTime() - now;
    notifications_->Schedule(n);
  }
  engine::LocalNotification climb;
  climb.title = "Climb to the top";
  climb.text = "There is alot of worthy opponents waiting for you";
  // Scheduled on each loss of focus, whatever the chests' state, so it fires after 48 hours
  // without a return to the game.
  climb.delay = std::chrono::hours(48);
  notifications_->Schedule(climb);
}

}  // namespace ironrace
