// The small widget scripts whose behaviour is more than a formula: counting numbers, typed and filled
// texts, moves between screen points, mesh fades, bar widths, the canvas's match, unscaled spinning.
#include <gmock/gmock.h>

#include "platform/audio/audio.h"
#include "platform/render/renderer.h"
#include "platform/ui/tween.h"
#include "platform/ui/widget_scripts.h"
#include "ui_fixture.h"

namespace {

using namespace engine;

// Drives the small UI scripts on a headless engine and reads back the text, colour, scale,
// position or width they leave. A typical test builds a widget on the fixture's canvas, starts its
// script through a call or a field, lets a known amount of time pass and compares the result,
// often once midway and once past the end. Midway checks allow a margin, because time advances in
// whole frames. WrapAngle is plain arithmetic and is tested without an engine.
class Scripts : public uitest::UiTest {
 protected:
  Text* TextWidget(const std::string& text) {
    auto* t = Widget("Label", {0, 0}, {400, 100})->AddComponent<Text>();
    t->text = text;
    return t;
  }
};

TEST_F(Scripts, ANumberCountsToItsNewValueOverASecond) {
  Text* label = TextWidget("");
  label->color = Color(0.5f, 0.5f, 0.5f, 1);
  auto* n = label->object().AddComponent<ChangeNumber>();
  // Shows 100 at once, with no counting, and gives Change the value it counts up from.
  n->setNumber(100);
  EXPECT_EQ(label->text, "100");
  n->Change(200);
  EXPECT_EQ(label->color, n->increaseColor);
  StepSeconds(0.5f);
  // Half a second into a one-second count from 100 to 200 should read about 150; the margin of 10
  // either way absorbs frame steps.
  const int halfway = std::stoi(label->text);
  EXPECT_GT(halfway, 140);
  EXPECT_LT(halfway, 160);
  EXPECT_GT(label->object().localScale().x, 1.15f) << "pulses at its middle";
  StepSeconds(0.6f);
  EXPECT_EQ(label->text, "200");
  EXPECT_EQ(label->color, Color(0.5f, 0.5f, 0.5f, 1)) << "back to its own colour";
  EXPECT_FLOAT_EQ(label->object().localScale().x, 1);
  EXPECT_EQ(n->number, 200);

  // 50 is below the 200 now shown, so the same call must pick the decrease colour and count down.
  n->Change(50);
  EXPECT_EQ(label->color, n->decreaseColor);
  StepSeconds(1.1f);
  EXPECT_EQ(label->text, "50");
}

TEST_F(Scripts, TextsAppearACharacterAtATime) {
  // Four characters, one of them two bytes long: the filler never cuts a character in half.
  Text* filled = TextWidget("Gé!!");
  auto* filler = filled->object().AddComponent<TextFiller>();
  filler->Period = 0.4f;  // a character every 0.1 s
  Step();                 // the frame it starts in; it takes its text at the frame's end
  EXPECT_EQ(filled->text, "");
  StepSeconds(0.25f);
  // Two steps of 0.1 s fit into 0.25 s, so two characters show. They take three bytes, so a count
  // of bytes would split the second one.
  EXPECT_EQ(filled->text, "Gé");
  StepSeconds(0.3f);
  EXPECT_EQ(filled->text, "Gé!!");

  Text* typed = TextWidget("Fire!");
  auto* source = typed->object().AddComponent<AudioSource>();
  source->clip = AudioClip::Silent("typing", 10);
  auto* typer = typed->object().AddComponent<TypeText>();
  Step();
  EXPECT_TRUE(source->isPlaying()) << "the typing sound plays while it types";
  // Either count of characters passes, so the test does not hang on which frame a character falls
  // due.
  StepSeconds(0.11f);
  EXPECT_THAT(typed->text, testing::AnyOf("Fi", "Fir"));
  typer->Set();
  EXPECT_EQ(typed->text, "Fire!");
  EXPECT_FALSE(source->isPlaying());
  // The extra time shows that Set ended the typing for good; a routine still running would shorten
  // the text again.
  StepSeconds(0.5f);
  EXPECT_EQ(typed->text, "Fire!") << "stays whole";
}

TEST_F(Scripts, AnItemMovesBetweenItsScreenPointsAndHidesAfterMovingOut) {
  SceneObject* o = Widget("Banner", {0, 0}, {100, 100});
  auto* move = o->AddComponent<MoveItem>();
  // Both positions are fractions of the screen: 0.5 of 1920 x 1080 gives the 960, 540 checked
  // below.
  move->StartPosition = {0, 0.5f};
  move->EndPosition = {0.5f, 0.5f};
  move->Duration = 2;  // half a second each way
  move->Disable = true;
  Step();
  EXPECT_EQ(move->endPixels(), Vec2(960, 540));
  int arrived = 0;
  // Switched off first, to show that MoveIn activates the object itself.
  o->SetActive(false);
  move->MoveIn([&] { ++arrived; });
  EXPECT_TRUE(o->activeSelf());
  StepSeconds(0.25f);
  // Going from x 0 to 960 in half a second is 1920 pixels a second, so 480 after 0.25 s; 20 pixels
  // is about a hundredth of a second of travel.
  EXPECT_NEAR(o->position().x, 480, 20);
  StepSeconds(0.3f);
  EXPECT_EQ(arrived, 1);
  EXPECT_FLOAT_EQ(o->position().x, 960);
  move->MoveOut([&] { ++arrived; });
  StepSeconds(0.55f);
  EXPECT_EQ(arrived, 2);
  EXPECT_FALSE(o->activeSelf());
}

TEST_F(Scripts, AMeshFadesInAndOutByTwoPerSecond) {
  SceneObject* o = engine().CreateObject("Shield");
  auto* r = o->AddComponent<MeshRenderer>();
  auto* fade = o->AddComponent<ObjectTransform>();
  o->SetActive(false);
  fade->Show();
  EXPECT_TRUE(o->activeSelf());
  EXPECT_FLOAT_EQ(r->material().color.a, 0);
  StepSeconds(0.25f);
  EXPECT_NEAR(r->material().color.a, 0.5f, 0.04f);
  StepSeconds(0.3f);
  EXPECT_FLOAT_EQ(r->material().color.a, 1);
  fade->Hide();
  // At two per second, 0.4 s takes alpha from 1 to about 0.2, so the object must still be active.
  // It goes inactive only after the further 0.15 s brings alpha to 0.
  StepSeconds(0.4f);
  EXPECT_TRUE(o->activeSelf());
  StepSeconds(0.15f);
  EXPECT_FALSE(o->activeSelf());
}

TEST_F(Scripts, ABarIsAsWideAsItsFill) {
  Image* bar = ImageWidget("Bar", {0, 0}, {300, 20});
  auto* fill = bar->object().AddComponent<BarFill>();
  // The script records its full width of 300 here, before the fill changes; later widths are
  // fractions of it, and a fill of 1.5 is held at 300.
  Step();
  EXPECT_FLOAT_EQ(fill->startWidth, 300);
  struct Case {
    float fill, width;
  } cases[] = {{0.5f, 150}, {0, 0}, {1, 300}, {1.5f, 300}};
  for (const auto& c : cases) {
    bar->fillAmount = c.fill;
    Step();
    EXPECT_FLOAT_EQ(RectTransform::Of(bar->object()).size().x, c.width) << c.fill;
    EXPECT_FLOAT_EQ(RectTransform::Of(bar->object()).size().y, 20);
  }
}

TEST_F(Scripts, TheCanvasMatchesHeightOnlyOnScreensWiderThanSixteenByNine) {
  struct Case {
    int w, h;
    float match;
  } cases[] = {{1920, 1080, 0}, {2340, 1080, 1}, {1600, 1200, 0}, {2436, 1125, 1}};
  // 2340 / 1080 is about 2.17, above 16:9 (1.78), so it matches height; 1600 / 1200 is 1.33 and
  // matches width. Exactly 16:9 counts as not wider.
  for (const auto& c : cases) {
    engine().SetScreenSize(c.w, c.h);
    SceneObject* o = MakeCanvas("Fixed", 0);
    o->AddComponent<CanvasFixer>();
    Step();
    EXPECT_EQ(o->GetComponent<CanvasScaler>()->matchWidthOrHeight, c.match) << c.w << "x" << c.h;
    engine().Destroy(o);
    Step();
  }
}

TEST_F(Scripts, ALoadingWheelSpinsInFrozenGameTime) {
  SceneObject* o = Widget("Wheel", {0, 0}, {50, 50});
  o->AddComponent<RotateLoading>()->speed = 2;
  engine().time().timeScale = 0;
  for (int i = 0; i < 10; ++i) engine().Frame(0.025f);  // a quarter of a second: -90 degrees
  // WrapAngle makes the check independent of whether the engine reports the turn as 270 or -90.
  EXPECT_NEAR(HelperFunctions::WrapAngle(o->localEulerAngles().z), -90, 0.1f);
}

TEST(HelperFunctions, WrapAngleFoldsOnceIntoAHalfTurnEitherWay) {
  struct Case {
    float in, out;
  } cases[] = {{0, 0}, {180, 180}, {181, -179}, {-181, 179}, {350, -10}, {-180, -180}, {540, 180}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(engine::HelperFunctions::WrapAngle(c.in), c.out) << c.in;
}

// No frame passes between SetActive and the checks, so the flag must change within the call
// itself.
TEST_F(Scripts, AWidgetIsATouchTargetOnlyWhileActive) {
  Image* button = ImageWidget("Button", {0, 0}, {100, 100});
  button->object().AddComponent<IgnoreUiRaycastWhenInactive>();
  button->object().SetActive(false);
  EXPECT_FALSE(button->raycastTarget);
  button->object().SetActive(true);
  EXPECT_TRUE(button->raycastTarget);
}

}  // namespace
