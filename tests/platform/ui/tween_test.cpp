// Interface tweening: each easing at each phase of an element, reverses (planned and forced), the end of
// play (callback, loop, deactivation), the delayed start, long frames, and play in frozen game time.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/tween.h"
#include "ui_fixture.h"

namespace {

using namespace engine;

// Checks interface tweens from the bare easing function up to whole groups of widgets. The fixture
// builds a widget with one moving element, and the tests either set the play time directly or run
// frames of fixed length and read the position back as a fraction of the canvas. A frame first
// applies the value of the current time and then advances it, so the value seen after a frame is
// one step behind the tween's time. Playing, reversing and deactivating change state that outlasts
// a frame, so the order of these calls is part of what is tested.
TEST(TweenFactor, EasesAsEachKindShould) {
  struct Case {
    AnimationType type;
    float p, factor;
  } cases[] = {
      {AnimationType::Linear, 0, 0},       {AnimationType::Linear, 0.5f, 0.5f},   {AnimationType::Linear, 1, 1},
      {AnimationType::Curve, 0.5f, 0.7071f}, {AnimationType::Curve, 1, 1},
      {AnimationType::Swing, 0, 0},        {AnimationType::Swing, 0.72f, 1.254f}, {AnimationType::Swing, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.type) << " at " << c.p);
    EXPECT_NEAR(TweenFactor(c.type, c.p), c.factor, 1e-3f);
  }
  float peak = 0, at = 0;
  for (float p = 0; p <= 1; p += 0.001f)
    if (TweenFactor(AnimationType::Swing, p) > peak) peak = TweenFactor(AnimationType::Swing, p), at = p;
  EXPECT_NEAR(peak, 1.25f, 0.01f) << "swing overshoots by a quarter";
  EXPECT_NEAR(at, 0.72f, 0.03f);
}

class Tween : public uitest::UiTest {
 protected:
  // A widget whose one element moves x from 0 to 1 of the reference canvas, starting after 0.2 s and
  // lasting 1 s.
  UITransform* Make(AnimationType kind, bool reverse = false, float reverseAfter = 0) {
    // Each call replaces widget_, so a test that makes two tweens has to keep the first widget
    // itself.
    widget_ = Widget("Tweened", {0, 0}, {100, 100});
    auto* t = widget_->AddComponent<UITransform>();
    // Keeps the tween idle until the test plays it, so that the test decides when its time begins.
    t->AutoStart = false;
    TransformElement e;
    e.AnimationType = kind;
    e.StartValue = {0, 0, 0, 0};
    e.FinishValue = {1, 0, 0, 0};
    e.StartAfter = 0.2f;
    e.Duration = 1;
    e.Reverse = reverse;
    e.ReverseAfter = reverseAfter;
    t->Elements.push_back(e);
    return t;
  }
  float X() const { return widget_->localPosition().x / kTweenCanvasWidth; }
  // Evaluates the tween at `t` seconds of play: the next frame puts the value of its current time.
  void At(UITransform* tween, float t) {
    tween->time = t;
    engine().Frame(0.01f);
  }
  SceneObject* widget_ = nullptr;
};

// Forward play runs from 0.2 to 1.2 s. A reverse then waits 0.5 s and runs from 1.7 to 2.7 s, so
// 2.2 s is half way back and 2.8 s is past the end. The swing row at 0.92 s is 0.72 of the way,
// where it peaks.
TEST_F(Tween, EachKindAtEachPhase) {
  struct Case {
    const char* what;
    AnimationType kind;
    bool reverse;
    float t, x;
    bool applied;
  } cases[] = {
      {"waiting for its start", AnimationType::Linear, false, 0.1f, 0, false},
      {"linear half way", AnimationType::Linear, false, 0.7f, 0.5f, true},
      {"curve half way is ahead", AnimationType::Curve, false, 0.7f, 0.7071f, true},
      {"swing overshoots", AnimationType::Swing, false, 0.92f, 1.254f, true},
      {"done", AnimationType::Linear, false, 1.5f, 1, true},
      {"reverse: holds the finish while waiting", AnimationType::Linear, true, 1.5f, 1, true},
      {"reverse: linear half way back", AnimationType::Linear, true, 2.2f, 0.5f, true},
      {"reverse: curve eases back", AnimationType::Curve, true, 2.2f, 1 - 0.7071f, true},
      {"reverse: swing comes back linearly", AnimationType::Swing, true, 2.2f, 0.5f, true},
      {"reverse: back at the start", AnimationType::Linear, true, 2.8f, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UITransform* t = Make(c.kind, c.reverse, 0.5f);
    t->Play();
    // Set after Play and before the frame, so a position still at -999 proves that neither the
    // start value nor any other was written while the tween waits.
    widget_->SetLocalPosition({-999, 0, 0});  // so that "not applied" shows
    At(t, c.t);
    EXPECT_NEAR(X(), c.applied ? c.x : -999 / kTweenCanvasWidth, 1e-3f);
    EXPECT_EQ(t->Active(), c.applied);
    engine().Destroy(widget_);
    Step();
  }
}

TEST_F(Tween, PlaysToItsEndAndCallsBackOnce) {
  UITransform* t = Make(AnimationType::Curve, /*reverse=*/true, /*reverseAfter=*/0);
  int done = 0;
  t->DisableAfterFinish = true;
  t->Play([&] { ++done; });
  // The delay of 0.2, one second forward, no wait and one second back.
  EXPECT_FLOAT_EQ(t->MaxTime, 2.2f) << "both halves of a reverse count";
  float highest = 0;
  // The loop ends when the tween deactivates its widget; the bound of 300 frames keeps a tween
  // that never finishes from hanging the test.
  for (int i = 0; i < 300 && widget_->activeSelf(); ++i) {
    engine().Frame(0.1f);
    highest = std::max(highest, X());
  }
  EXPECT_EQ(done, 1);
  EXPECT_NEAR(highest, 1, 1e-3f) << "went forward to the finish...";
  EXPECT_FLOAT_EQ(X(), 0) << "...and straight back";
  EXPECT_FALSE(widget_->activeSelf()) << "DisableAfterFinish";
  EXPECT_FALSE(t->Started);
}

TEST_F(Tween, LoopsWithoutFinishing) {
  UITransform* t = Make(AnimationType::Linear);
  t->Loop = true;
  int done = 0;
  t->Play([&] { ++done; });
  for (int i = 0; i < 40; ++i) engine().Frame(0.1f);  // past three lengths of 1.2 s
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(t->Started);
  // Time starts over once it passes the end, so it can be ahead of MaxTime by one frame of 0.1 at
  // most.
  EXPECT_LT(t->time, t->MaxTime + 0.11f);
}

TEST_F(Tween, LongFramesHoldItStillAndFrozenGameTimeDoesNot) {
  UITransform* t = Make(AnimationType::Linear);
  t->Play();
  for (int i = 0; i < 7; ++i) engine().Frame(0.1f);  // evaluated at 0.6 s: x = 0.4
  const float before = X();
  EXPECT_NEAR(before, 0.4f, 1e-3f);
  engine().Frame(0.15f);
  engine().Frame(5.0f);  // a frozen phone, not a tween that leaps past its end
  EXPECT_NEAR(X(), 0.5f, 1e-3f) << "only the value of the held time, one step on";
  EXPECT_NEAR(t->time, 0.7f, 1e-4f);
  EXPECT_TRUE(t->Started);

  engine().time().timeScale = 0;  // the leave-battle question: game time stops, the interface moves on
  for (int i = 0; i < 3; ++i) engine().Frame(0.1f);  // evaluated at 0.7, 0.8 and 0.9 s
  EXPECT_NEAR(X(), 0.7f, 1e-3f);
}

TEST_F(Tween, AnArmedStartWaitsItsUnscaledDelayAfterActivation) {
  UITransform* t = Make(AnimationType::Linear);
  t->StartOnEnable = true;
  t->StartAnimationAfter = 0.5f;
  widget_->SetActive(false);
  widget_->SetLocalPosition({500, 0, 0});
  widget_->SetActive(true);
  EXPECT_FLOAT_EQ(X(), 0) << "reset to its start values on activation";
  engine().time().timeScale = 0;
  // Had this frame counted, the delay of 0.5 would be over after two of the next four frames.
  // Instead those four reach 0.4, and the fifth both starts the tween and advances it.
  engine().Frame(0.3f);  // too long a frame to count
  for (int i = 0; i < 4; ++i) engine().Frame(0.1f);
  EXPECT_FALSE(t->Started);
  engine().Frame(0.1f);
  EXPECT_TRUE(t->Started);
  EXPECT_NEAR(t->time, 0.1f, 1e-4f) << "starts from its beginning, one frame on";
}

TEST_F(Tween, AForcedReversePlaysBackFromTheFinishValueThenForgetsItself) {
  UITransform* t = Make(AnimationType::Linear);
  auto* child = Widget("Child", {0, 0}, {10, 10}, widget_)->AddComponent<UITransform>();
  child->AutoStart = false;
  child->Elements.push_back({.Type = TransformType::Scale, .StartValue = {1, 1, 1, 0}, .FinishValue = {2, 2, 2, 0}});
  t->Play();
  child->Play();
  for (int i = 0; i < 20; ++i) engine().Frame(0.1f);
  ASSERT_FALSE(t->Started);
  // The way back can only be seen to start from the finish value if play really got there.
  ASSERT_FLOAT_EQ(X(), 1);

  int reversed = 0;
  t->Reverse([&] { ++reversed; }, /*reversechildren=*/true);
  EXPECT_TRUE(child->forcedReverse);
  std::vector<float> path;
  for (int i = 0; i < 20; ++i) {
    engine().Frame(0.1f);
    path.push_back(X());
  }
  EXPECT_EQ(reversed, 1);
  // It finished at most a frame past its end, so the way back starts at most a tenth of the way from 1.
  EXPECT_GE(path.front(), 0.89f) << "from the finish value";
  // Sorted when read from the back means that x never rises on the way, so the tween does not play
  // forward again first.
  EXPECT_TRUE(std::is_sorted(path.rbegin(), path.rend())) << "only back";
  EXPECT_FLOAT_EQ(X(), 0);
  EXPECT_FLOAT_EQ(child->object().localScale().x, 1) << "the child went back too";
  EXPECT_FALSE(t->Elements[0].Reverse) << "a forced reverse is undone at its end";

  // Played again, it goes forward only, and calls back no more.
  t->Play();
  for (int i = 0; i < 20; ++i) engine().Frame(0.1f);
  EXPECT_FLOAT_EQ(X(), 1);
  EXPECT_EQ(reversed, 1);
}

// Deactivation clears the forced reverse at once, without a frame. Otherwise the element would
// keep its Reverse flag and the next play would run forward and back.
TEST_F(Tween, DeactivationUndoesAForcedReverse) {
  UITransform* t = Make(AnimationType::Linear);
  int reversed = 0;
  t->Play();
  for (int i = 0; i < 7; ++i) engine().Frame(0.1f);
  t->Reverse([&] { ++reversed; }, false);
  widget_->SetActive(false);
  EXPECT_FALSE(t->forcedReverse);
  EXPECT_FALSE(t->Elements[0].Reverse);
  EXPECT_FALSE(t->Finished);
}

TEST_F(Tween, SavesTheWidgetsValueAsFractionsOfTheCanvas) {
  UITransform* t = Make(AnimationType::Linear);
  widget_->SetLocalPosition({960, 270, 0});
  t->SaveValue(1);
  // The canvas is 1920 by 1080, so 960 is half its width and 270 a quarter of its height.
  EXPECT_FLOAT_EQ(t->Elements[0].FinishValue.x, 0.5f);
  EXPECT_FLOAT_EQ(t->Elements[0].FinishValue.y, 0.25f);
  t->ResetValues();
  EXPECT_FLOAT_EQ(X(), 0);
  t->SetFinalValues();
  EXPECT_FLOAT_EQ(widget_->localPosition().y, 270);
}

TEST_F(Tween, ColourAndFillElementsDriveTheGraphicAndFadeOutLowersIt) {
  SceneObject* o = Widget("Bar", {0, 0}, {100, 10});
  auto* image = o->AddComponent<Image>();
  auto* t = o->AddComponent<UITransform>();
  t->AutoStart = false;
  t->Elements.push_back({.Type = TransformType::Color, .StartValue = {1, 0, 0, 1}, .FinishValue = {0, 0, 1, 1}});
  t->Elements.push_back({.Type = TransformType::Fill, .StartValue = {0, 0, 0, 0}, .FinishValue = {1, 0, 0, 0}});
  t->Play();
  At(t, 0.25f);
  EXPECT_FLOAT_EQ(image->color.r, 0.75f);
  EXPECT_FLOAT_EQ(image->color.b, 0.25f);
  EXPECT_FLOAT_EQ(image->fillAmount, 0.25f);
  t->FadeOut();
  // Play has to stop for the fade to work: the colour element has alpha 1 at both ends and would
  // put it back on the next frame.
  EXPECT_FALSE(t->Started);
  for (int i = 0; i < 3; ++i) engine().Frame(0.1f);
  // Alpha falls by 0.2 in a frame of 0.1 s, so three frames take it from 1 to 0.4. Five more would
  // pass zero, where it has to stop.
  EXPECT_NEAR(image->color.a, 0.4f, 1e-4f);
  for (int i = 0; i < 5; ++i) engine().Frame(0.1f);
  EXPECT_FLOAT_EQ(image->color.a, 0);
  EXPECT_FALSE(t->fadeout);
}

// Both tweens have AutoStart off, so it is the group that plays them. It also has to activate b,
// which starts out hidden.
TEST_F(Tween, AParentPlaysItsGroupOnStart) {
  UITransform* a = Make(AnimationType::Linear);
  SceneObject* first = widget_;
  UITransform* b = Make(AnimationType::Linear);
  b->object().SetActive(false);
  auto* group = engine().CreateObject("Group")->AddComponent<UIParent>();
  group->Elements = {a, b};
  Step();
  EXPECT_TRUE(a->Started);
  EXPECT_TRUE(b->Started);
  EXPECT_TRUE(b->object().activeSelf());
  EXPECT_TRUE(first->activeSelf());
}

}  // namespace
