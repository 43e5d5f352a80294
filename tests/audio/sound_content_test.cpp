// The shipped sound content: every code the game asks for has a row in the table of the scene that
// plays it, every clip those tables name is synthesised (none falls back to silence), and a table
// builds a manager whose rows, rings and settings are in place when it starts.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include <set>

#include "audio/GameSFXManager.h"
#include "audio/SoundTable.h"
#include "platform/audio/audio.h"
#include "platform/core/content.h"
#include "platform/core/json_fields.h"
#include "support/engine_fixture.h"

namespace {

using ironrace::SoundTable;

// Reads the battle scene's table, which is the "sound" object inside battle.json, not a file of
// its own. A failed read is recorded with its reason. Malformed text or a missing "sound" key
// throws, which fails the calling test.
SoundTable BattleTable() {
  std::string text, error;
  EXPECT_TRUE(engine::ReadTextFile(engine::ContentDirectory() / "battle" / "battle.json", text, error)) << error;
  SoundTable t;
  ironrace::ReadSoundTable(nlohmann::json::parse(text).at("sound"), t);
  return t;
}

// The menu's table has its own file. On a load error the failure is recorded and an empty table is
// returned, so callers can go on without a null check.
SoundTable MenuTable() {
  std::string error;
  auto t = ironrace::LoadSoundTable(engine::ContentDirectory() / "audio" / "menu.json", "audio/menu.json", error);
  EXPECT_TRUE(t) << error;
  return t ? *t : SoundTable{};
}

// A code may have its row among the single-clip effects or among the variants, so both lists go
// into one set. Duplicates collapse.
std::set<std::string> Codes(const SoundTable& t) {
  std::set<std::string> out;
  for (auto& r : t.effects) out.insert(r.code);
  for (auto& r : t.variants) out.insert(r.code);
  return out;
}

// The comparison is exact, including case and spelling: "shuffle" and "missle" must stand in the
// table just so. The check runs one way, so a row whose code is not listed here goes unreported.
TEST(SoundContent, EveryCodeTheGamePlaysHasARowInItsScenesTable) {
  const std::vector<std::string> menu = {"Click", "Close", "Toggle", "Tab", "OpenPopup", "ClosePopup", "OkPopup",
                                         "Coins", "Start", "Activate", "Pay", "OpenChest", "ShowCard", "FlipCard",
                                         "Collect", "Pick", "Drop", "Upgrade", "Buy", "Reward", "Count"};
  const std::vector<std::string> battle = {
      "Click", "OpenPopup", "ClosePopup", "OkPopup", "Count", "Win", "Lose", "RankUp", "LevelUp", "Double",
      "Message", "shuffle", "Energy", "Error", "Armour", "Decoy", "EMP", "Heal", "SlowDown", "SmokeScreen",
      "Speed", "SuperAttack", "Sniper", "FireExplode", "PlasmaExplosion", "Zap", "drone", "AirStrike", "Napalm",
      "explosion", "bullet", "bullet2", "missle"};
  const auto menuCodes = Codes(MenuTable()), battleCodes = Codes(BattleTable());
  for (auto& c : menu) EXPECT_TRUE(menuCodes.contains(c)) << "menu table lacks " << c;
  for (auto& c : battle) EXPECT_TRUE(battleCodes.contains(c)) << "battle table lacks " << c;
}

// Walks each clip name of both tables through the bank. The battle music is also held to its
// computed length: 8 * 4 * 60 / 128 = 15 seconds, give or take 0.01.
TEST(SoundContent, EveryClipTheTablesNameIsSynthesised) {
  std::string error;
  const auto bank = engine::LoadSoundBank(engine::ContentDirectory(), error);
  ASSERT_TRUE(bank) << error;
  // The braced list keeps both tables alive for the whole loop, so the reference stays valid.
  for (const SoundTable& t : {BattleTable(), MenuTable()}) {
    // Music and ambient are single names outside the rows; each variants row adds all of its
    // clips.
    std::vector<std::string> names = {t.music, t.ambient};
    for (auto& r : t.effects) names.push_back(r.clip);
    for (auto& r : t.variants) names.insert(names.end(), r.clips.begin(), r.clips.end());
    for (const auto& name : names) {
      SCOPED_TRACE(name);
      // Stops the test at an unknown name, before Synthesize is asked for it.
      ASSERT_TRUE(bank->Has(name));
      const auto clip = bank->Synthesize(name);
      EXPECT_FALSE(clip->silent());
      EXPECT_GT(clip->duration, 0.02f);
      float peak = 0;
      // Uses the absolute value, so a clip that swings mostly below zero still counts as audible.
      for (float s : clip->samples) peak = std::max(peak, std::abs(s));
      EXPECT_GT(peak, 0.02f) << "audible";
    }
  }
  // The music and the ambient beds loop: a song is its bars, a bed its set length.
  EXPECT_NEAR(bank->Synthesize("battle_music")->duration, 8 * 4 * 60.0f / 128, 0.01f);
  EXPECT_TRUE(bank->clips.at("battle_ambient").loop);
}

class SoundManagerBuild : public testsupport::EngineTest {
 protected:
  // The base class has built the engine by now, so its audio system can be switched to the
  // recording backend before a test makes any manager.
  SoundManagerBuild() : played_(engine::AudioSystem::Of(engine()).UseSilent(64)) {}
  engine::SilentAudioBackend& played_;
};

TEST_F(SoundManagerBuild, ATableBuildsItsScenesManager) {
  std::string error;
  ASSERT_TRUE(ironrace::LoadGameSounds(engine(), engine::ContentDirectory(), error)) << error;
  // Written before the managers are built, because the mute checks below are about the state at
  // start.
  engine::Settings::Shared().SetInt("SFX", 0);
  const SoundTable battleTable = BattleTable();
  // The flag true must yield a GameSFXManager. Any other type makes the cast null, which the
  // assertion below catches.
  auto* battle = dynamic_cast<ironrace::GameSFXManager*>(ironrace::BuildSoundManager(engine(), battleTable, true));
  auto* menu = ironrace::BuildSoundManager(engine(), MenuTable(), false);
  ASSERT_NE(battle, nullptr);
  Step();
  // Both managers exist at once, and each class's Instance() must return its own one.
  EXPECT_EQ(ironrace::GameSFXManager::Instance(), battle);
  EXPECT_EQ(ironrace::SFXManager::Instance(), menu);
  EXPECT_EQ(battle->Sources.size(), static_cast<std::size_t>(battleTable.sources2D));
  // Asserted, unlike the 2D count, because the lines below index the first source.
  ASSERT_EQ(battle->Sources3D.size(), static_cast<std::size_t>(battleTable.sources3D));
  EXPECT_EQ(battle->Sources3D[0]->spatialBlend, 1);
  EXPECT_EQ(battle->Sources3D[0]->minDistance, battleTable.minDistance3D);
  EXPECT_TRUE(battle->Sources3D[0]->mute) << "\"SFX\" 0 at start";
  EXPECT_TRUE(battle->Ambient->mute);
  EXPECT_TRUE(battle->Ambient->isPlaying()) << "the ambient bed plays, muted with the effects";
  EXPECT_FALSE(battle->Music->isPlaying()) << "the battle starts its music itself";
  EXPECT_TRUE(battle->Music->loop);

  // Drops what was recorded during start, so the event list holds just the two calls that follow.
  played_.Clear();
  battle->Play3DClipRandom("bullet", {1, 0, 0});
  menu->PlayClip("Coins");
  const auto ev = played_.events();
  ASSERT_EQ(ev.size(), 2u);
  // The variant is picked at random, so only the common prefix can be checked. The events are
  // expected even though "SFX" is 0.
  EXPECT_THAT(ev[0].clip, testing::StartsWith("bullet_"));
  EXPECT_EQ(ev[1].clip, "coins");
}

// Each case breaks one rule: a range, a required field, a range inside a row, and a relation
// between two fields (50 against 10). Row positions in the messages count from 0.
TEST(SoundContent, ABadTableIsRefusedNamingItsField) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"sources2D": 0})", "sources2D must be a whole number from 1 to 64 (found 0)"},
      {R"({"effects": [{"code": "Click"}]})", "effects[0].clip is missing"},
      {R"({"effects": [{"code": "Click", "clip": "click", "volume": 2}]})", "effects[0].volume must be a number from 0 to 1 (found 2)"},
      {R"({"minDistance3D": 50, "maxDistance3D": 10})", "maxDistance3D must be at least minDistance3D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    SoundTable t;
    // A marker value: if a refused read had written to the table, it could be lost.
    t.music = "kept";
    try {
      ironrace::ReadSoundTable(nlohmann::json::parse(c.json), t);
      // Reached only when no exception came. It does not leave the loop, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted";
    } catch (const engine::json_fields::FieldError& e) {
      EXPECT_THAT(e.what(), testing::HasSubstr(c.error));
    }
    EXPECT_EQ(t.music, "kept") << "the table is left as it was";
  }
}

}  // namespace
