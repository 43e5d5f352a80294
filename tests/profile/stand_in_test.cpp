// The game's state built from the stand-in backend serving the shipped content, the way sign-in does.
#include <gtest/gtest.h>

#include "profile/GameContent.h"
#include "profile/GameManager.h"
#include "stand_in_backend.h"
#include "support/engine_fixture.h"

namespace ironrace {
namespace {

class StandInTest : public testsupport::EngineTest {
 protected:
  StandInTest() {
    backend = testsupport::ShippedStandIn(engine());
    gm = GameManager::Create(engine(), backend.get());
    Step();
  }
  // The rank table is static and outlives the fixture, so it is emptied to keep these ranks out of
  // later tests.
  ~StandInTest() override { ArenaRankTable::Set({}); }

  // The callbacks write to this call's locals, so the answer has to come within the one Step. An
  // error or a missing answer fails the test and returns a default T.
  template <class T, class Request>
  T Get(Request request) {
    T out{};
    bool done = false;
    request([&](const T& v) { out = v, done = true; }, [](const engine::BackendError& e) { ADD_FAILURE() << e.message; });
    Step();
    EXPECT_TRUE(done);
    return out;
  }

  std::unique_ptr<engine::LocalBackend> backend;
  GameManager* gm = nullptr;
};

TEST_F(StandInTest, ANewPlayerIsReadyForTheFirstBattle) {
  Get<engine::LoginResult>([&](auto ok, auto fail) { backend->LoginWithDeviceId("dev", true, ok, fail); });
  auto titleData = Get<std::map<std::string, std::string>>([&](auto ok, auto fail) { backend->GetTitleData(ok, fail); });
  auto tables = ParseTitleData(titleData);
  // Stops here on a parse error, because tables.content is dereferenced below.
  ASSERT_TRUE(tables) << tables.error;
  auto catalog = Get<std::vector<engine::CatalogItem>>([&](auto ok, auto fail) { backend->GetCatalogItems(ok, fail); });
  auto stats = Get<std::vector<engine::StatisticValue>>([&](auto ok, auto fail) { backend->GetPlayerStatistics(ok, fail); });
  auto userData = Get<std::optional<std::map<std::string, engine::UserDataRecord>>>(
      [&](auto ok, auto fail) { backend->GetUserData(ok, fail); });
  auto inventory = Get<engine::UserInventory>([&](auto ok, auto fail) { backend->GetUserInventory(ok, fail); });

  // Trophies first, the arena table later: the rank still comes out right.
  for (const auto& s : stats)
    if (s.StatisticName == "Points") gm->Me.SetTrophies(s.Value);
  ArenaRankTable::Set(tables.content->ArenaRanks);
  EXPECT_EQ(gm->Me.Division, "I");
  gm->GameData = tables.content->GameData;
  gm->LoadCards(catalog);
  ASSERT_TRUE(userData);
  gm->Me.MyLoadout = nlohmann::json::parse(userData->at("Loadout").Value).get<Loadout>();
  gm->SetTutorial(std::stoi(userData->at("Tutorial").Value));
  std::array<BoxData, 4> boxes;
  for (const auto& item : inventory.Inventory) {
    // Stays empty when no catalog entry has the item's id; with duplicates the last match wins.
    std::optional<engine::CatalogItem> entry;
    for (const auto& c : catalog)
      if (c.ItemId == item.ItemId) entry = c;
    if (item.ItemClass == "Card") gm->Inventory.emplace_back(BackendInventoryItem(item, entry));
    // The box's "Index" text picks its slot, 0 to 3: "0" fills boxes[0], whose state is checked
    // below. Slots without a box keep a default BoxData.
    if (item.ItemClass == "Box") boxes[std::stoi(item.CustomData->at("Index"))] = BoxData(BackendInventoryItem(item, entry));
  }
  gm->SetBoxesData(boxes);
  gm->SetCurrency(inventory.VirtualCurrency.at("SC"), inventory.VirtualCurrency.at("HC"));

  EXPECT_TRUE(gm->IsInGameTutorial());
  EXPECT_EQ(gm->BoxesData()[0].currentState, BoxState::OnSlot);
  gm->SetAIGame();
  EXPECT_EQ(gm->EquippedPowerUp.size(), 6u);
  EXPECT_EQ(gm->AIEquippedPowerUp.size(), 6u);
  EXPECT_EQ(gm->Opponent.Name, "Training Grounds AI");
  for (const auto& p : gm->EquippedPowerUp) {
    EXPECT_EQ(p.Level, 1);
    EXPECT_TRUE(p.Info.Data.BuffAtLevel(p.Level)) << ToString(p.Type);
    // A card costing more than the energy cap could never be paid for.
    EXPECT_LE(p.Info.Data.Energy, gm->GameData.MaxEnergy) << ToString(p.Type);
  }

  // A battle booked through the game manager comes back with rewards.
  std::optional<PlayerRewards> rewards;
  gm->GameFinished(true, [&](bool, const PlayerRewards& r) { rewards = r; });
  Step();
  ASSERT_TRUE(rewards);
  EXPECT_GT(rewards->Experience, 0);
}

}  // namespace
}  // namespace ironrace
