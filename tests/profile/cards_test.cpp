/*
 * Checks how backend records become the player's profile: chest slots, owned cards, upgrade costs
 * and the JSON texts they are read from and written to. Items are built in memory as an owned
 * instance plus an optional catalog entry, then passed to the profile types, which take the
 * player's own values from the instance and shared ones such as a chest's rarity from the catalog.
 * Time is passed in as a value, so no test waits or reads a clock. The JSON tests fix the key
 * names, the number types and what happens to missing or bad values, since stored data depends on
 * them.
 */
#include <gmock/gmock.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "profile/BackendRecords.h"
#include "profile/Cards.h"
#include "profile/GameData.h"
#include "profile/GameContent.h"
#include "profile/QuestData.h"

namespace ironrace {
namespace {

using namespace std::chrono_literals;

// Filled by position, so the order must match the fields of CatalogItem. The custom data is JSON
// kept as plain text, which lets a test choose how a value is written.
engine::CatalogItem Catalog(std::string id, std::string cls, std::string custom) {
  return {std::move(id), std::move(cls), "", "", std::move(custom)};
}

// The last two parameters are swapped on their way into the record, which holds the uses before
// the custom data. Leaving them out means the item has none, which is not the same as zero uses or
// an empty map. The display name is fixed to "Owned", the text the card test expects.
engine::ItemInstance Instance(std::string instanceId, std::string itemId, std::string cls,
                              std::optional<std::map<std::string, std::string>> custom = std::nullopt,
                              std::optional<int> uses = std::nullopt) {
  return {std::move(instanceId), std::move(itemId), std::move(cls), "Owned", uses, std::move(custom)};
}

// --- chest slots ---

TEST(BoxData, StateFollowsTheUnlockTimeAtTheBoundary) {
  // A fixed moment given to BoxData as its current time, which makes the boundary cases exact to
  // the second.
  const UtcTime now{std::chrono::seconds(1'700'000'000)};
  // UnlockDate is the moment the unlocking began, not when it ends, written as a decimal count
  // since the epoch.
  const auto unlockDate = [&](std::chrono::seconds ago) {
    return std::map<std::string, std::string>{{"Index", "0"},
                                              {"UnlockDate", std::to_string((now - ago).time_since_epoch().count())}};
  };
  struct Case {
    const char* what;
    const char* catalogData;
    std::optional<std::map<std::string, std::string>> instanceData;
    BoxState state;
  };
  // The state is the start plus the rarity's duration compared with now. Gold takes 6 h: begun 5 h
  // 59 min ago it is still in delivery, and at exactly 6 h it is ready, so the boundary counts as
  // done. A missing or unreadable date means the chest waits in its slot. Rarity is accepted both
  // as text and as a number.
  const Case cases[] = {
      {"gold, 5 h 59 min ago", R"({"Rarity":"1","Arena":"2"})", unlockDate(5h + 59min), BoxState::Indelivery},
      {"gold, 6 h ago", R"({"Rarity":"1","Arena":"2"})", unlockDate(6h), BoxState::Ready},
      {"gold, 6 h 1 s ago", R"({"Rarity":1,"Arena":2})", unlockDate(6h + 1s), BoxState::Ready},
      {"legendary, 11 h 59 min ago", R"({"Rarity":3})", unlockDate(11h + 59min), BoxState::Indelivery},
      {"silver, no unlock date", R"({"Rarity":0})", std::map<std::string, std::string>{{"Index", "1"}}, BoxState::OnSlot},
      {"silver, no custom data", R"({"Rarity":0})", std::nullopt, BoxState::OnSlot},
      {"unreadable unlock date", R"({"Rarity":0})",
       std::map<std::string, std::string>{{"UnlockDate", "soon"}}, BoxState::OnSlot},
  };
  for (const auto& c : cases) {
    BoxData box(BackendInventoryItem(Instance("box", "Arena_02_Gold_Attack_Chest", "Box", c.instanceData),
                                     Catalog("Arena_02_Gold_Attack_Chest", "Box", c.catalogData)),
                now);
    EXPECT_EQ(box.currentState, c.state) << c.what;
  }
  BoxData gold(BackendInventoryItem(Instance("b", "x", "Box", unlockDate(1h)), Catalog("x", "Box", R"({"Rarity":"1","Arena":"2"})")),
               now);
  EXPECT_EQ(gold.boxType, BoxType::Gold);
  EXPECT_EQ(gold.boxRank, 2);
  // Begun an hour ago with 6 h to run, the chest opens 5 h from now.
  EXPECT_EQ(gold.UnlockTime(), now - 1h + 6h);
}

// A chest needs both halves, the owned instance and its catalog entry; with either one missing the
// slot reads as empty and nothing is thrown.
TEST(BoxData, SlotsWithoutAChestOrItsCatalogEntryAreEmpty) {
  EXPECT_EQ(BoxData().currentState, BoxState::Empty);
  EXPECT_EQ(BoxData(BackendInventoryItem{}).currentState, BoxState::Empty);
  EXPECT_EQ(BoxData(BackendInventoryItem(Instance("b", "x", "Box"), std::nullopt)).currentState, BoxState::Empty);
  EXPECT_EQ(BoxData(BackendInventoryItem(std::nullopt, Catalog("x", "Box", "{}"))).currentState, BoxState::Empty);
}

// Each rarity adds three hours to the one before it.
TEST(BoxData, UnlockDurationsByType) {
  EXPECT_EQ(BoxData::UnlockDuration(BoxType::Silver), 3h);
  EXPECT_EQ(BoxData::UnlockDuration(BoxType::Gold), 6h);
  EXPECT_EQ(BoxData::UnlockDuration(BoxType::Epic), 9h);
  EXPECT_EQ(BoxData::UnlockDuration(BoxType::Legendary), 12h);
}

// --- owned cards ---

struct OwnedCardCase {
  const char* what;
  std::array<std::string, 6> loadout;
  std::optional<std::map<std::string, std::string>> custom;
  int index;
  int level;
};

// The item ID finds the card, and with it the rarity, while the instance ID finds the loadout
// slot. Slots count from 1 and 0 means not equipped; a card in slots 1 and 4 reports 1. A level
// that is missing, unreadable or below 1 falls back to 1.
TEST(Inventory, FindsItsCardLevelAndFirstLoadoutSlot) {
  // Plasma is second in the list, so a result of Legendary shows that the card was looked up and
  // not just taken from the front.
  const std::vector<CardInfo> cards = {{"Heal", "", "", "", false, {CardType::Common, AbilityType::Defense, 0, 3, {}}},
                                       {"Plasma", "", "", "", false, {CardType::Legendary, AbilityType::Offense, 0, 5, {}}}};
  const OwnedCardCase cases[] = {
      {"slot 1 and slot 4", {"card1", "", "", "card1", "", ""}, std::nullopt, 1, 1},
      {"slot 6", {"", "", "", "", "", "card1"}, std::map<std::string, std::string>{{"Level", "4"}}, 6, 4},
      {"no slot", {"other", "", "", "", "", ""}, std::map<std::string, std::string>{{"Other", "x"}}, 0, 1},
      {"unreadable level", {"", "", "", "", "", ""}, std::map<std::string, std::string>{{"Level", "four"}}, 0, 1},
      {"level zero", {"", "", "", "", "", ""}, std::map<std::string, std::string>{{"Level", "0"}}, 0, 1},
  };
  for (const auto& c : cases) {
    // Inventory is given a pointer to this loadout, so it is declared first and outlives the card
    // within the loop body.
    Loadout loadout(c.loadout);
    // The 7 remaining uses are the number of copies, read back as CardsNo.
    Inventory owned(BackendInventoryItem(Instance("card1", "Plasma", "Card", c.custom, 7), std::nullopt), cards, &loadout);
    EXPECT_EQ(owned.Index(), c.index) << c.what;
    EXPECT_EQ(owned.Level, c.level) << c.what;
    EXPECT_EQ(owned.Rarity, CardType::Legendary) << c.what;
    EXPECT_EQ(owned.CardsNo, 7) << c.what;
    EXPECT_EQ(owned.Name, "Owned") << c.what;
  }
  // A null loadout is allowed and gives slot 0, and an item without uses counts as 0 copies.
  Inventory noLoadout(BackendInventoryItem(Instance("card1", "Heal", "Card"), std::nullopt), cards, nullptr);
  EXPECT_EQ(noLoadout.Index(), 0);
  EXPECT_EQ(noLoadout.CardsNo, 0);
}

// --- upgrades ---

UpgradeTables Tables() {
  // Four rows for each of the four rarities, with costs that encode where they came from. For
  // rarity 2 and level 3 the row is 203 fragments, 23 copies and 2003 gold, so a lookup in the
  // wrong table or row gives a visibly wrong number.
  UpgradeTables t;
  for (int r = 0; r < 4; ++r)
    for (int l = 1; l <= 4; ++l)
      t.For(static_cast<CardType>(r)).push_back({l, 100 * r + l, 10 * r + l, 1000 * r + l});
  return t;
}

// Levels start at 1 and rows at 0. A level below 1 or beyond the last row gives a null pointer,
// which callers must check before reading a cost.
TEST(Upgrades, RowIsLevelMinusOneOfTheRaritysTable) {
  const UpgradeTables t = Tables();
  ASSERT_NE(t.Row(CardType::Rare, 1), nullptr);
  EXPECT_EQ(t.Row(CardType::Rare, 1)->GoldCost, 1001);  // row 0 of the rare table
  ASSERT_NE(t.Row(CardType::Legendary, 3), nullptr);
  EXPECT_EQ(t.Row(CardType::Legendary, 3)->FragmentCost, 303);  // row 2 of the legendary table
  EXPECT_EQ(t.Row(CardType::Common, 0), nullptr);
  EXPECT_EQ(t.Row(CardType::Common, 5), nullptr);
  EXPECT_EQ(t.MaxLevel(CardType::Epic), 4);
}

// The row of the card's current level holds the price of the next one, in the order level,
// fragments, copies, gold. Gold and fragments may be used up entirely, but the copies must exceed
// the price, because one has to remain as the card itself.
TEST(Upgrades, AffordabilityNeedsGoldFragmentsAndASpareCopy) {
  UpgradeTables t;
  t.RareCardUpgrades = {{1, 5, 2, 100}, {2, 0, 0, 50}, {3, 0, 0, 0}};
  t.LegendaryCardUpgrades = {{1, 0, 1, 10}, {2, 0, 0, 0}};
  // Sets just the three fields the price check depends on, without going through a backend item.
  const auto card = [](CardType rarity, int level, int copies) {
    Inventory c;
    c.Rarity = rarity;
    c.Level = level;
    c.CardsNo = copies;
    return c;
  };
  struct Case {
    const char* what;
    Inventory card;
    int gold;
    int fragments;
    bool can;
  };
  // Rare level 1 costs 5 fragments, 2 copies and 100 gold: 2 copies fail and 3 pass. The last row
  // of a table marks the top level, so a level 3 card is refused although its row costs nothing.
  // Level 9 has no row and is refused too.
  const Case cases[] = {
      {"two copies, two needed: one must stay", card(CardType::Rare, 1, 2), 100, 5, false},
      {"three copies, two needed", card(CardType::Rare, 1, 3), 100, 5, true},
      {"gold one short", card(CardType::Rare, 1, 3), 99, 5, false},
      {"fragments one short", card(CardType::Rare, 1, 3), 100, 4, false},
      {"no copies needed", card(CardType::Rare, 2, 1), 50, 0, true},
      {"top level", card(CardType::Rare, 3, 10), 1000, 100, false},
      {"legendary without fragments", card(CardType::Legendary, 1, 2), 10, 0, true},
      {"level beyond the table", card(CardType::Legendary, 9, 2), 10, 0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(CanUpgrade(c.card, t, c.gold, c.fragments), c.can) << c.what;
}

// The amount is the remaining uses of the fragment item whose catalog data carries the rarity. A
// rarity without such an item gives 0.
TEST(Upgrades, FragmentsOwnedByRarity) {
  const std::vector<BackendInventoryItem> fragments = {
      {Instance("f1", "CommonFragment", "Fragment", std::nullopt, 12), Catalog("CommonFragment", "Fragment", R"({"Rarity":"0"})")},
      {Instance("f2", "EpicFragment", "Fragment", std::nullopt, 3), Catalog("EpicFragment", "Fragment", R"({"Rarity":2})")}};
  EXPECT_EQ(FragmentsOwned(fragments, CardType::Common), 12);
  EXPECT_EQ(FragmentsOwned(fragments, CardType::Epic), 3);
  EXPECT_EQ(FragmentsOwned(fragments, CardType::Rare), 0);
  EXPECT_EQ(FragmentsOwned(fragments, CardType::Legendary), 0);
}

// --- text formats ---

TEST(FlatObject, SplitsPairsTheWayTheBackendWritesThem) {
  using M = std::map<std::string, std::string>;
  // Values come out as text whether they were quoted or not, so a number 2 becomes "2", and blanks
  // around it are dropped.
  EXPECT_EQ(ParseFlatObject(R"({"Rarity":"1","Arena":"3"})"), (M{{"Rarity", "1"}, {"Arena", "3"}}));
  EXPECT_EQ(ParseFlatObject(R"({"Rarity": 2 })"), (M{{"Rarity", "2"}}));
  EXPECT_EQ(ParseFlatObject("{}"), M{});
  EXPECT_EQ(ParseFlatObject(""), M{});
  // This isn't valid JSON, and the parser is meant to cope: a name without a value is skipped, the
  // pair after it is still read, and the trailing comma adds nothing.
  EXPECT_EQ(ParseFlatObject(R"({"Rarity","Arena":"1",})"), (M{{"Arena", "1"}}));
}

// Each key is the field's name exactly as spelled in the struct, ChargedDammage included, so
// renaming a field also changes the stored format.
TEST(RecordsJson, FieldNamesAreTheKeys) {
  GameData d{2, 10, 0.35f, 3, 0.4f, 0.8f};
  const auto j = nlohmann::json(d);
  EXPECT_EQ(j.at("EnergySpeed"), 2);
  // JSON numbers are held as double. Going from float to double and back is exact, which is why
  // plain equality works here.
  EXPECT_EQ(j.at("StartDifficulty").get<float>(), 0.35f);
  const auto back = j.get<GameData>();
  EXPECT_EQ(back.MaxEnergy, 10);
  EXPECT_EQ(back.MaxDifficulty, 0.8f);

  GameResult r;
  r.result = true;
  r.GatlingDamage = 1200;
  r.ChargedDammage = 5;
  const auto rj = nlohmann::json(r);
  EXPECT_TRUE(rj.at("result").get<bool>());
  EXPECT_EQ(rj.get<GameResult>().ChargedDammage, 5);

  // Gold is absent from the text and keeps its default of 0. A default record has the box type
  // "EMPTY", not an empty text.
  const auto rewards = nlohmann::json::parse(R"({"BoxType":"Arena_01_Gold_Versus_Chest","Experience":120,"Points":-12})")
                           .get<PlayerRewards>();
  EXPECT_EQ(rewards.BoxType, "Arena_01_Gold_Versus_Chest");
  EXPECT_EQ(rewards.Points, -12);
  EXPECT_EQ(rewards.Gold, 0);
  EXPECT_EQ(PlayerRewards{}.BoxType, "EMPTY");

  // A value of the wrong type, or an array where an object belongs, throws; it is not replaced by
  // a default.
  EXPECT_THROW(nlohmann::json::parse(R"({"EnergySpeed":"fast"})").get<GameData>(), nlohmann::json::exception);
  EXPECT_THROW(nlohmann::json::parse("[1,2]").get<GameData>(), nlohmann::json::exception);
}

// A loadout has six places whatever the text holds: null and places past the end of the list read
// as empty text. Writing gives all six back, with empty text where null was read.
TEST(RecordsJson, LoadoutAndTheListWrappers) {
  const auto l = nlohmann::json::parse(R"({"Abilities":["a",null,"c"]})").get<Loadout>();
  EXPECT_EQ(l.Abilities[0], "a");
  EXPECT_EQ(l.Abilities[1], "");
  EXPECT_EQ(l.Abilities[2], "c");
  EXPECT_EQ(l.Abilities[5], "");
  EXPECT_EQ(nlohmann::json(l).dump(), R"({"Abilities":["a","","c","","",""]})");

  // Quests are wrapped in an object under the key "Items", while the card tables below use
  // "array". The two aren't interchangeable, and each reader throws on the other's key.
  const auto quests = JsonHelper::FromJson(R"({"Items":[{"ID":"q1","Progress":2.5,"Value":10}]})");
  ASSERT_EQ(quests.size(), 1u);
  EXPECT_EQ(quests[0].ID, "q1");
  EXPECT_FLOAT_EQ(quests[0].Progress, 2.5f);
  EXPECT_EQ(JsonHelper::FromJson(JsonHelper::ToJson(quests, true))[0].Value, 10.0f);
  EXPECT_THROW(JsonHelper::FromJson(R"({"array":[]})"), nlohmann::json::exception);

  const auto levels = ReadArrayWrapper<CardLevel>(R"({"array":[{"Level":1,"FragmentCost":2,"DuplicateCost":3,"GoldCost":4}]})");
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_EQ(levels[0].GoldCost, 4);
  EXPECT_THROW(ReadArrayWrapper<CardLevel>(R"({"Items":[]})"), nlohmann::json::exception);
}

// Rarity runs from 0 to 3, so 4 is the first value past the end and must throw, or it would become
// an enumeration value no table has a place for. Buff is a list by level starting at 1: level 2
// reads index 1, which is 3, and levels 0 and 3 give no value.
TEST(RecordsJson, CardDataRejectsEnumerationsOutOfRange) {
  const auto a = nlohmann::json::parse(R"({"Rarity":2,"AbilityType":1,"Energy":5,"Buff":[1.5,3]})").get<AbilityCardInfo>();
  EXPECT_EQ(a.Rarity, CardType::Epic);
  EXPECT_EQ(a.AbilityType, AbilityType::Offense);
  EXPECT_EQ(a.BuffAtLevel(2), 3.0f);
  EXPECT_EQ(a.BuffAtLevel(3), std::nullopt);
  EXPECT_EQ(a.BuffAtLevel(0), std::nullopt);
  EXPECT_THROW(nlohmann::json::parse(R"({"Rarity":4})").get<AbilityCardInfo>(), nlohmann::json::exception);
  EXPECT_THROW(nlohmann::json::parse(R"({"AbilityType":-1})").get<AbilityCardInfo>(), nlohmann::json::exception);
}

// The backend and the stored user data hold these texts; the keys and the number types must not change.
TEST(RecordsJson, WireFormatStaysAsStored) {
  // One item has both optional parts and the next has neither, so together they cover the key
  // being written and being left out.
  const engine::ItemInstance card{"i1", "Heal", "Card", "Repair Kit", 3, std::map<std::string, std::string>{{"Level", "2"}}};
  const engine::ItemInstance chest{"i2", "Arena_01_Gold_Attack_Chest", "Box", "", std::nullopt, std::nullopt};
  const AbilityCardInfo data{CardType::Epic, AbilityType::Offense, 0, 5, {1.5f, 3}};
  struct Case {
    const char* what;
    nlohmann::json written;
    const char* text;
  };
  // The JSON library sorts the keys of an object by name, so the expected texts are alphabetical
  // and not in field order. Whole-number fields print as 5 and floating ones as 3.0; changing a
  // field's type would therefore change the text. The fractions used, such as 1.5, are exact in
  // binary and print without extra digits.
  const Case cases[] = {
      {"item with uses and custom data", card,
       R"({"CustomData":{"Level":"2"},"DisplayName":"Repair Kit","ItemClass":"Card","ItemId":"Heal","ItemInstanceId":"i1","RemainingUses":3})"},
      {"item without them", chest,
       R"({"DisplayName":"","ItemClass":"Box","ItemId":"Arena_01_Gold_Attack_Chest","ItemInstanceId":"i2"})"},
      {"card data", data, R"({"AbilityType":1,"Buff":[1.5,3.0],"Energy":5,"Rarity":2,"ReloadTime":0})"},
      {"rewards", PlayerRewards{"Arena_01_Gold_Versus_Chest", 120, 40, -12},
       R"({"BoxType":"Arena_01_Gold_Versus_Chest","Experience":120,"Gold":40,"Points":-12})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written.dump(), c.text) << c.what;
  EXPECT_EQ(JsonHelper::ToJson({{"q1", 2.5f, 10}}), R"({"Items":[{"ID":"q1","Progress":2.5,"Value":10.0}]})");

  // Reading the stored text gives the same record back.
  EXPECT_EQ(nlohmann::json(nlohmann::json::parse(cases[0].text).get<engine::ItemInstance>()).dump(), cases[0].text);
  // Keys that are absent read back as no value, not as 0 or an empty map, so writing the record
  // again leaves them out as before.
  const auto bare = nlohmann::json::parse(cases[1].text).get<engine::ItemInstance>();
  EXPECT_FALSE(bare.RemainingUses.has_value());
  EXPECT_FALSE(bare.CustomData.has_value());
}

// An error names the path to the bad value, with the list index where there is one, so a faulty
// entry can be found in a long text.
TEST(RecordsJson, BadValuesNameTheFieldAndLeaveTheRecordAsItWas) {
  struct Case {
    const char* text;
    std::function<void(const nlohmann::json&)> read;
    const char* error;
  };
  // This reader takes text and not a parsed value, so the JSON is written out again for it.
  const auto quests = [](const nlohmann::json& j) { JsonHelper::FromJson(j.dump()); };
  const auto item = [](const nlohmann::json& j) { j.get<engine::ItemInstance>(); };
  const auto rewards = [](const nlohmann::json& j) { j.get<PlayerRewards>(); };
  const auto loadout = [](const nlohmann::json& j) { j.get<Loadout>(); };
  // The two large numbers are valid JSON but don't fit their fields: 1e39 is beyond the largest
  // float, about 3.4e38, and 1e10 is beyond a 32-bit int, about 2.1e9. They are refused, not
  // turned into infinity or a wrapped number.
  const Case cases[] = {
      {R"({"Items":[{"ID":"a"},{"ID":"b","Progress":"half"}]})", quests, "Items[1].Progress must be a finite number"},
      {R"({"Items":[{"ID":"a","Value":1e39}]})", quests, "Items[0].Value must be a finite number"},
      {R"({"ItemId":"Heal","RemainingUses":1e10})", item, "RemainingUses must be a whole number"},
      {R"({"ItemId":"Heal","CustomData":{"Level":2}})", item, "CustomData.Level must be text"},
      {R"({"Gold":2.5})", rewards, "Gold must be a whole number"},
      {R"({"Abilities":["a",3]})", loadout, "Abilities[1] must be text"},
      {R"([1,2])", rewards, "the top level must be a JSON object"},
  };
  for (const auto& c : cases) {
    try {
      c.read(nlohmann::json::parse(c.text));
      // Reached only if the read didn't throw; without it, a bad value that was accepted would
      // pass unnoticed.
      ADD_FAILURE() << c.text << " was read";
    } catch (const nlohmann::json::exception& ex) {
      // Compares a part of the message, because the JSON library puts its own prefix in front.
      EXPECT_THAT(ex.what(), ::testing::HasSubstr(c.error)) << c.text;
    }
  }

  // get_to reads into an existing record. EnergySpeed 5 is fine by itself, but the refused
  // MaxDifficulty in the same text must keep it from being stored, so a caller never sees a
  // half-updated record.
  GameData d{2, 10, 0.35f, 3, 0.4f, 0.8f};
  EXPECT_THROW(nlohmann::json::parse(R"({"EnergySpeed":5,"MaxDifficulty":7})").get_to(d), nlohmann::json::exception);
  EXPECT_EQ(d.EnergySpeed, 2) << "a refused read changes nothing";
  nlohmann::json::parse(R"({"EnergySpeed":5})").get_to(d);
  EXPECT_EQ(d.EnergySpeed, 5);
  EXPECT_EQ(d.MaxEnergy, 10) << "a missing key keeps its value";
}

// Parsing gives an optional, with no value for an unknown name or number, so callers must check it
// before use. The number behind Block is fixed at 10 because online attacks send kinds as numbers,
// and both peers have to agree on them.
TEST(PowerUpNames, EveryKindRoundTripsAndUnknownNamesDoNot) {
  for (PowerUpTypes t : AllPowerUpTypes()) EXPECT_EQ(ParsePowerUpType(ToString(t)), t);
  EXPECT_EQ(ParsePowerUpType("Sniper"), PowerUpTypes::Sniper);
  EXPECT_EQ(static_cast<int>(*ParsePowerUpType("Block")), 10);
  EXPECT_EQ(ParsePowerUpType("airstrike"), std::nullopt);  // names are case-sensitive
  EXPECT_EQ(ParsePowerUpType("SC"), std::nullopt);
  EXPECT_EQ(PowerUpTypeFromInt(14), std::nullopt);
  EXPECT_EQ(ToString(BoxType::Legendary), "Legendary");
}

}  // namespace
}  // namespace ironrace
