/*
 * Registers the game's scenes on a headless engine and loads them by index, stepping a frame
 * before looking at the result. Scene 0 must create one session that survives both a second load
 * and the move to the battle in scene 2. A failed registration must report the path and leave
 * scene 0 without a name.
 */
#include <gtest/gtest.h>

#include "battle/LevelManager.h"
#include "platform/core/content.h"
#include "profile/GameManager.h"
#include "scenes/GameScenes.h"
#include "support/engine_fixture.h"

namespace {

class GameScenes : public testsupport::EngineTest {
 protected:
  GameScenes() { setenv("XDG_DATA_HOME", data_.path().c_str(), 1); }  // keeps the notification file here
  ~GameScenes() override { engine_.reset(); }
};

TEST_F(GameScenes, SceneZeroBringsTheSessionUpOnceAndTheBattleLoads) {
  std::string error;
  ASSERT_TRUE(ironrace::RegisterGameScenes(engine(), error)) << error;
  engine().LoadScene(0);
  Step();
  ironrace::GameManager* gm = ironrace::GameManager::Instance;
  ASSERT_NE(gm, nullptr);
  EXPECT_NE(gm->Backend(), nullptr);
  EXPECT_TRUE(log_.Contains("Content loaded"));

  engine().LoadScene(0);  // entering it again keeps the one session
  Step();
  EXPECT_EQ(ironrace::GameManager::Instance, gm);
  // The log capture spans both loads, so a second session start would make this 2.
  EXPECT_EQ(log_.Count("Content loaded"), 1);

  engine().LoadScene(2);
  Step();
  EXPECT_NE(ironrace::LevelManager::Instance(), nullptr);
  EXPECT_EQ(ironrace::GameManager::Instance, gm);
}

TEST_F(GameScenes, UnreadableContentRegistersNothing) {
  engine::SetContentDirectory(data_.path() / "missing");
  std::string error;
  EXPECT_FALSE(ironrace::RegisterGameScenes(engine(), error));
  // Put back before the checks, since this setting lives outside the fixture and would carry over
  // to later tests.
  engine::SetContentDirectory({});
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  EXPECT_EQ(engine().sceneName(0), "");
}

}  // namespace
