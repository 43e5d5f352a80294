// Pointer and keyboard delivery: buttons, toggles, the text field, the joystick, drag and drop.
#include <gtest/gtest.h>

#include <cmath>

#include "ui_fixture.h"

namespace uitest {
namespace {

// Feeds simulated pointer and keyboard input to interface widgets and checks what reaches them:
// clicks, tints, toggle changes, edited text, stick directions and drag events. The fixtures build
// their widget around the origin and connect its events to counters or logs, which the tests
// compare after the input. Repeated Pointer calls with true are one held press that moves, and a
// call with false releases it. Order matters, because the place of the press decides which widget
// answers the later moves and the release.
constexpr Vec2 kOn{0, 0};       // on the widget under test
constexpr Vec2 kOff{500, 300};  // on nothing

class ButtonTest : public UiTest {
 protected:
  ButtonTest() {
    Image* img = ImageWidget("button", kOn, {200, 100});
    button_ = img->object().AddComponent<Button>();
    button_->onClick.AddListener([this] { ++clicks_; });
  }
  Button* button_;
  int clicks_ = 0;
};

// A click needs the press and the release over the button, and the button interactable at both
// moments. The flag is set before each pointer call, so a row can change it mid-press: "disabled
// while held" presses with true, releases with false and expects 0.
TEST_F(ButtonTest, ClicksOnlyOnPressAndReleaseOverItWhileInteractable) {
  struct Case {
    const char* what;
    Vec2 press, release;
    bool interactableAtPress, interactableAtRelease;
    int clicks;
  };
  const Case cases[] = {
      {"press and release over it", kOn, kOn, true, true, 1},
      {"released elsewhere", kOn, kOff, true, true, 0},
      {"pressed elsewhere", kOff, kOn, true, true, 0},
      {"not interactable", kOn, kOn, false, false, 0},
      {"disabled while held", kOn, kOn, true, false, 0},
      {"enabled while held", kOn, kOn, false, true, 0},
  };
  for (const Case& c : cases) {
    clicks_ = 0;
    button_->interactable = c.interactableAtPress;
    Pointer(true, c.press);
    button_->interactable = c.interactableAtRelease;
    Pointer(false, c.release);
    EXPECT_EQ(clicks_, c.clicks) << c.what;
  }
}

TEST_F(ButtonTest, PressOnALabelClicksTheButtonUnderIt) {
  Text* label = Widget("label", {0, 0}, {100, 40}, &button_->object())->AddComponent<Text>();
  label->text = "OK";
  // Without this check the test would also pass if the ray hit the button directly, and would say
  // nothing about a click climbing from child to parent.
  ASSERT_EQ(ui().Raycast(At(kOn)), &label->object());
  Tap(kOn, kOn);
  EXPECT_EQ(clicks_, 1);
}

TEST_F(ButtonTest, TintShowsTheState) {
  auto* img = button_->object().GetComponent<Image>();
  img->color = Color::Red();
  Pointer(true, kOn);
  EXPECT_EQ(img->tint, button_->colors.pressed);
  Pointer(false, kOn);
  button_->interactable = false;
  Step();
  EXPECT_EQ(img->tint, button_->colors.disabled);
  EXPECT_EQ(img->color, Color::Red()) << "the game's own colour is left alone";
}

// The listener list changes while it is being run. A listener removed by an earlier one must not
// run in that same click, so later stays 0. One added after the listener that destroys the button
// still runs, so later becomes 1.
TEST_F(ButtonTest, AListenerMayDestroyTheButtonOrRemoveAnotherListener) {
  button_->onClick.RemoveAllListeners();
  int later = 0;
  UiEvent<>::Id second = 0;
  button_->onClick.AddListener([&] { button_->onClick.RemoveListener(second); });
  second = button_->onClick.AddListener([&] { ++later; });
  Tap(kOn, kOn);
  EXPECT_EQ(later, 0);

  // On this click the first listener runs again and removes an id that is already gone, which has
  // to be harmless. Once the click has run, button_ dangles and must not be used.
  button_->onClick.AddListener([&] { engine().DestroyImmediate(&button_->object()); });
  button_->onClick.AddListener([&] { ++later; });
  Tap(kOn, kOn);
  EXPECT_EQ(later, 1);  // the running click finishes its listeners
  Tap(kOn, kOn);        // and the destroyed button is gone from the tree
  EXPECT_EQ(ui().Raycast(At(kOn)), nullptr);
}

using ToggleTest = UiTest;

TEST_F(ToggleTest, ClickFlipsAndNotifiesOnlyOnChange) {
  Image* box = ImageWidget("toggle", kOn, {80, 80});
  Image* mark = ImageWidget("mark", {0, 0}, {40, 40}, &box->object());
  auto* toggle = box->object().AddComponent<Toggle>();
  toggle->graphic = mark;
  std::vector<bool> changes;
  toggle->onValueChanged.AddListener([&](bool on) { changes.push_back(on); });

  Tap(kOn, kOn);
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(mark->enabled());
  toggle->SetIsOn(false);  // no change, no event
  // Puts the toggle back on without an event, though the mark must still follow. The last tap then
  // starts from on, so a blocked tap and a working one would give different results.
  toggle->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(mark->enabled());
  toggle->interactable = false;
  Tap(kOn, kOn);
  EXPECT_TRUE(toggle->isOn());
  EXPECT_EQ(changes, std::vector<bool>{false});
}

class TextFieldTest : public UiTest {
 protected:
  TextFieldTest() {
    Image* box = ImageWidget("field", kOn, {400, 60});
    field_ = box->object().AddComponent<TextField>();
    label_ = Widget("text", {0, 0}, {380, 50}, &box->object())->AddComponent<Text>();
    label_->raycastTarget = false;
    hint_ = Widget("hint", {0, 0}, {380, 50}, &box->object())->AddComponent<Text>();
    hint_->raycastTarget = false;
    field_->textComponent = label_;
    field_->placeholder = hint_;
    field_->onSubmit.AddListener([this](const std::string& t) { submitted_.push_back(t); });
    field_->onEndEdit.AddListener([this](const std::string& t) { ended_.push_back(t); });
  }
  void Type(const std::string& s) {
    input().Type(s);
    Step();
  }
  void Key(const std::string& k) {
    input().Press(k);
    Step();
    input().Release(k);
    Step();
  }
  TextField* field_;
  Text* label_;
  Text* hint_;
  // Kept apart because the two events differ: return fills both, a press elsewhere fills ended_
  // alone, and hiding the field fills neither.
  std::vector<std::string> submitted_, ended_;
};

// The hint goes away with the first text, not with the focus. The last letter typed takes two
// bytes in UTF-8, so a backspace that removed a single byte would leave a broken character behind.
TEST_F(TextFieldTest, TypingBackspaceAndSubmit) {
  Type("ignored");
  EXPECT_EQ(field_->text(), "") << "typing goes nowhere before the field has the keyboard";
  Tap(kOn, kOn);
  ASSERT_TRUE(field_->isFocused());
  EXPECT_TRUE(hint_->enabled());
  Type("Ali ");
  Type("é");
  EXPECT_EQ(field_->text(), "Ali é");
  EXPECT_EQ(label_->text, "Ali é");
  EXPECT_FALSE(hint_->enabled());
  Key("backspace");
  EXPECT_EQ(field_->text(), "Ali ") << "backspace removes one whole character";
  Key("return");
  EXPECT_EQ(submitted_, std::vector<std::string>{"Ali "});
  EXPECT_EQ(ended_, std::vector<std::string>{"Ali "});
  EXPECT_FALSE(field_->isFocused());
  Type("x");
  EXPECT_EQ(field_->text(), "Ali ");
}

TEST_F(TextFieldTest, PressElsewhereEndsTheEdit) {
  Tap(kOn, kOn);
  Type("12");
  Tap(kOff, kOff);
  EXPECT_FALSE(field_->isFocused());
  EXPECT_TRUE(submitted_.empty());
  EXPECT_EQ(ended_, std::vector<std::string>{"12"});
}

TEST_F(TextFieldTest, HiddenMidEditDropsTheKeyboardQuietly) {
  Tap(kOn, kOn);
  Type("ab");
  field_->object().SetActive(false);
  EXPECT_FALSE(field_->isFocused());
  EXPECT_EQ(ui().selected(), nullptr);
  EXPECT_TRUE(ended_.empty());
  field_->object().SetActive(true);
  Type("c");
  EXPECT_EQ(field_->text(), "ab");
}

// A limit of 0 means no limit, and rejected characters do not use a limit up. With limit 4,
// "12a3-45" lets 1, 2, 3 and 4 through, skips the letter and the minus on the way, and stops
// before 5.
TEST_F(TextFieldTest, LimitAndFilters) {
  struct Case {
    const char* what;
    ContentType type;
    int limit;
    std::string typed;
    std::string text;
  };
  const Case cases[] = {
      {"limit in characters", ContentType::Standard, 4, "abcdef", "abcd"},
      {"limit counts code points", ContentType::Standard, 3, "ééééé", "ééé"},
      {"controls and broken bytes dropped", ContentType::Standard, 0, "a\nb\x01" "c\xff\t", "abc"},
      {"room number", ContentType::IntegerNumber, 4, "12a3-45", "1234"},
      {"leading minus only", ContentType::IntegerNumber, 0, "-1-2", "-12"},
      {"letters and digits", ContentType::Alphanumeric, 0, "a b_1é", "ab1"},
  };
  for (const Case& c : cases) {
    // The field still holds the text of the row before, and typing would add to it.
    field_->SetText("");
    field_->contentType = c.type;
    field_->characterLimit = c.limit;
    Tap(kOn, kOn);
    Type(c.typed);
    EXPECT_EQ(field_->text(), c.text) << c.what;
    field_->SetText(c.typed);  // set by code: the same rules
    EXPECT_EQ(field_->text(), c.text) << c.what << " (SetText)";
  }
}

class JoystickTest : public UiTest {
 protected:
  JoystickTest() {
    Image* base = ImageWidget("stick", kOn, {200, 200});
    stick_ = base->object().AddComponent<Joystick>();
    handle_ = &RectTransform::Of(*Widget("handle", {0, 0}, {60, 60}, &base->object()));
    stick_->handle = handle_;
  }
  Joystick* stick_;
  RectTransform* handle_;
};

// The direction is the offset from the centre divided by the half-size 100, shortened to length 1
// when it is longer. For (-50, 100) that is (-0.5, 1) with length 1.118, which gives (-0.447,
// 0.894), while (50, 0) stays at 0.5.
TEST_F(JoystickTest, DirectionWhileDraggedIsClampedAndResetOnRelease) {
  struct Case {
    Vec2 pointer;  // from the stick's centre (half-size 100)
    Vec2 direction;
  };
  const float d = std::sqrt(0.5f);
  const Case cases[] = {
      {{0, 0}, {0, 0}},          {{50, 0}, {0.5f, 0}},
      {{0, -100}, {0, -1}},      {{300, 0}, {1, 0}},
      {{300, 300}, {d, d}},      {{-50, 100}, {-1 / std::sqrt(5.0f), 2 / std::sqrt(5.0f)}},
      {{-800, 0}, {-1, 0}},  // far outside the stick: still held, still clamped
  };
  Pointer(true, kOn);
  EXPECT_TRUE(stick_->isHeld());
  for (const Case& c : cases) {
    Pointer(true, c.pointer);
    EXPECT_NEAR(stick_->Horizontal(), c.direction.x, 1e-4f) << c.pointer.x << "," << c.pointer.y;
    EXPECT_NEAR(stick_->Vertical(), c.direction.y, 1e-4f) << c.pointer.x << "," << c.pointer.y;
    EXPECT_NEAR(handle_->anchoredPosition().x, c.direction.x * 100, 1e-2f);
  }
  Pointer(false, {-800, 0});
  EXPECT_EQ(stick_->Direction(), Vec2(0, 0));
  EXPECT_EQ(handle_->anchoredPosition(), Vec2(0, 0));
}

TEST_F(JoystickTest, FollowsFromThePressAndResetsWhenHidden) {
  Pointer(true, {40, 0});  // a press off-centre reads at once, without waiting for a drag
  EXPECT_NEAR(stick_->Horizontal(), 0.4f, 1e-4f);
  // Hiding resets the direction at once, with the pointer still down. Had the press survived, the
  // held pointer at 90 would read 0.9 after the stick is shown again.
  stick_->object().SetActive(false);
  EXPECT_EQ(stick_->Direction(), Vec2(0, 0));
  stick_->object().SetActive(true);
  Pointer(true, {90, 0});
  EXPECT_EQ(stick_->Direction(), Vec2(0, 0)) << "the press was lost with the stick";
  // Ends the lost press, so that the next call is a new press and not a move.
  Pointer(false, {90, 0});

  Pointer(true, kOff);  // a press that starts elsewhere never moves the stick
  Pointer(true, {50, 0});
  EXPECT_EQ(stick_->Direction(), Vec2(0, 0));
}

class DragDropTest : public UiTest {
 protected:
  DragDropTest() {
    Image* card = ImageWidget("card", kOn, {100, 140});
    card->object().AddComponent<DragRecorder>(&log_, "card");
    Image* zone = ImageWidget("zone", {400, 0}, {200, 200});
    zone->object().AddComponent<Recorder>(&log_, "zone");
    card_ = &card->object();
  }
  std::vector<std::string> log_;
  SceneObject* card_;
};

// The move by 5 logs nothing. The jump to 400 changes the hover first, with exit and enter, then
// begins the drag and gives its first drag event; the move to 420 gives the second. The release
// logs up, then the drop on the zone, and last the end on the card.
TEST_F(DragDropTest, BeginDragDropOntoTargetEnd) {
  Pointer(true, kOn);
  Pointer(true, {5, 0});  // under the drag threshold: no drag yet
  Pointer(true, {400, 0});
  Pointer(true, {420, 10});
  Pointer(false, {420, 10});
  EXPECT_EQ(log_, (std::vector<std::string>{"card:enter", "card:down", "card:exit", "zone:enter", "card:begin",
                                            "card:drag", "card:drag", "card:up", "zone:drop card", "card:end"}));
  // The press was at the card's centre, so the centre must end up under the pointer. The distance
  // covered before the drag began is not lost.
  const Vec2 centre = RectTransform::Of(*card_).screenRect().center();
  EXPECT_NEAR(centre.x, At({420, 10}).x, 1e-3f) << "the card followed the pointer";
  EXPECT_NEAR(centre.y, At({420, 10}).y, 1e-3f);
}

TEST_F(DragDropTest, DropOnNothingStillEndsAndATapIsNoDrag) {
  Pointer(true, kOn);
  Pointer(true, {0, 300});
  Pointer(false, {0, 300});
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "card:end"), 1);
  EXPECT_EQ(std::count_if(log_.begin(), log_.end(), [](auto& s) { return s.find("drop") != std::string::npos; }), 0);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "card:click"), 0);

  log_.clear();
  RectTransform::Of(*card_).SetAnchoredPosition(kOn);
  Pointer(true, kOn);
  // This is about 5.7 from the press and still under the drag threshold, so the release counts as
  // a click.
  Pointer(true, {4, 4});
  Pointer(false, {4, 4});
  EXPECT_EQ(log_, (std::vector<std::string>{"card:enter", "card:down", "card:up", "card:click"}));
}

// After the destroy card_ dangles. The pointer is then released over the zone, where a live drag
// would log a drop, so the drag has to be forgotten together with its object.
TEST_F(DragDropTest, DraggedObjectDestroyedMidDrag) {
  Pointer(true, kOn);
  Pointer(true, {200, 0});
  engine().DestroyImmediate(card_);
  Pointer(true, {400, 0});
  Pointer(false, {400, 0});
  EXPECT_EQ(std::count_if(log_.begin(), log_.end(), [](auto& s) { return s.find("drop") != std::string::npos; }), 0);
}

}  // namespace
}  // namespace uitest
