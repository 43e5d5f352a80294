// The battle HUD as the player meets it: the opening (versus screen, count-down, the Testing shortcut),
// the menu button by mode, the energy text, the leave-battle question freezing the game, the red flash,
// the debug result key, the doubled-gold notice and the dropping label.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "battle/LevelManager.h"
#include "hud/FallUI.h"
#include "hud/HudLayout.h"
#include "hud/InGamePopup.h"
#include "hud/UIManager.h"
#include "hud/WidgetTree.h"
#include "platform/ui/graphic.h"
#include "platform/ui/popup.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "profile/GameManager.h"
#include "support/engine_fixture.h"
#include "support/widget_tree_find.h"

namespace {

using engine::SceneObject;
using ironrace::GameModes;
using ironrace::GameState;
using ironrace::UIManager;

// Wires a level manager and a built HUD together by hand. The menu scene is registered only on
// request, so that leaving a battle can be tested with and without a menu to go to.
class HudFixture : public testsupport::EngineTest {
 protected:
  explicit HudFixture(bool withMenu) {
    // The driver only carries the battle's state here; its own start is kept from running.
    lm = engine().CreateObject("LevelManager")->AddComponent<ironrace::LevelManager>();
    lm->SetEnabled(false);
    ui = ironrace::BuildHud(engine(), {});
    // The two objects refer to each other, so both links are set before a test opens the HUD.
    ui->levelManager = lm;
    lm->uiManager = ui;
    if (withMenu)
      engine().RegisterScene(1, "Menu", [this](engine::Engine& e) {
        ++menuLoads;
        // The time scale is noted at the very moment the menu loads, since a look some frames
        // later could not tell whether the menu started frozen.
        scaleAtMenuLoad = e.time().timeScale;
      });
  }
  // Mode and Testing are set before the HUD is enabled, so that its opening already finds them.
  void Open(GameModes mode, bool testing) {
    lm->Mode = mode;
    lm->Testing = testing;
    ui->SetEnabled(true);
  }
  // A tap in the middle of a widget, as a finger gives it.
  void Tap(SceneObject* widget) {
    const engine::Vec2 at = engine::RectTransform::Of(*widget).screenRect().center();
    input().SetPointer(true, at);
    // The press needs a frame of its own; with the release set straight after it, no frame would
    // see the finger down. A tap therefore costs two frames.
    Step();
    input().SetPointer(false, at);
    Step();
  }
  // A null object counts as not shown, and so does an active one under an inactive parent.
  bool Shown(SceneObject* o) const { return o && o->activeInHierarchy(); }

  ironrace::LevelManager* lm = nullptr;
  UIManager* ui = nullptr;
  int menuLoads = 0;
  // -1 is a scale the game does not use, so it means that the menu never loaded.
  float scaleAtMenuLoad = -1;
};

class HudTest : public HudFixture {
 protected:
  HudTest() : HudFixture(true) {}
};

// Leaves scene 1 unregistered, so there is no menu to load when the player leaves.
class HudWithoutMenu : public HudFixture {
 protected:
  HudWithoutMenu() : HudFixture(false) {}
};

TEST_F(HudWithoutMenu, LeavingEndsTheGameRatherThanStayOnACoveredScreen) {
  Open(GameModes::Training, true);
  Step();
  Tap(ui->MenuBtn);
  Tap(ui->GoToMainMenu->object().FindChild("OK"));
  // Leaving takes time for the fade, so 60 frames pass before the result is checked.
  Step(60);
  EXPECT_TRUE(engine().quitRequested());
  // The question had set the scale to 0; it must be back at 1 even when the game is quitting.
  EXPECT_EQ(engine().time().timeScale, 1);
}

// The moments sit close to either side of each change: the versus screen appears between 0.95 and
// 1.10 s, the count-down between 5.45 and 5.60 s, and the HUD between 6.45 and 6.60 s.
TEST_F(HudTest, OpeningShowsTheVersusScreenThenTheCountdownThenTheHud) {
  Open(GameModes::Training, false);
  struct Moment {
    float at;  // seconds of game time since the HUD opened
    bool versus, countdown, hud;
    GameState state;
  } moments[] = {
      {0.95f, false, false, false, GameState::Paused},   // the first second: the screen fades out first
      {1.10f, true, false, false, GameState::Paused},    // versus screen
      {5.45f, true, false, false, GameState::Paused},
      {5.60f, false, true, false, GameState::Started},   // the last second: tanks already drive
      {6.45f, false, true, false, GameState::Started},
      {6.60f, false, false, true, GameState::Started},   // the HUD
  };
  float now = 0;
  for (const auto& m : moments) {
    // The table holds times since the opening but StepSeconds takes a length, so only the
    // difference is stepped: from 0.95 to 1.10 that is 0.15 s.
    StepSeconds(m.at - now);
    now = m.at;
    SCOPED_TRACE(m.at);
    EXPECT_EQ(Shown(ui->VSScreen), m.versus);
    EXPECT_EQ(Shown(ui->CountdownScreen), m.countdown);
    EXPECT_EQ(Shown(ui->HUD), m.hud);
    EXPECT_EQ(lm->currentState, m.state);
  }
}

TEST_F(HudTest, TestingStartsAtOnceWithoutVersusScreenOrCountdown) {
  Open(GameModes::Training, true);
  Step();
  EXPECT_EQ(lm->currentState, GameState::Started);
  EXPECT_TRUE(Shown(ui->HUD));
  // 480 frames are 8 s at 60 frames a second, longer than the normal opening of about 6.5 s, so a
  // screen that merely came late would be caught too.
  for (int i = 0; i < 60 * 8; ++i) {
    Step();
    // ASSERT stops at the first bad frame instead of reporting the same failure for hundreds of
    // them.
    ASSERT_FALSE(Shown(ui->VSScreen)) << "frame " << i;
    ASSERT_FALSE(Shown(ui->CountdownScreen)) << "frame " << i;
  }
}

// The parameter is a game mode and whether the menu button should show in it.
class HudMenuButton : public HudTest, public ::testing::WithParamInterface<std::pair<GameModes, bool>> {};

TEST_P(HudMenuButton, OnlyTrainingOffersTheWayBackToTheMenu) {
  const auto [mode, shown] = GetParam();
  // Testing brings the HUD up at once, so one frame is enough to judge the button.
  Open(mode, true);
  Step();
  EXPECT_EQ(Shown(ui->MenuBtn), shown);
}

// The last argument names each test after its mode. GoogleTest needs these names to be unique and
// made of letters, digits and underscores, so the text from ToString has to keep to that.
INSTANTIATE_TEST_SUITE_P(Modes, HudMenuButton,
                         ::testing::Values(std::pair{GameModes::Training, true}, std::pair{GameModes::FakeMulti, false},
                                           std::pair{GameModes::Multi, false}, std::pair{GameModes::Friends, false}),
                         [](const auto& info) { return std::string(ironrace::ToString(info.param.first)); });

TEST_F(HudTest, EnergyTextIsTheNearestWholeNumberWithHalvesToEven) {
  struct Case {
    float energy;
    const char* text;
  } cases[] = {{12.5f, "12"}, {13.5f, "14"}, {12.49f, "12"}, {99.6f, "100"}, {0, "0"},
               {-0.4f, "0"},  {std::numeric_limits<float>::quiet_NaN(), "0"}};
  for (const auto& c : cases) {
    ui->EnergyChanged(c.energy);
    EXPECT_EQ(ui->EnergyText, c.text) << c.energy;
    // ASSERT rather than EXPECT, because the next check reads through this pointer.
    ASSERT_NE(ui->EnergyText.widget, nullptr);
    EXPECT_EQ(ui->EnergyText.widget->text, c.text) << "the panel shows it";
  }
}

TEST_F(HudTest, TheLeaveQuestionFreezesTheGameAndStayingUnfreezesIt) {
  Open(GameModes::Training, true);
  Step();
  Tap(ui->MenuBtn);
  ASSERT_TRUE(Shown(&ui->GoToMainMenu->object()));
  EXPECT_EQ(ui->GoToMainMenu->Message->text, UIManager::kLeaveQuestion);
  EXPECT_EQ(engine().time().timeScale, 0);
  // Read after the tap, whose own two frames may still have moved the clock.
  const double frozenAt = engine().time().time;
  // The frames go on while game time stands still, so the two times can be compared exactly.
  Step(30);
  EXPECT_EQ(engine().time().time, frozenAt) << "game time stands while the question is open";

  // The button has to react while the time scale is 0, so handling a tap must not depend on game
  // time.
  Tap(ui->GoToMainMenu->object().FindChild("Close"));
  EXPECT_FALSE(Shown(&ui->GoToMainMenu->object()));
  EXPECT_EQ(engine().time().timeScale, 1);
  EXPECT_EQ(menuLoads, 0);
}

TEST_F(HudTest, LeavingUnfreezesTheGameBeforeTheMenuLoads) {
  Open(GameModes::Training, true);
  Step();
  Tap(ui->MenuBtn);
  ASSERT_EQ(engine().time().timeScale, 0);
  Tap(ui->GoToMainMenu->object().FindChild("OK"));
  EXPECT_EQ(menuLoads, 0) << "the screen fades first, on real time";
  // The game stays frozen during the fade. A fade that ran on game time would never finish here.
  EXPECT_EQ(engine().time().timeScale, 0);
  Step(60);
  EXPECT_EQ(menuLoads, 1);
  EXPECT_EQ(scaleAtMenuLoad, 1) << "the menu must not start frozen";
}

TEST_F(HudTest, TheRedFlashFadesAndHidesAgainAndANewHitRestartsIt) {
  Open(GameModes::Training, true);
  Step();
  SceneObject& flash = ui->RedEffect->object();
  ui->ShowRedffect();
  EXPECT_TRUE(flash.activeSelf());
  // The starting alpha is read rather than assumed, so the test holds for a flash that begins half
  // transparent.
  const float first = ui->RedEffect->color.a;
  StepSeconds(UIManager::kRedFlashSeconds / 2);
  EXPECT_LT(ui->RedEffect->color.a, first) << "it fades";
  ui->ShowRedffect();
  EXPECT_FLOAT_EQ(ui->RedEffect->color.a, first) << "a new hit shows it whole again";
  // This is 0.8 of a length after the second hit but 1.3 after the first, so a flash still timed
  // from the first hit would be gone. The next step reaches 1.2 lengths after the second hit.
  StepSeconds(UIManager::kRedFlashSeconds * 0.8f);
  EXPECT_TRUE(flash.activeSelf()) << "the restarted flash runs its whole length";
  StepSeconds(UIManager::kRedFlashSeconds * 0.4f);
  EXPECT_FALSE(flash.activeSelf());
  // Counts hits, not separate flashes: the second hit came while the first flash was still
  // showing.
  EXPECT_EQ(ui->redEffects, 2);
}

TEST_F(HudTest, TheKKeyShowsAWonResultWithTheTestRewards) {
  Open(GameModes::Training, true);
  Step();
  input().Press("k");
  // A frame has to run while the key is down for the press to be noticed.
  Step();
  input().Release("k");
  EXPECT_TRUE(Shown(ui->ResultScreen));
  EXPECT_TRUE(ui->resultWin);
  EXPECT_EQ(ui->myRewards.Points, 25);
  EXPECT_EQ(ui->myRewards.Experience, 550);
  EXPECT_EQ(ui->myRewards.Gold, 50);
  EXPECT_EQ(ui->myRewards.BoxType, "Common");
  EXPECT_NE(ui->ResultRewards.str().find("Gold +50"), std::string::npos) << ui->ResultRewards;
}

TEST_F(HudTest, TheResultHidesTheHudAndOffersARematchOnlyOnline) {
  for (auto [mode, rematch] : {std::pair{GameModes::Training, false}, {GameModes::Multi, true}}) {
    lm->Mode = mode;
    // The earlier pass left the HUD hidden. Without showing it again, the check that the result
    // hides it would pass for nothing.
    ui->ShowHUD();
    ui->OpenResult(false);
    EXPECT_FALSE(Shown(ui->HUD));
    EXPECT_TRUE(Shown(ui->ResultScreen));
    EXPECT_EQ(ui->ResultTitle, "Defeat");
    EXPECT_EQ(ui->RematchBtn->activeSelf(), rematch) << static_cast<int>(mode);
  }
}

// From 100 gold with a reward of 40, a watched video adds another 40 and gives 140; a skipped one
// leaves 100. The notice reads 40 and 80 in both cases.
TEST_F(HudTest, AWatchedVideoDoublesTheGoldAndASkippedOneStillShowsTheNotice) {
  ironrace::GameManager* game = ironrace::GameManager::Create(engine());
  for (bool watched : {false, true}) {
    SCOPED_TRACE(watched);
    game->SetSoftCurrency(100);
    ui->myRewards.Gold = 40;
    // The first pass leaves the notice open, so it is closed here for the second pass to prove
    // that it opens again.
    ui->DoubledGold->object().SetActive(false);
    ui->ResultScreen->SetActive(true);
    ui->ShowRewardedAd = [watched](std::function<void(bool)> done) { done(watched); };
    ui->WatchVideo();
    EXPECT_FALSE(Shown(ui->ResultScreen));
    EXPECT_EQ(game->SoftCurrency(), watched ? 140 : 100);
    EXPECT_TRUE(ui->DoubledGold->object().activeSelf());
    EXPECT_EQ(ui->DoubledGold->Reward, "40");
    EXPECT_EQ(ui->DoubledGold->Double, "80");
  }
}

TEST_F(HudTest, TheDroppingLabelBouncesAndSettlesExactlyOnItsHeight) {
  SceneObject* label = engine().CreateObject("Label", &ui->object());
  auto& rt = engine::RectTransform::Of(*label);
  rt.SetAnchoredPosition({0, 400});
  auto* fall = label->AddComponent<ironrace::FallUI>();
  fall->YPosition = 100;
  // Without this the label could start dropping by itself, and the check that nothing moves before
  // Play would mean nothing.
  fall->AutoStart = false;
  Step();
  EXPECT_FLOAT_EQ(rt.anchoredPosition().y, 400) << "nothing moves before Play";
  fall->Play();
  float lowest = 400;
  bool rose = false;
  float last = 400;
  // The limit of 600 frames makes a label that never settles fail at the check below instead of
  // hanging the test.
  for (int i = 0; i < 600 && fall->active; ++i) {
    Step();
    const float y = rt.anchoredPosition().y;
    lowest = std::min(lowest, y);
    // A rise counts as a bounce only once the flag is set; y grows upwards, so a larger value than
    // in the last frame means the label went up.
    if (fall->once && y > last) rose = true;
    last = y;
  }
  EXPECT_FALSE(fall->active) << "it comes to rest";
  EXPECT_TRUE(fall->once);
  EXPECT_TRUE(rose) << "it bounced";
  EXPECT_LE(lowest, 100.0f);
  // The last bounce must end on the target height itself, not merely near it.
  EXPECT_FLOAT_EQ(rt.anchoredPosition().y, 100);
  fall->Play();
  Step(10);
  EXPECT_FLOAT_EQ(rt.anchoredPosition().y, 100) << "it plays only once";
}

}  // namespace

namespace {

using testsupport::FindWidget;

TEST_F(HudTest, TheWidgetTreeGivesReferenceRectanglesAtAnyScreenSize) {
  Open(GameModes::Training, true);
  Step();
  ui->EnergyChanged(42);
  for (auto [w, h] : {std::pair{1920, 1080}, {1280, 720}, {3840, 2160}}) {
    SCOPED_TRACE(w);
    // No frame runs between the new size and the reading of the tree, so the tree must give right
    // rectangles without waiting for one.
    engine().SetScreenSize(w, h);
    const auto tree = ironrace::WidgetTree(ui->object());
    // Rectangles are given in a 1920 by 1080 space whatever the screen: at 1280 by 720 each pixel
    // counts as 1.5 units. All three sizes have the same 16:9 shape.
    EXPECT_EQ(tree["rect"], nlohmann::ordered_json({0.0, 0.0, 1920.0, 1080.0}));
    const auto* menu = FindWidget(tree, {"MenuBtn"});
    ASSERT_NE(menu, nullptr);
    // The values are left, bottom, width and height. The top edge is at 945 + 110 = 1055, which
    // leaves 25 units below 1080, the same margin as at the left.
    EXPECT_EQ((*menu)["rect"], nlohmann::ordered_json({25.0, 945.0, 110.0, 110.0})) << "upper left corner";
    EXPECT_EQ((*menu)["interactable"], true);
    EXPECT_EQ((*menu)["sprite"], "Sprites/Pause");
    const auto* stick = FindWidget(tree, {"HUD", "Joystick"});
    ASSERT_NE(stick, nullptr);
    // 960 is the middle of the 1920 units.
    EXPECT_LT((*stick)["rect"][0].get<double>(), 960) << "the stick sits at the left";
    EXPECT_EQ((*stick)["interactable"], true);
    const auto* energy = FindWidget(tree, {"HUD", "TankInfo", "EnergyText"});
    ASSERT_NE(energy, nullptr);
    EXPECT_EQ((*energy)["text"], "42");
    const auto* versus = FindWidget(tree, {"VSScreen"});
    ASSERT_NE(versus, nullptr);
    // A hidden widget stays in the tree and is marked inactive, so a reader must check the flag
    // and not just the presence.
    EXPECT_EQ((*versus)["active"], false);
    const auto* fill = FindWidget(tree, {"HUD", "RaceBar", "ProgressBar", "PlayerLane", "PlayerIcon", "Health", "Fill"});
    ASSERT_NE(fill, nullptr);
    // No health has been set in this test, so a bar starts out full.
    EXPECT_EQ((*fill)["fill"], 1.0);
  }
}

}  // namespace
