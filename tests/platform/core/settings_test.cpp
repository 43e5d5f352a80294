#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "support/engine_fixture.h"

using namespace engine;

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  std::filesystem::path file = dir.path() / "ironrace" / "settings.json";
  LogCapture log;
  void SetUp() override { log::SetConsole(false); }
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

TEST_F(SettingsTest, CorruptFileIsLoggedAndReadAsEmpty) {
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
  }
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
