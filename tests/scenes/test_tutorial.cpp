// The first-run battle tutorial in the whole battle scene: its steps from the welcome to the menu, the
// welcome's camera tour answered tap by tap, the power-up panels freezing the game, and a button pressed
// before its panel opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "battle/LevelManager.h"
#include "hud/InGameTutorial.h"
#include "hud/TutorialManager.h"
#include "hud/UIManager.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/ui/text.h"
#include "platform/ui/widget_scripts.h"
#include "powerups/PowerupButton.h"
#include "profile/GameManager.h"
#include "scenes/BattlePilot.h"
#include "scenes/BattleRunner.h"
#include "support/engine_fixture.h"
#include "tanks/CameraFollow.h"

namespace {

using ironrace::GameState;
using ironrace::TutorialManager;
using State = ironrace::TutorialManager::State;

class TutorialTest : public ::testing::Test {
 protected:
  TutorialTest() {
    engine::log::SetConsole(false);
    engine::Settings::SetShared(data.path() / "settings.json");
    engine::EngineConfig config;
    config.seed = 5;
    eng = std::make_unique<engine::Engine>(config);
    ironrace::BattleRunOptions o;
    o.tutorial = true;
    o.seed = 5;
    runner = std::make_unique<ironrace::BattleRunner>(*eng, o);
    std::string error;
    EXPECT_TRUE(runner->Start(error)) << error;
  }
  ~TutorialTest() override {
    runner.reset();
    eng.reset();
  }
  TutorialManager* Tutorial() {
    auto* ui = ironrace::UIManager::Instance();
    return ui ? ui->TutorialManager : nullptr;
  }
  // Steps until `done` holds, at most `frames` frames; false if it never did.
  template <class F>
  bool StepUntil(F done, int frames = 60 * 120) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      if (!runner->Step()) return done();
    }
    return done();
  }
  void Tap() {
    auto* in = eng->input().scripted();
    const engine::Vec2 spot{960, 900};
    in->SetPointer(true, spot);
    runner->Step();
    in->SetPointer(false, spot);
    runner->Step();
  }

  testsupport::TempDir data;
  std::unique_ptr<engine::Engine> eng;
  std::unique_ptr<ironrace::BattleRunner> runner;
};

TEST_F(TutorialTest, TheFirstRunBattleGoesThroughEveryStepToTheMenu) {
  std::vector<State> steps;
  bool hudBeforeAttack = false, buttonLoadedEarly = false, frozenWithPanel = false, frozenWithoutPanel = false;
  bool finalPanel = false;
  int stageAtFinal = -1;
  while (runner->Step()) {
    TutorialManager* t = Tutorial();
    if (!t) continue;
    if (!t->object().activeInHierarchy() && steps.empty()) continue;
    if (steps.empty() || steps.back() != t->currentState) steps.push_back(t->currentState);
    auto* ui = ironrace::UIManager::Instance();
    const bool attackStarted = std::count(steps.begin(), steps.end(), State::WaitingForAttack) > 0;
    if (!attackStarted && ui->HUD->activeSelf()) hudBeforeAttack = true;
    if (!attackStarted && t->PowerUpBtns[0]->currentState != ironrace::PowerupButton::buttonState::NotActive)
      buttonLoadedEarly = true;
    if (eng->time().timeScale == 0) (t->WaitingForPowerUpPress() ? frozenWithPanel : frozenWithoutPanel) = true;
    if (t->finalPanelShown && !finalPanel) {
      finalPanel = true;
      stageAtFinal = ironrace::GameManager::Instance->Tutorial();
    }
  }
  const auto out = runner->Outcome();
  // The pilot may destroy the first enemy while the attack pages still show (the tanks are held, the
  // guns are not): the lesson's last page then waits for it once more and finds it gone at once.
  const std::vector<State> again{State::WaitPowerup, State::WaitingForAttack};
  if (auto it = std::search(steps.begin(), steps.end(), again.begin(), again.end()); it != steps.end())
    steps.erase(it, it + 2);
  EXPECT_EQ(steps, (std::vector<State>{State::None, State::ShowAttack, State::WaitingForAttack, State::WaitPowerup,
                                      State::waitAttackPowerup, State::None}));
  EXPECT_FALSE(hudBeforeAttack) << "the tutorial shows the HUD itself, at the attack lesson";
  EXPECT_FALSE(buttonLoadedEarly) << "the buttons stay empty until the tutorial loads them";
  EXPECT_TRUE(frozenWithPanel) << "the power-up panels freeze the game";
  EXPECT_FALSE(frozenWithoutPanel) << "nothing else does";
  EXPECT_TRUE(out.ended);
  EXPECT_TRUE(finalPanel);
  EXPECT_EQ(stageAtFinal, 1) << "the battle tutorial is recorded as done";
  EXPECT_TRUE(out.menuReached) << "the final page leads to the menu";
  EXPECT_EQ(eng->time().timeScale, 1);
  // Welcome (2 or 3 taps), four attack pages, the final page.
  EXPECT_GE(out.tutorialPages, 7);
  EXPECT_LE(out.tutorialPages, 8);
  EXPECT_EQ(out.playerUses[static_cast<std::size_t>(ironrace::PowerUpTypes::AirStrike)], 1);
  EXPECT_EQ(out.playerUses[static_cast<std::size_t>(ironrace::PowerUpTypes::Plasma)], 1);
}

TEST_F(TutorialTest, ATapWhileTheCameraTravelsBringsItThereAndTheNextMovesOn) {
  runner->pilot()->tuning.tapEvery = 1e6f;  // the test taps
  ASSERT_TRUE(StepUntil([&] { return Tutorial() && Tutorial()->WelcomeMsg->object().activeInHierarchy(); }));
  runner->Step();
  TutorialManager* t = Tutorial();
  ironrace::CameraFollow* cam = t->CameraFollow;
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->currentState, ironrace::CameraFollow::State::Idle) << "the rig waits for the tutorial";
  auto* lm = ironrace::LevelManager::Instance();
  EXPECT_EQ(lm->currentState, GameState::Paused);

  Tap();
  EXPECT_EQ(cam->currentState, ironrace::CameraFollow::State::GoToTarget);
  EXPECT_TRUE(t->WelcomeMsg->Pages[1]->activeSelf());
  EXPECT_FALSE(cam->AtTarget()) << "the finish is far; the camera is on its way";
  auto* line = t->WelcomeMsg->Pages[1]->FindChild("Text")->GetComponent<engine::TypeText>();
  ASSERT_NE(line, nullptr);
  EXPECT_NE(line->text->text, line->full) << "the finish page is still typing";
  Tap();
  EXPECT_TRUE(cam->AtTarget()) << "the second tap snaps the camera to the finish";
  EXPECT_EQ(line->text->text, line->full) << "and shows the whole line";
  EXPECT_TRUE(t->WelcomeMsg->object().activeSelf()) << "and does not move on";
  Tap();
  // The screen fades to black, the camera jumps back to the tank behind the cover, and it fades back.
  EXPECT_TRUE(StepUntil([&] { return !t->WelcomeMsg->object().activeSelf(); }, 60));
  EXPECT_EQ(cam->currentState, ironrace::CameraFollow::State::FollowTarget);
  ASSERT_TRUE(StepUntil([&] { return lm->currentState == GameState::Started; }, 90));
  EXPECT_EQ(t->currentState, State::ShowAttack);
}

TEST_F(TutorialTest, AButtonPressedBeforeItsPanelOpensLeavesTheGameRunning) {
  ASSERT_TRUE(StepUntil([&] { return Tutorial() && Tutorial()->currentState == State::waitAttackPowerup; }));
  TutorialManager* t = Tutorial();
  // The panel opens a second after the button is ready; a quick finger presses it before.
  t->PowerUpBtns[0]->Pressed();
  for (int i = 0; i < 120; ++i) {
    runner->Step();
    ASSERT_EQ(eng->time().timeScale, 1) << "frame " << i;
    ASSERT_FALSE(t->PowerUpTuts->object().activeSelf());
  }
}

}  // namespace
