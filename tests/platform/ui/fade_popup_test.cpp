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
    // Sits on the same object as the image, whose colour, sprite and enabled flag the tests read
    // to see what the fade does.
    fade_ = o->AddComponent<FadeScreen>();
    fade_->SplashScreen = {"Sprites/Splash"};
  }
  // Frames of 0.05 s until the fade ends (or 100 frames); the alphas seen on the way.
  std::vector<float> Run() {
    std::vector<float> alphas;
    // The limit of 100 frames, 5 s in all, makes a fade that does not end fail the checks instead
    // of hanging the run.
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
    // Speed divides the time: a fade in or out takes 1 / 2 = 0.5 s, about 10 frames. A flash goes
    // up and back down, so it takes 2 / 2 = 1 s.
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
    // Allows one frame more or less, because the summed 0.05 s steps may land just beside the end.
    EXPECT_NEAR(alphas.size() * 0.05f, c.seconds, 0.051f);
    // Alphas are recorded after a frame has run, so a fade out is already past full cover at its
    // first value; the tolerance leaves room for that.
    EXPECT_NEAR(*std::max_element(alphas.begin(), alphas.end()), c.peak, 0.02f);
    EXPECT_FLOAT_EQ(image_->color.a, c.last);
    EXPECT_EQ(done, 1);
    // A finished fade in keeps the image on to cover the screen, while the two kinds that end at
    // alpha 0 switch it off.
    EXPECT_EQ(image_->enabled(), c.imageEnabled);
    engine().Frame(0.05f);
    EXPECT_EQ(done, 1) << "once";
  }
}

TEST_F(Fade, PicturesAndColoursOfEachStart) {
  fade_->FadeIn(2, nullptr, true);
  EXPECT_EQ(image_->sprite.path, "Sprites/Splash");
  // White with alpha 0: the picture keeps its own colours and becomes visible as the alpha rises.
  EXPECT_EQ(image_->color, Color(1, 1, 1, 0)) << "the splash from white";
  Run();
  fade_->FadeOut(2);
  EXPECT_EQ(image_->sprite.path, "Sprites/Splash") << "a plain fade out uncovers what is shown";
  // Asked for while the previous fade out still runs, and it takes over. With false the splash is
  // removed and black starts at full alpha.
  fade_->FadeOut(2, false);
  EXPECT_TRUE(image_->sprite.empty());
  EXPECT_EQ(image_->color, Color(0, 0, 0, 1));
  Run();
  fade_->FadeIn(2, nullptr, Color(1, 0, 0, 1));
  // The given colour supplies red, green and blue; its alpha of 1 is replaced by 0, where a fade
  // in begins.
  EXPECT_EQ(image_->color, Color(1, 0, 0, 0));
}

TEST_F(Fade, AFadeInWhileOneRunsOnlyCallsBackAndAFlashReplacesIt) {
  int first = 0, second = 0;
  fade_->FadeOut(2, [&] { ++first; });
  engine().Frame(0.1f);
  // Kept to show that the refused fade in neither restarts nor advances the running fade.
  const float timer = fade_->timer;
  fade_->FadeIn(2, [&] { ++second; }, false);
  EXPECT_EQ(second, 1) << "called back at once";
  EXPECT_EQ(fade_->currentType, FadeType::FadeOut);
  EXPECT_FLOAT_EQ(fade_->timer, timer) << "nothing restarted";

  fade_->Flash(2, [&] { ++second; });
  EXPECT_EQ(fade_->currentType, FadeType::flash);
  EXPECT_FLOAT_EQ(fade_->timer, 0);
  Run();
  // The flash drops the fade out along with its callback. `second` reaches 2 through the refused
  // fade in's immediate call and the end of the flash.
  EXPECT_EQ(first, 0) << "the replaced fade never calls back";
  EXPECT_EQ(second, 2);
}

TEST_F(Fade, AFrameLongerThanAFifthOfASecondLeavesTheAlphaWhereItWas) {
  fade_->FadeIn(1, nullptr, false);
  engine().Frame(0.1f);
  const float alpha = image_->color.a;
  // At speed 1 a tenth of a second is a tenth of the fade, and the alpha follows a sine:
  // sin(0.157) is about 0.156, not 0.1.
  EXPECT_NEAR(alpha, std::sin(0.1f * math::kPi / 2), 1e-4f);
  // At 0.25 s this frame is over the 0.2 s limit, so the alpha stays put and the fade goes on.
  engine().Frame(0.25f);
  EXPECT_FLOAT_EQ(image_->color.a, alpha);
  EXPECT_TRUE(fade_->active);
}

TEST_F(Fade, ACallbackMayStartTheNextFade) {
  // The menu's battle start: cover the screen, then uncover it once the next scene is there.
  fade_->FadeIn(2, [&] { fade_->FadeOut(2); }, false);
  // Stops at the switch of type, with up to 20 frames for a fade that needs about 10.
  for (int i = 0; i < 20 && fade_->currentType == FadeType::FadeIn; ++i) engine().Frame(0.05f);
  // The callback starts the fade out while the fade in is finishing. Ending the first one must not
  // then clear the active flag or hide the image of the second.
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
    // "NoSC" appears twice on purpose: the lookup has to stop at the first entry.
    popup_->Messages = {{"NoSC", "Not enough gold"}, {"NoHC", "Not enough gems"}, {"NoSC", "never shown"}};
    // Hidden from the start, so a show has to activate the object to pass.
    o->SetActive(false);
    AudioSystem::Of(engine()).SetCodePlayer(SoundScope::Menu, &menu_);
    AudioSystem::Of(engine()).SetCodePlayer(SoundScope::Battle, &battle_);
  }
  ~PopupTest() override {
    // The audio system belongs to the engine and holds pointers to these members, so they are
    // taken out before they are destroyed.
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
  // Gives no close action, so the one from the show before must be gone; otherwise `closed` would
  // become 2.
  popup_->ShowWithMessage("Again", [&] { ++ok; });
  popup_->Close();
  EXPECT_EQ(closed, 1) << "every show clears the close action unless it sets one";
  EXPECT_EQ(ok, 1);
  // Three shows, the first ended by OK and the others by Close, give six codes in this order. They
  // go to the menu player because InGame is still false.
  EXPECT_THAT(menu_.played, testing::ElementsAre("OpenPopup", "OkPopup", "OpenPopup", "ClosePopup", "OpenPopup",
                                                  "ClosePopup"));
  EXPECT_TRUE(battle_.played.empty());

  // Sends the same codes to the battle player instead.
  popup_->InGame = true;
  popup_->ShowWithCode("NoHC", nullptr);
  popup_->OK();
  EXPECT_THAT(battle_.played, testing::ElementsAre("OpenPopup", "OkPopup"));
}

TEST_F(PopupTest, ACodeWithoutAMessageIsLoggedAndShowsNothing) {
  popup_->ShowWithCode("CE", nullptr);
  // An unknown code is caught before anything is shown, so there is no opening sound either.
  EXPECT_FALSE(popup_->object().activeSelf());
  EXPECT_TRUE(log_.Contains("Popup 'Popup' has no message for the code \"CE\""));
  EXPECT_TRUE(menu_.played.empty());
}

}  // namespace

namespace {

using namespace engine;

// Language tables of two languages, keys shown as "<language>:<key>"; the line fixer writes the raw text
// reversed, as a right-to-left layout would order it.
struct Tables : LanguageTables {
  std::string language = "English";
  std::string CurrentLanguage() const override { return language; }
  std::string Localized(std::string_view key) const override { return language + ":" + std::string(key); }
  std::string Raw(std::string_view key) const override { return "raw:" + std::string(key); }
  std::shared_ptr<const Font> LanguageFont() const override { return nullptr; }
  // Reversing makes it visible that the text went through here: "raw:ByeB" turns into "BeyB:war".
  void FixLines(std::string_view raw, Text& into) const override { into.text.assign(raw.rbegin(), raw.rend()); }
};

class CharacterPopup : public uitest::UiTest {
 protected:
  CharacterPopup() {
    auto* o = Widget("GenericPopUp", {0, 0}, {900, 600});
    popup_ = o->AddComponent<GenericPopUp>();
    popup_->Header = Widget("Header", {0, 200}, {800, 100}, o)->AddComponent<Text>();
    popup_->Body = Widget("Body", {0, 0}, {800, 300}, o);
    popup_->bodyText = popup_->Body->AddComponent<Text>();
    popup_->Character = ImageWidget("Character", {-300, 0}, {200, 400}, o);
    popup_->Characters = {{"Sprites/Commander"}, {"Sprites/Engineer"}};
    popup_->OkButton = Widget("OK", {200, -250}, {200, 80}, o);
    popup_->NoButton = Widget("No", {-200, -250}, {200, 80}, o);
    // The popup gets a plain pointer to the fixture's tables, so changing tables_.language takes
    // effect at the next show.
    popup_->Tables = &tables_;
    o->SetActive(false);
  }
  Tables tables_;
  GenericPopUp* popup_;
};

TEST_F(CharacterPopup, ShowsItsCodesTextsWithOneOfItsTwoButtons) {
  int ok = 0, no = 0;
  popup_->Show("Welcome", 1, [&] { ++ok; });
  EXPECT_TRUE(popup_->object().activeSelf());
  // The code is a stem for two keys: "Welcome" plus H for the header and plus B for the body.
  EXPECT_EQ(popup_->Header->text, "English:WelcomeH");
  EXPECT_EQ(popup_->bodyText->text, "English:WelcomeB");
  EXPECT_EQ(popup_->Character->sprite.path, "Sprites/Engineer");
  EXPECT_TRUE(popup_->OkButton->activeSelf());
  EXPECT_FALSE(popup_->NoButton->activeSelf());
  popup_->OKClicked();
  EXPECT_EQ(ok, 1);
  EXPECT_TRUE(popup_->object().activeSelf()) << "the buttons leave hiding to the callbacks";

  // Passing a No callback decides which button appears. The No button then replaces OK, even
  // though an OK callback is given too.
  popup_->Show("Leave", 0, [&] { ++ok; }, [&] { ++no; });
  EXPECT_FALSE(popup_->OkButton->activeSelf());
  EXPECT_TRUE(popup_->NoButton->activeSelf());
  popup_->NoClicked();
  EXPECT_EQ(no, 1);

  // The list holds two characters, so 7 is out of range. The show goes on without a picture and
  // logs the index.
  popup_->Show("Welcome", 7, [&] { ++ok; });
  EXPECT_TRUE(popup_->Character->sprite.empty()) << "no such character: no picture";
  EXPECT_TRUE(log_.Contains("GenericPopUp 'GenericPopUp' has no character 7"));
}

TEST_F(CharacterPopup, ArabicBodiesAreLaidOutFreshEachShow) {
  tables_.language = "Arabic";
  popup_->Show("Welcome", 0, [] {});
  // Arabic uses a separate text for the body, made by the show, while the header still takes its
  // localized text as usual.
  Text* body = popup_->arabicBody();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->fontSize, 40);
  EXPECT_TRUE(body->bestFit);
  EXPECT_EQ(body->alignment, TextAnchor::UpperCenter);
  EXPECT_EQ(body->text, "BemocleW:war") << "the raw text through the line fixer";
  EXPECT_EQ(popup_->Header->text, "Arabic:WelcomeH");

  popup_->OKClicked();
  // Clicking OK removes the Arabic body even though the popup itself stays active, so the next
  // show builds a new one.
  EXPECT_EQ(popup_->arabicBody(), nullptr);
  // A No callback that shows the next popup keeps that popup's body.
  popup_->Show("Leave", 0, [] {}, [&] { popup_->Show("Bye", 0, [] {}); });
  // The callback shows "Bye" from inside this click. The old body has to go before the callback
  // runs, or the click would remove the new one.
  popup_->NoClicked();
  ASSERT_NE(popup_->arabicBody(), nullptr);
  EXPECT_EQ(popup_->arabicBody()->text, "BeyB:war");
}

}  // namespace
