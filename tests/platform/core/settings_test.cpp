#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "support/engine_fixture.h"

using namespace engine;

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  std::filesystem::path file = dir.path() / "ironrace" / "settings.json";
  LogCapture log;
  void SetUp() override { log::SetConsole(false); }
  // A file with one doubtful value under "Music" beside good keys of every kind.
  void WriteWithMusic(const std::string& music) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << R"({"SFX": 0, "Music": )" << music << R"(, "Language": "Arabic", "Volume": 0.5})";
  }
  void ExpectTheOtherKeys(const Settings& s) {
    EXPECT_EQ(s.GetInt("SFX", 1), 0);
    EXPECT_EQ(s.GetString("Language"), "Arabic");
    EXPECT_EQ(s.GetFloat("Volume"), 0.5f);
  }
};

TEST_F(SettingsTest, ValuesDefaultsAndDeletes) {
  Settings s(file);
  EXPECT_EQ(s.GetInt("missing", 7), 7);
  EXPECT_EQ(s.GetString("missing", "x"), "x");
  s.SetInt("SFX", 1);
  s.SetString("Language", "Arabic");
  EXPECT_TRUE(s.HasKey("SFX"));
  EXPECT_EQ(s.GetString("SFX", "kind mismatch gives the default"), "kind mismatch gives the default");
  s.DeleteKey("SFX");
  EXPECT_FALSE(s.HasKey("SFX"));
  s.DeleteAll();
  EXPECT_FALSE(s.HasKey("Language"));
  EXPECT_FALSE(Settings(file).HasKey("Language"));
}

TEST_F(SettingsTest, SurviveARestartOfTheProcess) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Settings s(file);
    s.SetInt("questDate", 20261222);
    s.SetString("login", "device");
    _exit(0);  // no destructors: the value must already be on disk
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  Settings again(file);
  EXPECT_EQ(again.GetInt("questDate"), 20261222);
  EXPECT_EQ(again.GetString("login"), "device");
}

TEST_F(SettingsTest, CorruptFileIsLoggedKeptAsACopyAndReadAsEmpty) {
  for (const char* junk : {"{\"a\": 1", "[1,2,3]", "\xff\xfe garbage", ""}) {
    SCOPED_TRACE(junk);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << junk;
    log.Clear();
    Settings s(file);
    EXPECT_FALSE(s.HasKey("a"));
    EXPECT_TRUE(log.Contains("corrupt"));
    s.SetInt("a", 2);  // and it recovers on the next write
    EXPECT_EQ(Settings(file).GetInt("a"), 2);
    // The write replaced the broken file; its bytes survive beside it for a person to recover.
    std::ifstream kept(file.string() + ".corrupt", std::ios::binary);
    ASSERT_TRUE(kept) << "no copy of the corrupt file";
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), junk);
  }
}

// No setter writes these, so each is reported and skipped; every getter gives its default.
TEST_F(SettingsTest, AValueNoSetterWritesIsSkippedAndTheOtherKeysLoad) {
  for (const char* junk : {"1e300", "-1e300", "3.5e38", "9999999999", "-9999999999", "2147483648",
                           "18446744073709551615", R"({"on": 1})", "[1, 2]", "true", "null"}) {
    SCOPED_TRACE(junk);
    WriteWithMusic(junk);
    log.Clear();
    Settings s(file);
    EXPECT_FALSE(s.HasKey("Music"));
    EXPECT_EQ(s.GetInt("Music", 1), 1);
    EXPECT_EQ(s.GetFloat("Music", 0.25f), 0.25f);
    EXPECT_EQ(s.GetString("Music", "x"), "x");
    EXPECT_EQ(log.Count("Settings: ignoring key 'Music'"), 1);
    ExpectTheOtherKeys(s);
    s.SetInt("SFX", 0);  // the next write keeps every good key
    ExpectTheOtherKeys(Settings(file));
  }
}

// A stored value read as a kind it cannot give falls back to the default, with one warning per key
// however often it is read.
TEST_F(SettingsTest, AGetterThatCannotReadTheValueGivesTheDefaultAndWarnsOnce) {
  constexpr int kNoInt = -7;
  constexpr float kNoFloat = -0.5f;
  const std::string kNoText = "default";
  struct Case {
    const char* stored;
    int asInt;
    float asFloat;
    std::string asText;
  };
  const Case cases[] = {
      {R"("loud")", kNoInt, kNoFloat, "loud"},
      {R"("NaN")", kNoInt, kNoFloat, "NaN"},
      {R"("1")", kNoInt, kNoFloat, "1"},
      {"2.9", 2, 2.9f, kNoText},
      {"-2.9", -2, -2.9f, kNoText},
      {"3e9", kNoInt, 3e9f, kNoText},
      {"-3e9", kNoInt, -3e9f, kNoText},
      {"2147483520.0", 2147483520, 2147483520.0f, kNoText},  // the largest float below 2^31
      {"2147483647.0", kNoInt, 2147483648.0f, kNoText},      // rounds to 2^31 as a float
      {"-2147483648.0", INT_MIN, -2147483648.0f, kNoText},
      {"2147483647", INT_MAX, 2147483648.0f, kNoText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    WriteWithMusic(c.stored);
    log.Clear();
    Settings s(file);
    for (int read = 0; read < 2; ++read) {
      EXPECT_EQ(s.GetInt("Music", kNoInt), c.asInt);
      EXPECT_EQ(s.GetFloat("Music", kNoFloat), c.asFloat);
      EXPECT_EQ(s.GetString("Music", kNoText), c.asText);
    }
    EXPECT_EQ(log.Count("Settings: key 'Music' holds"), 1);
    ExpectTheOtherKeys(s);
  }
}

TEST_F(SettingsTest, ANonFiniteFloatIsRefusedAndTheOldValueKept) {
  Settings s(file);
  s.SetFloat("Volume", 0.5f);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY}) {
    s.SetFloat("Volume", bad);
    EXPECT_EQ(s.GetFloat("Volume"), 0.5f);
  }
  EXPECT_EQ(log.Count("Settings: refusing to store"), 3);
  EXPECT_EQ(Settings(file).GetFloat("Volume"), 0.5f);
}

TEST_F(SettingsTest, AStaleTemporaryFileNeverReplacesTheStore) {
  Settings s(file);
  s.SetInt("kept", 1);
  // A crash between writing the temporary and the rename leaves a partial temporary behind.
  std::ofstream(file.string() + ".tmp") << "{\"kept\": 9, \"half";
  EXPECT_EQ(Settings(file).GetInt("kept"), 1);
}

TEST_F(SettingsTest, DefaultPathFollowsXdgDataHome) {
  const char* old = std::getenv("XDG_DATA_HOME");
  std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  EXPECT_EQ(Settings::DefaultPath(), dir.path() / "ironrace" / "settings.json");
  if (old)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
