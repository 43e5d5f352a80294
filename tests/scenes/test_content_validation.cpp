// Bad content is refused before any scene starts, with one error naming the file, the field and what it
// may hold: on the headless battle's path (BattleRunner) and on scene 0's (RegisterGameScenes).
#include <gmock/gmock.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "battle/LevelManager.h"
#include "platform/core/content.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "scenes/BattleRunner.h"
#include "scenes/GameScenes.h"
#include "support/content_copy.h"

namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// Replaces the value at a JSON pointer ("" is the whole file).
std::function<void(json&)> Set(std::string pointer, json value) {
  // The closure owns its pointer and value, so it can outlive the arguments it was made from.
  // Indexing by a JSON pointer creates a missing key instead of failing: a misspelt pointer would
  // add a new field and leave the real one good, so pointers must match the shipped files.
  return [pointer = std::move(pointer), value = std::move(value)](json& j) { j[json::json_pointer(pointer)] = value; };
}

struct Corruption {
  const char* name;
  const char* file;  // under content/
  // Runs on the parsed copy of the shipped file, so everything it does not touch stays valid.
  std::function<void(json&)> change;
  // Written as the loader prints it, not as the pointer in Set: /sound/effects/0/volume appears as
  // sound.effects[0].volume.
  const char* field;    // the path the error names
  const char* allowed;  // what the error says the field may hold
};

// Each entry spoils one thing. 1e39 is a valid double but too large for a float, whose largest
// value is about 3.4e38, while 1e38 fits a float but overflows once squared for a distance. Some
// entries depend on the shipped data: FirstPointOnTheStart works only while route 2 starts within
// 1 unit of (8000, 0, 0), and the loader's range ends at 6 because seven routes ship. Change those
// entries along with the content.
const Corruption kCases[] = {
    // A bound that never comes with tanks that never move: the run would never end.
    {"EndlessHeadlessBound", "battle/battle.json", Set("/headless/maxBattleSeconds", 1e39), "headless.maxBattleSeconds",
     "from 1 to 36000"},
    {"StillAiTank", "battle/battle.json", Set("/aiTank/MoveSpeed", 0), "aiTank.MoveSpeed", "from 1 to 100"},
    {"ReversingTank", "battle/battle.json", Set("/playerTank/MoveSpeed", -7), "playerTank.MoveSpeed", "from 1 to 100"},
    {"TuningIsANumber", "battle/battle.json", Set("", 42), "the top level", "must be a JSON object"},
    {"TuningIsText", "battle/battle.json", Set("", "hello"), "the top level", "must be a JSON object"},
    {"TuningIsAList", "battle/battle.json", Set("", json::array()), "the top level", "must be a JSON object"},
    {"DeadGuns", "battle/battle.json", Set("/enemies/MachineGunHealth", 0), "enemies.MachineGunHealth",
     "from 1 to 1000000"},
    {"NegativeTowerHealth", "battle/battle.json", Set("/enemies/TowerHealth", -5), "enemies.TowerHealth",
     "from 1 to 1000000"},
    {"FireEveryFrame", "battle/battle.json", Set("/enemies/MachineGunFireRate", 0), "enemies.MachineGunFireRate",
     "from 0.01 to 60"},
    {"MasslessBullets", "battle/battle.json", Set("/projectiles/BulletMass", 0), "projectiles.BulletMass",
     "from 0.01 to 1000"},
    {"NegativeMissileRadius", "battle/battle.json", Set("/projectiles/MissileRadius", -1), "projectiles.MissileRadius",
     "from 0.01 to 10"},
    {"NegativeHeads", "battle/battle.json", Set("/enemies/TowerHeads", -3), "enemies.TowerHeads",
     "whole number from 1 to 16"},
    {"HeadsByTheThousand", "battle/battle.json", Set("/enemies/TowerHeads", 100000), "enemies.TowerHeads",
     "whole number from 1 to 16"},
    {"HalfAHead", "battle/battle.json", Set("/enemies/TowerHeads", 2.5), "enemies.TowerHeads",
     "whole number from 1 to 16"},
    {"LoaderRouteMissing", "battle/battle.json", Set("/loader/route", 9), "loader.route", "from 0 to 6"},
    {"DeafeningSound", "battle/battle.json", Set("/sound/effects/0/volume", 3), "sound.effects[0].volume",
     "from 0 to 1"},
    {"OrganClick", "audio/clips.json", Set("/clips/click/layers/0/wave", "organ"), "clips.click.layers[0].wave",
     "must be one of sine, square"},
    {"NoteOffTheScale", "audio/music.json", Set("/songs/battle_music/tracks/2/notes", "A4 H4"),
     "songs.battle_music.tracks[2].notes", "which is no step"},
    {"MenuWithoutSources", "audio/menu.json", Set("/sources2D", 0), "sources2D", "whole number from 1 to 64"},
    {"UnknownPowerUp", "battle/battle.json", Set("/loader/powerUps/0/type", "Laser"), "loader.powerUps[0].type",
     "must be one of AirStrike"},
    {"TransparentTank", "battle/battle.json", Set("/playerTank/color", json{0.3, 0.4}), "playerTank.color",
     "each a number from 0 to 1"},
    {"FarAwayTurnPoint", "battle/routes.json", Set("/routes/1/points/2", json{1e38, 0, 1e38}), "routes[1].points[2]",
     "each a number from -100000 to 100000"},
    {"ThreeIdenticalPoints", "battle/routes.json", Set("/routes/1/points", json{{5, 0, 5}, {5, 0, 5}, {5, 0, 5}}),
     "routes[1].points[1]", "at least 1 unit from the turn point before it"},
    {"FirstPointOnTheStart", "battle/routes.json", Set("/routes/2/points/0", json{8000, 0, 0}), "routes[2].points[0]",
     "at least 1 unit from the start"},
    {"EnemyFarAway", "battle/routes.json", Set("/routes/3/enemies/0/position", json{0, 0, 1e9}),
     "routes[3].enemies[0].position", "from -100000 to 100000"},
    {"NoRoutes", "battle/routes.json", Set("/routes", json::array()), "routes", "at least 1 entry"},
    {"EndlessDifficulty", "title/GameData.json", Set("/MaxDifficulty", 1e30), "MaxDifficulty", "from 0 to 1"},
    {"EmptyGameData", "title/GameData.json", Set("", json::object()), "EnergySpeed is missing",
     "whole number from 1 to 100"},
    {"PowerlessArena", "title/ArenaRanks.json", Set("/array/2/EnemyPowerMultiplier", 0),
     "array[2].EnemyPowerMultiplier", "from 1 to 100"},
    {"FreeCard", "catalog.json", Set("/Catalog/0/CustomData/Energy", 0), "item Heal: CustomData.Energy",
     "from 1 to 1000"},
    {"EndlessBuff", "catalog.json", Set("/Catalog/0/CustomData/Buff/3", 1e39), "CustomData.Buff[3]",
     "from 0 to 1000000"},
    {"CatalogWithoutCards", "catalog.json",
     [](json& j) {
       // A reference, so that the erasing happens in the document itself and not in a copy of the
       // list.
       auto& items = j["Catalog"];
       // The loop header has no increment because erase already returns the entry after the
       // removed one; stepping again would skip a card that directly follows another.
       for (auto it = items.begin(); it != items.end();)
         it = (*it)["ItemClass"] == "Card" ? items.erase(it) : it + 1;
     },
     "Catalog has no card \"AirStrike\"", "one card for every power-up kind"},
};

class CorruptedContent : public ::testing::TestWithParam<Corruption> {
 protected:
  // The members are built before this body runs, so the temporary directory exists when the
  // settings are pointed into it. That keeps the test away from the settings file of whoever runs
  // it.
  CorruptedContent() {
    engine::log::SetConsole(false);
    engine::Settings::SetShared(data_.path() / "settings.json");
  }
  // The content directory belongs to the process, not to an engine, so it would carry over into
  // the next test. This body runs before copy_ is destroyed, so the setting does not outlast the
  // directory it names.
  ~CorruptedContent() override { engine::SetContentDirectory({}); }

  // Call it before starting anything: both paths read the file from disk, and a later change would
  // not be seen.
  void Corrupt(const Corruption& c) {
    json j = copy_.Read(c.file);
    c.change(j);
    copy_.WriteJson(c.file, j);
  }
  // Looks for the full path inside the copy, not just the file's name, which also proves that the
  // loader read the copy and not the shipped content. The three parts are checked separately, so
  // the wording between them is free to change.
  void ExpectNamed(const std::string& error, const Corruption& c) const {
    EXPECT_THAT(error, HasSubstr((copy_.Dir() / c.file).string() + ": ")) << c.name;
    EXPECT_THAT(error, HasSubstr(c.field)) << c.name;
    EXPECT_THAT(error, HasSubstr(c.allowed)) << c.name;
  }

  testsupport::TempDir data_;
  testsupport::ContentCopy copy_;
};

// Both ways of starting the game must refuse the same change with the same three parts in the
// error. Each has its own block, so the first engine and its runner are gone before the second
// engine is made.
TEST_P(CorruptedContent, IsRefusedBeforeAnySceneStarts) {
  const Corruption& c = GetParam();
  Corrupt(c);

  // The headless battle: Start refuses, nothing is built and nothing runs.
  {
    engine::Engine eng;
    ironrace::BattleRunOptions options;
    // The runner is told where the content is through its options, whereas RegisterGameScenes has
    // no such argument and relies on the directory set for the process.
    options.contentDir = copy_.Dir();
    ironrace::BattleRunner runner(eng, options);
    std::string error;
    EXPECT_FALSE(runner.Start(error));
    ExpectNamed(error, c);
    EXPECT_EQ(ironrace::LevelManager::Instance(), nullptr);
    // Stepping after a refused start must report false, so a caller that loops on Step ends at
    // once.
    EXPECT_FALSE(runner.Step());
  }
  // A normal run: scene 0 is never registered.
  {
    engine::Engine eng;
    engine::SetContentDirectory(copy_.Dir());
    std::string error;
    EXPECT_FALSE(ironrace::RegisterGameScenes(eng, error));
    ExpectNamed(error, c);
    EXPECT_EQ(eng.sceneName(0), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Content, CorruptedContent, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The fixture's untouched copy is good content: what the cases refuse is their one change.
TEST(CopiedContent, StartsAsShipped) {
  // Not part of the fixture, so it repeats the same setup for the console and the settings.
  engine::log::SetConsole(false);
  testsupport::TempDir data;
  engine::Settings::SetShared(data.path() / "settings.json");
  testsupport::ContentCopy copy;
  engine::Engine eng;
  ironrace::BattleRunOptions options;
  options.contentDir = copy.Dir();
  ironrace::BattleRunner runner(eng, options);
  std::string error;
  // Streams the error, so a shipped file that breaks a limit is named here. If this test fails,
  // look at it before the corrupted cases, whose errors may then come from the same fault.
  ASSERT_TRUE(runner.Start(error)) << error;
  // The opposite of what the refused cases expect, which shows that their null manager and false
  // Step come from the refusal and not from a runner that never builds a battle.
  EXPECT_NE(ironrace::LevelManager::Instance(), nullptr);
  EXPECT_TRUE(runner.Step());
}

}  // namespace
