// The screen fade (in, out, flash; long frames; a fade asked for while one runs) and the simple popup
// (messages by code, its actions and their sounds).
#include <gmock/gmock.h>

#include <cmath>

#include "platform/audio/audio_system.h"
#include "platform/ui/fade_screen.h"
#include "platform/ui/popup.h"
#include "ui_fixture.h"

namespace {

using namespace engine;

class Fade : public uitest::UiTest {
 protected:
  Fade() {
    auto* o = Widget("Fade", {0, 0}, {1920, 1080});
    image_ = o->AddComponent<Image>();
    fade_ = o->AddComponent<FadeScreen>();
    fade_->SplashScreen = {"Sprites/Splash"};
  }
  // Frames of 0.05 s until the fade ends (or 100 frames); the alphas seen on the way.
  std::vector<float> Run() {
    std::vector<float> alphas;
    for (int i = 0; i < 100 && fade_->active; ++i) {
      engine().Frame(0.05f);
      alphas.push_back(image_->color.a);
    }
    return alphas;
  }
  Image* image_;
  FadeScreen* fade_;
};

TEST_F(Fade, EachKindTakesItsTimeAndEndsWhereItShould) {
  struct Case {
    const char* what;
    std::function<void(FadeScreen&, FadeComplete)> start;
    float seconds;          // speed 2
    float peak, last;       // highest alpha on the way, and at the end
    bool imageEnabled;      // after the end
  } cases[] = {
      {"fade in", [](FadeScreen& f, FadeComplete cb) { f.FadeIn(2, cb, false); }, 0.5f, 1, 1, true},
      {"fade out", [](FadeScreen& f, FadeComplete cb) { f.FadeOut(2, cb); }, 0.5f, 1, 0, false},
      {"flash", [](FadeScreen& f, FadeComplete cb) { f.Flash(2, cb); }, 1.0f, 1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int done = 0;
    engine().time().timeScale = 0;  // fades run on unscaled time
    c.start(*fade_, [&] { ++done; });
    EXPECT_TRUE(image_->enabled());
    const auto alphas = Run();
    EXPECT_NEAR(alphas.size() * 0.05f, c.seconds, 0.051f);
    EXPECT_NEAR(*std::max_element(alphas.begin(), alphas.end()), c.peak, 0.02f);
    EXPECT_FLOAT_EQ(image_->color.a, c.last);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(image_->enabled(), c.imageEnabled);
    engine().Frame(0.05f);
    EXPECT_EQ(done, 1) << "once";
  }
}

TEST_F(Fade, PicturesAndColoursOfEachStart) {
  fade_->FadeIn(2, nullptr, true);
  EXPECT_EQ(image_->sprite.path, "Sprites/Splash");
  EXPECT_EQ(image_->color, Color(1, 1, 1, 0)) << "the splash from white";
  Run();
  fade_->FadeOut(2);
  EXPECT_EQ(image_->sprite.path, "Sprites/Splash") << "a plain fade out uncovers what is shown";
  fade_->FadeOut(2, false);
  EXPECT_TRUE(image_->sprite.empty());
  EXPECT_EQ(image_->color, Color(0, 0, 0, 1));
  Run();
  fade_->FadeIn(2, nullptr, Color(1, 0, 0, 1));
  EXPECT_EQ(image_->color, Color(1, 0, 0, 0));
}

TEST_F(Fade, AFadeInWhileOneRunsOnlyCallsBackAndAFlashReplacesIt) {
  int first = 0, second = 0;
  fade_->FadeOut(2, [&] { ++first; });
  engine().Frame(0.1f);
  const float timer = fade_->timer;
  fade_->FadeIn(2, [&] { ++second; }, false);
  EXPECT_EQ(second, 1) << "called back at once";
  EXPECT_EQ(fade_->currentType, FadeType::FadeOut);
  EXPECT_FLOAT_EQ(fade_->timer, timer) << "nothing restarted";

  fade_->Flash(2, [&] { ++second; });
  EXPECT_EQ(fade_->currentType, FadeType::flash);
  EXPECT_FLOAT_EQ(fade_->timer, 0);
  Run();
  EXPECT_EQ(first, 0) << "the replaced fade never calls back";
  EXPECT_EQ(second, 2);
}

TEST_F(Fade, AFrameLongerThanAFifthOfASecondLeavesTheAlphaWhereItWas) {
  fade_->FadeIn(1, nullptr, false);
  engine().Frame(0.1f);
  const float alpha = image_->color.a;
  EXPECT_NEAR(alpha, std::sin(0.1f * math::kPi / 2), 1e-4f);
  engine().Frame(0.25f);
  EXPECT_FLOAT_EQ(image_->color.a, alpha);
  EXPECT_TRUE(fade_->active);
}

TEST_F(Fade, ACallbackMayStartTheNextFade) {
  // The menu's battle start: cover the screen, then uncover it once the next scene is there.
  fade_->FadeIn(2, [&] { fade_->FadeOut(2); }, false);
  for (int i = 0; i < 20 && fade_->currentType == FadeType::FadeIn; ++i) engine().Frame(0.05f);
  EXPECT_TRUE(fade_->active);
  EXPECT_TRUE(image_->enabled());
  EXPECT_EQ(fade_->currentType, FadeType::FadeOut);
  Run();
  EXPECT_FALSE(image_->enabled());
  EXPECT_EQ(FadeScreen::Instance(), fade_);
}

// Records the codes it is asked to play.
struct Codes : SoundCodePlayer {
  std::vector<std::string> played;
  void PlayClip(std::string_view code) override { played.emplace_back(code); }
};

class PopupTest : public uitest::UiTest {
 protected:
  PopupTest() {
    auto* o = Widget("Popup", {0, 0}, {800, 400});
    text_ = Widget("Message", {0, 0}, {700, 300}, o)->AddComponent<Text>();
    popup_ = o->AddComponent<Popup>();
    popup_->Message = text_;
    popup_->Messages = {{"NoSC", "Not enough gold"}, {"NoHC", "Not enough gems"}, {"NoSC", "never shown"}};
    o->SetActive(false);
    AudioSystem::Of(engine()).SetCodePlayer(SoundScope::Menu, &menu_);
    AudioSystem::Of(engine()).SetCodePlayer(SoundScope::Battle, &battle_);
  }
  ~PopupTest() override {
    AudioSystem::Of(engine()).ClearCodePlayer(&menu_);
    AudioSystem::Of(engine()).ClearCodePlayer(&battle_);
  }
  Text* text_;
  Popup* popup_;
  Codes menu_, battle_;
};

TEST_F(PopupTest, ShowsTheFirstMessageOfItsCodeAndRunsItsActions) {
  int ok = 0, closed = 0;
  popup_->ShowWithCode("NoSC", [&] { ++ok; });
  EXPECT_TRUE(popup_->object().activeSelf());
  EXPECT_EQ(text_->text, "Not enough gold");
  popup_->OK();
  EXPECT_EQ(ok, 1);
  EXPECT_FALSE(popup_->object().activeSelf());

  popup_->ShowWithMessage("Want to close the game and go to mainmenu?", [&] { ++ok; }, [&] { ++closed; });
  popup_->Close();
  EXPECT_EQ(closed, 1);
  popup_->ShowWithMessage("Again", [&] { ++ok; });
  popup_->Close();
  EXPECT_EQ(closed, 1) << "every show clears the close action unless it sets one";
  EXPECT_EQ(ok, 1);
  EXPECT_THAT(menu_.played, testing::ElementsAre("OpenPopup", "OkPopup", "OpenPopup", "ClosePopup", "OpenPopup",
                                                  "ClosePopup"));
  EXPECT_TRUE(battle_.played.empty());

  popup_->InGame = true;
  popup_->ShowWithCode("NoHC", nullptr);
  popup_->OK();
  EXPECT_THAT(battle_.played, testing::ElementsAre("OpenPopup", "OkPopup"));
}

TEST_F(PopupTest, ACodeWithoutAMessageIsLoggedAndShowsNothing) {
  popup_->ShowWithCode("CE", nullptr);
  EXPECT_FALSE(popup_->object().activeSelf());
  EXPECT_TRUE(log_.Contains("Popup 'Popup' has no message for the code \"CE\""));
  EXPECT_TRUE(menu_.played.empty());
}

}  // namespace
