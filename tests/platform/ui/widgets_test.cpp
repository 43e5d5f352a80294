// Canvas scaling, rectangle transforms and hit-testing order.
#include <gtest/gtest.h>

#include <cmath>

#include "ui_fixture.h"

namespace uitest {
namespace {

// Checks how screen size, canvas scale, anchors and parent transforms become screen rectangles,
// and which graphics lie under a point. The tests read scaleFactor, screenRect, DrawList and
// RaycastAll straight after changing a property, with no frame step between, so these must answer
// from the current state. Rectangles are in screen pixels with the origin at the lower left and y
// upward, and are compared to a hundredth of a pixel. Hits come back in the reverse of draw order,
// so what is drawn last is hit first.
void ExpectRect(const UiRect& got, const UiRect& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-2f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-2f) << what;
  EXPECT_NEAR(got.width, want.width, 1e-2f) << what;
  EXPECT_NEAR(got.height, want.height, 1e-2f) << what;
}

// Keeps the order of the list, because the tests compare draw and hit order as well as membership.
std::vector<std::string> Names(const std::vector<Graphic*>& gs) {
  std::vector<std::string> out;
  for (auto* g : gs) out.push_back(g->object().name);
  return out;
}

using CanvasScalerTest = UiTest;

TEST_F(CanvasScalerTest, ScaleFactorAndCanvasSizeByScreenAndMatch) {
  struct Case {
    int w, h;
    ScaleMode mode;
    float match;  // or the constant factor
    // Screen pixels per canvas unit.
    float scale;
  };
  // At 2400 x 1080 the width ratio to the reference is 2400 / 1920 = 1.25 and the height ratio is
  // 1. Match 0 takes the first, match 1 the second, and 0.5 averages their logarithms, giving
  // sqrt(1.25), about 1.118, not 1.125.
  const Case cases[] = {
      {1920, 1080, ScaleMode::ScaleWithScreenSize, 0, 1},
      {3840, 2160, ScaleMode::ScaleWithScreenSize, 0.5f, 2},
      {1280, 720, ScaleMode::ScaleWithScreenSize, 1, 2.0f / 3},
      {2400, 1080, ScaleMode::ScaleWithScreenSize, 0, 1.25f},        // wide phone, match width
      {2400, 1080, ScaleMode::ScaleWithScreenSize, 1, 1},            // match height
      {2400, 1080, ScaleMode::ScaleWithScreenSize, 0.5f, std::sqrt(1.25f)},  // blended in log space
      {2400, 1080, ScaleMode::ScaleWithScreenSize, 7, 1},            // match clamped to 1
      {1000, 1000, ScaleMode::ConstantPixelSize, 1.5f, 1.5f},
  };
  auto* scaler = canvas_->GetComponent<CanvasScaler>();
  auto* canvas = canvas_->GetComponent<Canvas>();
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " match " + std::to_string(c.match);
    engine().SetScreenSize(c.w, c.h);
    scaler->uiScaleMode = c.mode;
    scaler->matchWidthOrHeight = c.match;
    // The one column goes into both fields, and the mode decides which counts: the row with 7
    // still gives 1, and the constant row gives 1.5.
    scaler->scaleFactor = c.match;
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f) << what;
    // The canvas size is in canvas units: 2400 x 1080 at scale 1.25 is 1920 x 864.
    EXPECT_NEAR(canvas->size().x, c.w / c.scale, 1e-2f) << what;
    EXPECT_NEAR(canvas->size().y, c.h / c.scale, 1e-2f) << what;
    // The canvas covers the screen exactly, whatever its scale.
    ExpectRect(RectTransform::Of(*canvas_).screenRect(), {0, 0, float(c.w), float(c.h)}, what);
  }
  // The last row left the constant mode on, which would answer 1.5 without ever using the
  // reference.
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {0, 0};
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1) << "a zero reference must not divide by zero";
}

using RectTransformTest = UiTest;

TEST_F(RectTransformTest, AnchorsPivotAndSizeGiveTheScreenRectangle) {
  struct Case {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
    UiRect screen;  // on 1920 x 1080, and doubled on 3840 x 2160
  };
  // In the top-right case the pivot lands at 1920 - 10, 1080 - 20 = 1910, 1060; being the widget's
  // own top-right corner, it leaves the lower left at 1810, 1010. With stretched anchors sizeDelta
  // is added to the anchored span, so -40 gives 1880 x 1040 with 20 pixels on each side.
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {860, 490, 200, 100}},
      {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {1810, 1010, 100, 50}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {20, 20, 1880, 1040}},
      {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 60}, {0, 30, 1920, 60}},
  };
  for (const Case& c : cases) {
    SceneObject* o = engine().CreateObject(c.what, canvas_);
    RectTransform& rt = RectTransform::Of(*o);
    rt.SetAnchors(c.anchorMin, c.anchorMax);
    rt.SetPivot(c.pivot);
    rt.SetSizeDelta(c.sizeDelta);
    rt.SetAnchoredPosition(c.anchored);
    ExpectRect(rt.screenRect(), c.screen, c.what);

    engine().SetScreenSize(3840, 2160);  // scale 2: the same layout, twice the pixels
    ExpectRect(rt.screenRect(), {c.screen.x * 2, c.screen.y * 2, c.screen.width * 2, c.screen.height * 2}, c.what);
    EXPECT_EQ(rt.anchoredPosition(), c.anchored) << c.what;
    // The next case gives its rectangle for 1920 x 1080 again.
    engine().SetScreenSize(1920, 1080);
  }
}

TEST_F(RectTransformTest, CornerWidgetFollowsItsCornerWhenTheCanvasWidens) {
  // Matching height keeps the scale at 1 when only the width grows, so the widget stays 100 x 50
  // and its left edge is 2400 - 10 - 100 = 2290. Matching width would scale it by 1.25.
  canvas_->GetComponent<CanvasScaler>()->matchWidthOrHeight = 1;
  SceneObject* o = engine().CreateObject("corner", canvas_);
  RectTransform& rt = RectTransform::Of(*o);
  rt.SetAnchors({1, 1}, {1, 1});
  rt.SetPivot({1, 1});
  rt.SetSizeDelta({100, 50});
  rt.SetAnchoredPosition({-10, -20});
  engine().SetScreenSize(2400, 1080);
  ExpectRect(rt.screenRect(), {2290, 1010, 100, 50}, "after widening");
}

TEST_F(RectTransformTest, ParentScaleAndOwnRotationCarryThrough) {
  SceneObject* parent = Widget("parent", {100, 0}, {400, 400});
  parent->SetLocalScale({2, 2, 1});
  SceneObject* child = Widget("child", {50, 0}, {100, 100}, parent);
  // Parent pivot at x 1060; the child's centre 50 units right of it at scale 2.
  ExpectRect(RectTransform::Of(*child).screenRect(), {1060, 440, 200, 200}, "scaled parent");

  SceneObject* bar = Widget("bar", {0, 0}, {200, 100});
  bar->SetLocalEulerAngles({0, 0, 90});
  // screenRect is the upright box around the turned widget: 200 x 100 becomes 100 x 200 about the
  // centre 960, 540, so its corner is at 910, 440.
  ExpectRect(RectTransform::Of(*bar).screenRect(), {910, 440, 100, 200}, "quarter turn");
}

TEST_F(RectTransformTest, MovingTheObjectMovesTheAnchoredPosition) {
  SceneObject* o = Widget("w", {0, 0}, {100, 100});
  RectTransform& rt = RectTransform::Of(*o);
  // Changing the anchors keeps the anchored position and moves the widget: its centre goes from
  // the middle of the canvas to the corner, leaving three quarters of it off screen.
  rt.SetAnchors({0, 0}, {0, 0});  // lower-left corner of the canvas
  EXPECT_EQ(rt.anchoredPosition(), Vec2(0, 0));
  ExpectRect(rt.screenRect(), {-50, -50, 100, 100}, "on its anchor");

  o->SetLocalPosition({-900, -500, 0});  // relative to the canvas centre
  // The anchor lies 960, 540 to the lower left of the canvas centre, so -900, -500 from the centre
  // is 60, 40 from the anchor.
  EXPECT_EQ(rt.anchoredPosition(), Vec2(60, 40));

  o->SetPosition({300, 200, 0});  // a screen point
  // Equal to the screen point only because the anchor is the screen's origin and the canvas scale
  // is 1.
  EXPECT_EQ(rt.anchoredPosition(), Vec2(300, 200));
  ExpectRect(rt.screenRect(), {250, 150, 100, 100}, "moved to a screen point");

  // Re-parenting keeps the place on screen.
  SceneObject* panel = Widget("panel", {200, 100}, {400, 400});
  o->SetParent(panel, true);
  ExpectRect(rt.screenRect(), {250, 150, 100, 100}, "re-parented");
}

using HitTest = UiTest;

TEST_F(HitTest, TopMostFirstAndOnlyActiveRaycastTargets) {
  // panel holds a and b, overlapping; a holds c. Draw order: panel, a, c, b.
  Image* panel = ImageWidget("panel", {0, 0}, {600, 600});
  Image* a = ImageWidget("a", {-50, 0}, {200, 200}, &panel->object());
  ImageWidget("c", {50, 0}, {50, 50}, &a->object());  // over the point, like b
  Image* b = ImageWidget("b", {50, 0}, {200, 200}, &panel->object());
  // All four cover the screen's centre: a reaches 50 pixels right of it, b 50 pixels left, and c's
  // offset of 50 cancels its parent's -50.
  const Vec2 p = At({0, 0});
  EXPECT_EQ(Names(ui().DrawList()), (std::vector<std::string>{"panel", "a", "c", "b"}));
  EXPECT_EQ(Names(ui().RaycastAll(p)), (std::vector<std::string>{"b", "c", "a", "panel"}));

  // Graphics are taken out by different switches in turn: the object, the raycast flag, then the
  // component. Each must be enough alone.
  b->object().SetActive(false);
  EXPECT_EQ(Names(ui().RaycastAll(p)), (std::vector<std::string>{"c", "a", "panel"}));
  a->object().FindChild("c")->GetComponent<Image>()->raycastTarget = false;
  EXPECT_EQ(Names(ui().RaycastAll(p)), (std::vector<std::string>{"a", "panel"}));
  a->SetEnabled(false);
  EXPECT_EQ(Names(ui().RaycastAll(p)), (std::vector<std::string>{"panel"}));
  panel->object().SetActive(false);
  EXPECT_EQ(ui().Raycast(p), nullptr);
}

TEST_F(HitTest, CanvasSortOrderDecidesBetweenCanvases) {
  ImageWidget("low", {0, 0}, {100, 100});
  SceneObject* top = MakeCanvas("Popup", 5);
  ImageWidget("high", {0, 0}, {100, 100}, top);
  SceneObject* under = MakeCanvas("Background", -1);
  ImageWidget("back", {0, 0}, {100, 100}, under);
  // The canvases were made in the order 0, 5, -1, so neither creation order nor its reverse would
  // give this list.
  EXPECT_EQ(Names(ui().RaycastAll(At({0, 0}))), (std::vector<std::string>{"high", "low", "back"}));

  // Disabling the canvas component alone hides its graphics from hits, though their objects stay
  // active.
  top->GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_EQ(Names(ui().RaycastAll(At({0, 0}))), (std::vector<std::string>{"low", "back"}));
}

TEST_F(HitTest, NestedCanvasDrawsInPlaceUnlessItOverridesSorting) {
  SceneObject* popup = Widget("popup", {0, 0}, {300, 300});
  Canvas* nested = popup->AddComponent<Canvas>();
  ImageWidget("inner", {0, 0}, {100, 100}, popup);
  ImageWidget("later", {0, 0}, {100, 100});
  EXPECT_EQ(Names(ui().DrawList()), (std::vector<std::string>{"inner", "later"}));
  // Until this is set, the nested canvas draws at its place in the hierarchy, before its later
  // sibling; with it, order 1 puts it above the outer canvas's 0.
  nested->overrideSorting = true;
  nested->sortOrder = 1;
  EXPECT_EQ(Names(ui().DrawList()), (std::vector<std::string>{"later", "inner"}));
}

TEST_F(HitTest, RotatedAndCollapsedWidgets) {
  Image* bar = ImageWidget("bar", {0, 0}, {400, 40});
  bar->object().SetLocalEulerAngles({0, 0, 45});
  // The point is about 141 pixels along the bar, inside its half length of 200. The next one is
  // 141 across it, far beyond the half height of 20, yet inside the bounding box, which reaches
  // about 156 each way.
  EXPECT_TRUE(bar->Raycast(At({100, 100})));   // on the diagonal
  EXPECT_FALSE(bar->Raycast(At({100, -100})));  // inside its bounding box, off the bar

  // A zero scale cannot be inverted to bring the point into the widget's space, so even its centre
  // must miss.
  bar->object().SetLocalScale({0, 0, 0});  // a tween that starts from nothing
  EXPECT_FALSE(bar->Raycast(At({0, 0})));
  Image* flat = ImageWidget("flat", {0, 0}, {0, 100});
  EXPECT_FALSE(flat->Raycast(At({0, 0})));
}

TEST_F(HitTest, TextLinesFollowTheWidgetRectangle) {
  Text* t = Widget("label", {0, 0}, {400, 200})->AddComponent<Text>();
  t->text = "one two three four five six";
  t->fontSize = 40;
  // Taken before the resize, since lines() is laid out for the rectangle of the moment.
  const auto wide = t->lines().size();
  RectTransform::Of(t->object()).SetSizeDelta({150, 400});
  EXPECT_GT(t->lines().size(), wide) << "a narrower widget wraps into more lines";
  t->bestFit = true;
  t->minSize = 8;
  t->maxSize = 80;
  // The chosen size is not pinned; it only has to be the one the layout used, and the text must
  // fit 150 x 400 with it.
  EXPECT_EQ(t->fontSizeUsed(), t->layout().fontSize);
  EXPECT_TRUE(t->layout().fits);
}

}  // namespace
}  // namespace uitest
