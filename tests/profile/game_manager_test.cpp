/*
 * Exercises the game manager as the hub between the local player state and the backend. Currency
 * changes are applied locally first and taken back if the backend refuses them, so these tests
 * look at the balances both before and after settling the request on the fake backend. The rest
 * covers battle booking, power-up selection, loadouts, the computer opponent, tutorial stages and
 * notifications on loss of focus. The rank table, the clock and the settings are shared by the
 * process, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/core/settings.h"
#include "platform/services/fake_backend.h"
#include "platform/services/notifications.h"
#include "profile/Clock.h"
#include "profile/GameManager.h"
#include "support/engine_fixture.h"

namespace ironrace {
namespace {

using namespace std::chrono_literals;

// Stands in for the system's notification service. CancelAll empties the list as a real
// cancellation would, and counts itself so that a test can tell a cancellation from nothing having
// been scheduled.
class RecordingNotifications : public engine::NotificationService {
 public:
  void Schedule(const engine::LocalNotification& n) override { scheduled.push_back(n); }
  void CancelAll() override {
    scheduled.clear();
    ++cancels;
  }
  std::vector<engine::LocalNotification> scheduled;
  int cancels = 0;
};

engine::CatalogItem CardItem(const std::string& id, int rarity = 0) {
  // The custom data is JSON text inside the item, as the catalog delivers it, so the manager has
  // to parse it to get the rarity.
  return {id, "Card", id + " card", "", nlohmann::json{{"Rarity", rarity}, {"Energy", 3}, {"Buff", {10, 20}}}.dump()};
}

class GameManagerTest : public testsupport::EngineTest {
 protected:
  GameManagerTest() {
    // The manager receives plain pointers to the fixture's fakes, so a test can settle a request
    // directly on backend and see the effect in gm.
    gm = GameManager::Create(engine(), &backend, &notifications);
    Step();  // Start
  }
  // Restored here and not in the test that sets the clock, so that it also happens when that test
  // stops at a fatal assertion.
  ~GameManagerTest() override { SetUtcClock({}); }

  // Owns one card per id; the instance's display name is `names[i]` when given, else the id.
  void Own(const std::vector<std::string>& ids, const std::vector<std::string>& names = {}, bool equip = false) {
    std::vector<engine::CatalogItem> catalog;
    for (const auto& id : ids) catalog.push_back(CardItem(id));
    // Has to come before the loop: the Inventory entries are built from gm->AllCards, which this
    // call fills.
    gm->LoadCards(catalog);
    gm->Inventory.clear();
    for (std::size_t i = 0; i < ids.size(); ++i) {
      // Instance ids such as "inst0" differ from card ids on purpose, so a test can tell which of
      // the two was stored.
      engine::ItemInstance inst{"inst" + std::to_string(i), ids[i], "Card", i < names.size() ? names[i] : ids[i], 1,
                                std::nullopt};
      Inventory owned(BackendInventoryItem(inst, catalog[i]), gm->AllCards, nullptr);
      // Slots count from 1 to 6 and 0 means not equipped, so the first card goes to slot 1 and a
      // seventh stays unequipped.
      if (equip && i < 6) owned.SetIndex(static_cast<int>(i) + 1);
      gm->Inventory.push_back(owned);
    }
  }

  testsupport::FakeBackend backend;
  RecordingNotifications notifications;
  GameManager* gm = nullptr;
};

TEST_F(GameManagerTest, OneInstanceThatSurvivesSceneLoads) {
  EXPECT_EQ(GameManager::Instance, gm);
  // The second call must return the existing manager. The object count at the end would be three
  // if it had created another one.
  GameManager* second = GameManager::Create(engine(), nullptr);
  EXPECT_EQ(second, gm);
  engine().RegisterScene(1, "Menu", [](engine::Engine& e) { e.CreateObject("MenuRoot"); });
  engine().LoadScene(1);
  Step(2);
  EXPECT_EQ(GameManager::Instance, gm);
  EXPECT_FALSE(gm->IsDestroyed());
  EXPECT_EQ(engine().FindWithTag("Untagged").size(), 2u);  // the menu root and the one game manager
}

// --- currencies ---

TEST_F(GameManagerTest, SoftCurrencyDeductionUpToTheBalanceAndNoFurther) {
  // A shortage of soft currency is refused quietly. This counter staying at 0 marks the difference
  // from hard currency, which opens a popup.
  int popups = 0;
  gm->ShowPopup = [&](const std::string&) { ++popups; };
  gm->SetCurrency(50, 0);
  std::vector<bool> answers;
  EXPECT_TRUE(gm->SubtractSoftCurrency(50, [&](bool ok) { answers.push_back(ok); }));
  EXPECT_EQ(gm->SoftCurrency(), 0);
  // The refusal shows in the return value alone: the action is not called, so answers holds just
  // the one entry from the accepted deduction.
  EXPECT_FALSE(gm->SubtractSoftCurrency(1, [&](bool ok) { answers.push_back(ok); }));
  EXPECT_EQ(gm->SoftCurrency(), 0);
  EXPECT_EQ(popups, 0);
  ASSERT_TRUE(backend.Succeed("deductCurrency"));
  EXPECT_EQ(answers, std::vector<bool>{true});
  // The last request is still the one for 50, so the refused deduction was not sent.
  EXPECT_EQ(backend.Last("deductCurrency")->arg, (nlohmann::json{{"CurrencyType", "SC"}, {"Amount", 50}}));
}

TEST_F(GameManagerTest, CurrencyChangesTheBackendRefusesAreUndone) {
  struct Case {
    const char* what;
    std::function<void(GameManager&, std::function<void(bool)>)> change;
    const char* function;
    int sc;
    int hc;
    // The add functions take no action, so for them a refusal can be seen only in the restored
    // balance.
    bool reportsToAction;
  };
  const Case cases[] = {
      {"subtract soft", [](GameManager& g, auto a) { g.SubtractSoftCurrency(30, a); }, "deductCurrency", 100, 20, true},
      {"subtract hard", [](GameManager& g, auto a) { g.SubtractHardCurrency(5, a); }, "deductCurrency", 100, 20, true},
      {"add soft", [](GameManager& g, auto) { g.AddSoftcurrency(40); }, "addCurrency", 100, 20, false},
      {"add hard", [](GameManager& g, auto) { g.AddHardcurrency(7); }, "addCurrency", 100, 20, false},
  };
  for (const auto& c : cases) {
    // Done before subscribing, so that setting up the balances does not count as an event.
    gm->SetCurrency(100, 20);
    int events = 0;
    auto h = gm->OnCurrencyChanged.Subscribe([&] { ++events; });
    std::optional<bool> reported;
    c.change(*gm, [&](bool ok) { reported = ok; });
    // Folds both balances into one number, so one check serves every row: 100 and 20 give 100020,
    // 30 soft less gives 70020, and 7 hard more gives 100027.
    EXPECT_NE(gm->SoftCurrency() * 1000 + gm->HardCurrency(), 100 * 1000 + 20) << c.what << ": applied at once";
    ASSERT_TRUE(backend.Fail(c.function, "Insufficient funds")) << c.what;
    EXPECT_EQ(gm->SoftCurrency(), c.sc) << c.what;
    EXPECT_EQ(gm->HardCurrency(), c.hc) << c.what;
    if (c.reportsToAction) {
      // An empty optional does not equal false, so this fails both when true was reported and when
      // nothing was.
      EXPECT_EQ(reported, false) << c.what;
    }
    // The change and its undoing together may raise at most one event.
    EXPECT_LE(events, 1) << c.what;
    // The handler refers to events, which ends with this pass of the loop, so it must be gone
    // before the next change.
    gm->OnCurrencyChanged.Unsubscribe(h);
  }
  EXPECT_TRUE(log_.Contains("DeductCurrency Error: Insufficient funds"));
  EXPECT_TRUE(log_.Contains("AddCurrency Error: Insufficient funds"));
}

TEST_F(GameManagerTest, NotEnoughHardCurrencyShowsThePopupAndChangesNothing) {
  std::vector<std::string> popups;
  gm->ShowPopup = [&](const std::string& code) { popups.push_back(code); };
  gm->SetCurrency(0, 4);
  std::optional<bool> reported;
  EXPECT_FALSE(gm->SubtractHardCurrency(5, [&](bool ok) { reported = ok; }));
  EXPECT_EQ(popups, std::vector<std::string>{"NoHC"});
  // Unlike the soft currency case, the action does hear of the refusal, and without any request:
  // the shortage is found from the local balance.
  EXPECT_EQ(reported, false);
  EXPECT_EQ(gm->HardCurrency(), 4);
  EXPECT_EQ(backend.calls.size(), 0u);
}

TEST_F(GameManagerTest, NegativeAmountsAreRefused) {
  gm->SetCurrency(10, 10);
  // Without the check, subtracting -100 would raise the balance from 10 to 110.
  EXPECT_FALSE(gm->SubtractSoftCurrency(-100));
  EXPECT_FALSE(gm->SubtractHardCurrency(-100));
  gm->AddSoftcurrency(-5);
  gm->AddHardcurrency(-5);
  EXPECT_EQ(gm->SoftCurrency(), 10);
  EXPECT_EQ(gm->HardCurrency(), 10);
  EXPECT_EQ(backend.calls.size(), 0u);
}

TEST_F(GameManagerTest, WithoutABackendChangesStayLocalAndBattlesBookNothing) {
  gm->SetBackend(nullptr);
  gm->SetCurrency(10, 10);
  bool called = false;
  // The change is accepted and applied at once, but the action reports the backend's answer, so
  // without a backend it is not called.
  EXPECT_TRUE(gm->SubtractSoftCurrency(10, [&](bool) { called = true; }));
  EXPECT_EQ(gm->SoftCurrency(), 0);
  EXPECT_FALSE(called);
  // A mode in which GameStarted would send a request, so the empty call list below is due to the
  // missing backend and not to the mode.
  gm->GameMode = GameModes::Multi;
  gm->GameStarted();
  gm->GameFinished(true, [&](bool, const PlayerRewards&) { called = true; });
  EXPECT_FALSE(called);
  EXPECT_EQ(backend.calls.size(), 0u);
}

// --- battle booking ---

TEST_F(GameManagerTest, GameFinishedSendsAIGameByMode) {
  // FakeMulti counts as a game against a person although its opponent is not one, while a match
  // between friends is booked like one against the AI.
  const std::pair<GameModes, bool> cases[] = {
      {GameModes::Multi, false}, {GameModes::FakeMulti, false}, {GameModes::Training, true}, {GameModes::Friends, true}};
  gm->Me.SetTrophies(120);
  gm->SetOpponent("Rival", 80);
  for (auto [mode, aiGame] : cases) {
    gm->GameMode = mode;
    gm->GameFinished(false, {});
    // Earlier requests stay open in the backend; Last picks the newest, which belongs to the
    // current mode.
    const auto* call = backend.Last("gameFinished");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->arg, (nlohmann::json{{"AIGame", aiGame}, {"PlayerWon", false}, {"PlayerSR", 120}, {"OpponentSR", 80}}))
        << static_cast<int>(mode);
  }
}

TEST_F(GameManagerTest, GameFinishedAlwaysCallsBackWithRewards) {
  std::vector<std::pair<bool, PlayerRewards>> got;
  auto cb = [&](bool won, const PlayerRewards& r) { got.emplace_back(won, r); };
  gm->GameFinished(true, cb);
  backend.Succeed("gameFinished", {{"BoxType", "Arena_01_Gold_Attack_Chest"}, {"Experience", 100}, {"Gold", 20}, {"Points", 30}});
  // The request before this one is already settled, so Fail can only hit this one.
  gm->GameFinished(true, cb);
  backend.Fail("gameFinished", "timeout");
  gm->GameFinished(false, cb);
  backend.Succeed("gameFinished", "not rewards");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(got[0].first);
  EXPECT_EQ(got[0].second.BoxType, "Arena_01_Gold_Attack_Chest");
  EXPECT_EQ(got[0].second.Points, 30);
  EXPECT_TRUE(got[1].first);
  EXPECT_EQ(got[1].second.BoxType, "EMPTY");
  EXPECT_EQ(got[1].second.Experience, 0);
  // The flag is the one given to the call: the unreadable reply holds no result, and the lost
  // battle must still come back as lost.
  EXPECT_FALSE(got[2].first);
  EXPECT_EQ(got[2].second.BoxType, "EMPTY");
  EXPECT_TRUE(log_.Contains("GameFinished Error: timeout"));
}

TEST_F(GameManagerTest, GameStartedOnlyForRankingGames) {
  for (GameModes m : {GameModes::Multi, GameModes::FakeMulti, GameModes::Training, GameModes::Friends}) {
    gm->GameMode = m;
    gm->GameStarted();
  }
  // Multi and FakeMulti send the request, Training and Friends do not.
  EXPECT_EQ(backend.Count("gameStarted"), 2);
}

// --- power-ups ---

TEST_F(GameManagerTest, RandomPowerUpNeverRepeatsTheLastEntry) {
  // With two entries the draws have to alternate strictly, the tightest case of the rule. A single
  // entry cannot obey it and has a test of its own.
  for (std::size_t n : {2u, 3u, 6u}) {
    std::vector<std::string> ids(n);
    for (std::size_t i = 0; i < n; ++i) ids[i] = std::string(ToString(static_cast<PowerUpTypes>(i)));
    Own(ids, {}, true);
    gm->SetEquippedItems();
    ASSERT_EQ(gm->EquippedPowerUp.size(), n);
    std::set<PowerUpTypes> seen;
    // Empty before the first draw, so that draw may yield any entry.
    std::optional<PowerUpTypes> last;
    for (int i = 0; i < 300; ++i) {
      auto p = gm->GetRandomPowerUp();
      ASSERT_TRUE(p);
      EXPECT_NE(p->Type, last) << "n = " << n << ", draw " << i;
      last = p->Type;
      seen.insert(p->Type);
    }
    EXPECT_EQ(seen.size(), n);
    gm->GameFinished(true, {});
    // Finishing a battle forgets the last draw, so the first one of the next battle is free again.
    EXPECT_EQ(gm->LastPowerUpIndex(), -1);
  }
}

TEST_F(GameManagerTest, RandomPowerUpWithOneOrNoEntryReturns) {
  Own({"Heal"}, {}, true);
  gm->SetEquippedItems();
  // With one entry a repeat is unavoidable. Redrawing until the entry differs would not end here,
  // so the case needs separate handling.
  for (int i = 0; i < 3; ++i) {
    auto p = gm->GetRandomPowerUp();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Type, PowerUpTypes::Heal);
  }
  gm->EquippedPowerUp.clear();
  EXPECT_EQ(gm->GetRandomPowerUp(), std::nullopt);
}

TEST_F(GameManagerTest, EquippedItemsInInventoryOrderSkipNonKinds) {
  Own({"Speed", "Armor", "Laser", "Heal"}, {}, false);
  // Speed sits in slot 5 and Heal in slot 2, yet Speed is expected first: the order comes from the
  // inventory and not from the slots. Armor keeps index 0 and is left out.
  gm->Inventory[0].SetIndex(5);
  gm->Inventory[2].SetIndex(1);  // not a power-up kind
  gm->Inventory[3].SetIndex(2);
  gm->Inventory[3].Level = 3;
  gm->SetEquippedItems();
  ASSERT_EQ(gm->EquippedPowerUp.size(), 2u);
  EXPECT_EQ(gm->EquippedPowerUp[0].Type, PowerUpTypes::Speed);
  EXPECT_EQ(gm->EquippedPowerUp[1].Type, PowerUpTypes::Heal);
  // The level has to come from the owned card, since the catalog entry is the same for all levels.
  EXPECT_EQ(gm->EquippedPowerUp[1].Level, 3);
  EXPECT_EQ(gm->EquippedPowerUp[1].Info.CardId, "Heal");
  EXPECT_TRUE(log_.Contains("Laser"));
}

TEST_F(GameManagerTest, EquipAIAlwaysEndsWithSixEntries) {
  struct Case {
    const char* what;
    std::vector<std::string> ids;
    std::vector<std::string> names;
  };
  // Redrawing on a duplicate could go on forever when there are fewer cards than slots. The short
  // collections show that the selection ends and fills up with repeats, and the last case that
  // this also holds when display names and ids differ.
  const Case cases[] = {
      {"one card, named as its id (every redraw is a duplicate)", {"Heal"}, {}},
      {"three cards named as their ids", {"Heal", "Armor", "Speed"}, {}},
      {"six cards named as their ids", {"Heal", "Armor", "Speed", "EMP", "Fire", "Block"}, {}},
      {"ten cards", {"Heal", "Armor", "Speed", "EMP", "Fire", "Block", "Plasma", "Decoy", "Napalm", "Sniper"}, {}},
      {"display names differ from ids", {"Heal", "Armor"}, {"Repair Kit", "Armour Plating"}},
  };
  for (const auto& c : cases) {
    Own(c.ids, c.names);
    gm->EquipAI();
    EXPECT_EQ(gm->AIEquippedPowerUp.size(), 6u) << c.what;
    // Six different cards are possible only from a collection of at least six; below that, just
    // the total is checked.
    if (c.names.empty() && c.ids.size() >= 6) {
      std::set<std::string> distinct;
      for (const auto& e : gm->AIEquippedPowerUp) distinct.insert(e.Info.CardId);
      EXPECT_EQ(distinct.size(), 6u) << c.what << ": no repeats while the collection allows";
    }
  }
  // The list still holds six entries from the last case, so this also shows that EquipAI empties
  // it before it finds nothing to choose from.
  gm->Inventory.clear();
  gm->EquipAI();
  EXPECT_TRUE(gm->AIEquippedPowerUp.empty());
}

TEST_F(GameManagerTest, LoadCardsAddsTheTwoCurrencyCards) {
  gm->LoadCards({CardItem("Heal", 1), CardItem("Plasma", 3), {"Arena_01_Silver_Attack_Chest", "Box", "", "", R"({"Rarity":"0"})"},
                 {"Fire", "Card", "", "", "{broken"}});
  // Four items plus the two currency cards. The chest and the card with broken data keep their
  // places, so the currencies land at indices 4 and 5.
  ASSERT_EQ(gm->AllCards.size(), 6u);
  EXPECT_EQ(gm->AllCards[0].Sprite, "Sprites/Heal");
  EXPECT_EQ(gm->AllCards[1].Data.Rarity, CardType::Legendary);
  EXPECT_EQ(gm->AllCards[4].CardId, "SC");
  EXPECT_EQ(gm->AllCards[4].DisplayName, "Soft Currency");
  EXPECT_EQ(gm->AllCards[4].Data.Rarity, CardType::Common);
  EXPECT_EQ(gm->AllCards[5].CardId, "HC");
  EXPECT_EQ(gm->AllCards[5].Data.Rarity, CardType::Epic);
  EXPECT_EQ(gm->AllCards[5].Sprite, "Sprites/HC");
  EXPECT_TRUE(log_.Contains("Card Fire has unreadable custom data"));
  // Loading replaces the list instead of adding to it, so only the two currency cards remain.
  gm->LoadCards({});
  EXPECT_EQ(gm->AllCards.size(), 2u);
}

TEST_F(GameManagerTest, UpdateLoadoutWritesOrClearsTheSlotAndStoresIt) {
  Own({"Heal"});
  // A copy, so the slot changes below reach the manager only through UpdateLoadout.
  auto card = gm->Inventory[0];
  card.SetIndex(3);
  gm->UpdateLoadout(card);
  ASSERT_TRUE(gm->Me.MyLoadout);
  // Slot 3 is array index 2, and the entry is the instance id, not the card id "Heal".
  EXPECT_EQ(gm->Me.MyLoadout->Abilities[2], "inst0");
  // Puts the same card in a second slot by hand. Slot 0 names no place to clear, so the removal
  // has to search all slots for the id and empty both.
  gm->Me.MyLoadout->Abilities[5] = "inst0";
  card.SetIndex(0);
  gm->UpdateLoadout(card);
  EXPECT_EQ(gm->Me.MyLoadout->Abilities[2], "");
  EXPECT_EQ(gm->Me.MyLoadout->Abilities[5], "");
  ASSERT_EQ(backend.Count("UpdateUserData"), 2);
  EXPECT_EQ(backend.Last("UpdateUserData")->arg.at("Loadout"), R"({"Abilities":["","","","","",""]})");
  // 9 lies outside the six slots: the loadout is not written, so the request count stays at 2.
  card.SetIndex(9);
  gm->UpdateLoadout(card);
  EXPECT_EQ(backend.Count("UpdateUserData"), 2);
}

// --- the AI opponent ---

TEST_F(GameManagerTest, TrainingOpponentIsNamedAfterTheRank) {
  ArenaRank r0, r1;
  r0.RankName = "Dust Bowl";
  r0.RankRange = 100;
  r0.DivisionStartingScores = {0, 20, 40, 60, 80};
  r1 = r0;
  r1.RankName = "Iron Canyon";
  r1.RankStartingScore = 100;
  // Has to be in place before the trophies are set, as the rank is worked out at that moment: 150
  // falls in the second rank, 100 to 199.
  ArenaRankTable::Set({r0, r1});
  gm->Me.SetTrophies(150);
  Own({"Heal", "Armor"}, {}, true);
  gm->SetAIGame();
  EXPECT_EQ(gm->GameMode, GameModes::Training);
  EXPECT_EQ(gm->Opponent.Name, "Iron Canyon AI");
  // The opponent takes over the player's own trophies and therefore the same rank, from which its
  // name is made.
  EXPECT_EQ(gm->Opponent.Trophies(), 150);
  EXPECT_EQ(gm->Opponent.RankIndex, 1);
  EXPECT_EQ(gm->EquippedPowerUp.size(), 2u);
  EXPECT_EQ(gm->AIEquippedPowerUp.size(), 6u);
  ArenaRankTable::Set({});
}

TEST_F(GameManagerTest, FakeOpponentFromTheLeaderboardOrNamedAI) {
  gm->Me.ID = "ME";
  gm->Me.SetTrophies(77);
  const LeaderBoardData me{"ME", "Myself", 77, 4};
  const LeaderBoardData other{"P2", "Rival", 90, 3};
  struct Case {
    const char* what;
    bool success;
    std::vector<LeaderBoardData> rows;
    std::string name;
    int trophies;
  };
  // Without a usable row the opponent is called "AI" and gets the player's 77 trophies. The failed
  // request carries a rival's row on purpose: it must be ignored. The last case has one candidate
  // besides the player, so the choice is certain.
  const Case cases[] = {{"request failed", false, {me, other}, "AI", 77},
                        {"only the player", true, {me}, "AI", 77},
                        {"nobody", true, {}, "AI", 77},
                        {"another player", true, {me, other}, "Rival", 90}};
  for (const auto& c : cases) {
    // Repeated for each case, because the opponent from the case before would otherwise still be
    // set.
    gm->SetFakeMultiGame();
    gm->DressAIAsOnlinePlayer(c.success, c.rows);
    EXPECT_EQ(gm->GameMode, GameModes::FakeMulti) << c.what;
    EXPECT_EQ(gm->Opponent.Name, c.name) << c.what;
    EXPECT_EQ(gm->Opponent.Trophies(), c.trophies) << c.what;
  }
}

TEST_F(GameManagerTest, RankIsRecomputedWhenTheTableArrivesAfterTheTrophies) {
  ArenaRankTable::Set({});
  gm->Me.SetTrophies(250);
  EXPECT_TRUE(gm->Me.Division.empty());
  ArenaRank r0, r1;
  r0.RankRange = 200;
  r0.DivisionStartingScores = {0, 40, 80, 120, 160};
  r1.RankStartingScore = 200;
  r1.RankRange = 200;
  r1.DivisionStartingScores = {200, 240, 280, 320, 360};
  // Nothing updates the player explicitly here: the arrival of the table must make the manager
  // recompute the rank. 250 lies in the second rank, between its thresholds 240 and 280, hence
  // division II.
  ArenaRankTable::Set({r0, r1});
  EXPECT_EQ(gm->Me.RankIndex, 1);
  EXPECT_EQ(gm->Me.Division, "II");
  ArenaRankTable::Set({});
}

// --- tutorial ---

TEST_F(GameManagerTest, TutorialStagesAreStored) {
  // Starting from zero lets the chest stage's gift be read directly as the balance: 10 hard and
  // 100 soft.
  gm->SetCurrency(0, 0);
  EXPECT_TRUE(gm->IsInGameTutorial());
  gm->FinishedIngameTutorial();
  EXPECT_TRUE(gm->IsChestTutorial());
  // The stage is a number in the manager but is stored as text, like the other user data.
  EXPECT_EQ(backend.Last("UpdateUserData")->arg, (nlohmann::json{{"Tutorial", "1"}}));
  gm->FinishedChestTutorial();
  EXPECT_TRUE(gm->IsInventoryTutorial());
  EXPECT_EQ(gm->HardCurrency(), 10);
  EXPECT_EQ(gm->SoftCurrency(), 100);
  EXPECT_EQ(backend.Last("UpdateUserData")->arg, (nlohmann::json{{"Tutorial", "2"}}));
  gm->FinishedInventoryTutorial();
  EXPECT_EQ(gm->Tutorial(), 3);
  EXPECT_EQ(backend.Last("UpdateUserData")->arg, (nlohmann::json{{"Tutorial", "3"}}));
}

// --- notifications ---

BoxData Chest(BoxType type, BoxState state, UtcTime start) {
  BoxData b;
  b.boxType = type;
  b.currentState = state;
  b.startTime = start;
  return b;
}

TEST_F(GameManagerTest, LosingFocusSchedulesChestAndReminderNotifications) {
  const UtcTime now{std::chrono::seconds(1'700'000'000)};
  // Freezing the clock makes the expected delays exact. The instant itself does not matter, only
  // its distance from the start times.
  SetUtcClock([now] { return now; });
  // The delay is what remains of the chest's time: a Gold chest begun an hour ago has 5 hours
  // left, so it takes 6 in all, and a Legendary one begun two hours ago has 10 of 12 left. The
  // Silver chest is not being opened and the last slot is a default one, so neither gives a
  // notification.
  gm->SetBoxesData({Chest(BoxType::Gold, BoxState::Indelivery, now - 1h), Chest(BoxType::Silver, BoxState::OnSlot, now),
                    Chest(BoxType::Legendary, BoxState::Indelivery, now - 2h), BoxData()});
  engine().SetFocus(false);
  ASSERT_EQ(notifications.scheduled.size(), 3u);
  EXPECT_EQ(notifications.scheduled[0].title, "Chest Ready");
  EXPECT_EQ(notifications.scheduled[0].text, "Do you want to see what is inside the chest?");
  EXPECT_EQ(notifications.scheduled[0].delay, 5h);
  EXPECT_EQ(notifications.scheduled[1].delay, 10h);
  EXPECT_EQ(notifications.scheduled[2].title, "Climb to the top");
  EXPECT_EQ(notifications.scheduled[2].text, "There is alot of worthy opponents waiting for you");
  EXPECT_EQ(notifications.scheduled[2].delay, 48h);
  EXPECT_EQ(notifications.scheduled[2].colour, "#FFFFFF");

  engine().SetFocus(true);
  EXPECT_TRUE(notifications.scheduled.empty());
  // One cancellation in total, so it came from regaining focus and not from losing it.
  EXPECT_EQ(notifications.cancels, 1);
}

TEST_F(GameManagerTest, NoNotificationsWhenSwitchedOffOrBeforeTheChestsAreKnown) {
  engine().SetFocus(false);  // chest slots not read yet
  EXPECT_TRUE(notifications.scheduled.empty());
  // An empty list still counts as known, so from here on a silent loss of focus must be due to the
  // setting.
  gm->SetBoxesData({});
  engine::Settings::Shared().SetInt("NotificationState", 0);
  engine().SetFocus(false);
  EXPECT_TRUE(notifications.scheduled.empty());
  // Switches notifications back on, which the last check needs and which keeps the shared setting
  // from affecting later tests.
  engine::Settings::Shared().SetInt("NotificationState", 1);
  engine().SetFocus(false);
  EXPECT_EQ(notifications.scheduled.size(), 1u);  // the reminder only
}

}  // namespace
}  // namespace ironrace
