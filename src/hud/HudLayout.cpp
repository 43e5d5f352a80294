/*
 * Builds the battle interface in code, as a tree of widgets under one canvas, and leaves pointers
 * to the parts in the UIManager that the rest of the battle works through. BuildHud makes the
 * canvas and the manager first, then runs the Build helpers, which share a few small makers for
 * pictures, bars, labels and buttons. Siblings are created back to front, so the order of the
 * calls decides what covers what. FinishHud is a second pass for the power-up buttons and the
 * tutorial's links to them; it needs BuildHud done and EquippedButtons filled. Button callbacks
 * hold plain pointers to the manager or a popup, which must outlive the buttons.
 */
#include "hud/HudLayout.h"

#include <string>

#include "hud/HealthUI.h"
#include "hud/HoldButton.h"
#include "hud/InGamePopup.h"
#include "hud/InGameTutorial.h"
#include "hud/MessageScript.h"
#include "hud/ProgressBarScript.h"
#include "hud/TankInfoScript.h"
#include "hud/TutorialManager.h"
#include "hud/UIManager.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/fade_screen.h"
#include "platform/ui/joystick.h"
#include "platform/ui/popup.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/tween.h"
#include "platform/ui/widget_scripts.h"
#include "powerups/PowerupButton.h"
#include "tanks/TargetScript.h"

namespace ironrace {

namespace {

using engine::Color;
using engine::SceneObject;
using engine::TextAnchor;
using engine::Vec2;

// Anchors of a widget on its parent, as fractions of it.
struct Anchor {
  // When min and max are equal the widget hangs from one point and its size is its real width and
  // height. When they differ it stretches with the parent, and its size is the amount added to the
  // parent's.
  Vec2 min, max;
};
constexpr Anchor kCenter{{0.5f, 0.5f}, {0.5f, 0.5f}};
constexpr Anchor kTop{{0.5f, 1}, {0.5f, 1}};
constexpr Anchor kBottom{{0.5f, 0}, {0.5f, 0}};
constexpr Anchor kTopLeft{{0, 1}, {0, 1}};
constexpr Anchor kTopRight{{1, 1}, {1, 1}};
constexpr Anchor kBottomLeft{{0, 0}, {0, 0}};
constexpr Anchor kBottomRight{{1, 0}, {1, 0}};
constexpr Anchor kStretch{{0, 0}, {1, 1}};

const Color kInk{1, 1, 1, 1};
const Color kDarkInk{0.11f, 0.14f, 0.19f, 1};  // text on the light panels
const Color kGoldText{1, 0.84f, 0.3f, 1};
const Color kPlayerBlue{0.3f, 0.65f, 1, 1};
const Color kEnemyRed{1, 0.35f, 0.3f, 1};
const Color kHealthGreen{0.35f, 0.9f, 0.35f, 1};
const Color kEnergyCyan{0.3f, 0.85f, 1, 1};
// Laid behind the versus and waiting screens; at 0.72 alpha the battle still shows through
// faintly.
const Color kShade{0.02f, 0.04f, 0.08f, 0.72f};

// A widget: its rectangle placed `pos` from its anchor point, pivot at its middle unless said.
SceneObject* Widget(engine::Engine& e, const std::string& name, SceneObject* parent, Anchor a, Vec2 pos, Vec2 size,
                    bool active = true, Vec2 pivot = {0.5f, 0.5f}) {
  SceneObject* o = e.CreateObject(name, parent);
  auto& rt = engine::RectTransform::Of(*o);
  rt.SetAnchors(a.min, a.max);
  rt.SetPivot(pivot);
  // With kStretch a size of {-24, -16} makes the widget 24 units narrower and 16 lower than its
  // parent, so 12 and 8 units in from the edges when it is centred.
  rt.SetSizeDelta(size);
  rt.SetAnchoredPosition(pos);
  // A hidden widget is still built in full: callers go on adding components and children to it
  // after this returns.
  if (!active) o->SetActive(false);
  return o;
}

// Zero size on stretched anchors means exactly the parent's rectangle, whatever the screen's
// shape.
SceneObject* FullScreen(engine::Engine& e, const std::string& name, SceneObject* parent, bool active = true) {
  return Widget(e, name, parent, kStretch, {0, 0}, {0, 0}, active);
}

// A null sprite leaves a plain tinted rectangle, which is how the shades are made. Hits are off
// unless asked for, so that decoration lying over a control does not swallow its taps.
engine::Image* Picture(SceneObject* o, const char* sprite, Color color = kInk, bool hits = false) {
  auto* img = o->AddComponent<engine::Image>();
  if (sprite) img->sprite = {sprite};
  img->color = color;
  img->raycastTarget = hits;
  img->preserveAspect = true;
  return img;
}

// The aspect that Picture keeps is switched off again, because a sliced frame has to take the
// widget's own proportions, such as a long, thin bar.
engine::Image* Sliced(SceneObject* o, const char* sprite, Color color = kInk, bool hits = false) {
  auto* img = Picture(o, sprite, color, hits);
  img->type = engine::ImageType::Sliced;
  img->preserveAspect = false;
  return img;
}

// Whoever receives the image drives the bar by writing its fillAmount, as HealthUI does; the
// widget's rectangle stays the same. Keeping the aspect would shrink the picture inside the frame.
engine::Image* FillBar(SceneObject* o, const char* sprite, Color color) {
  auto* img = Picture(o, sprite, color);
  img->type = engine::ImageType::Filled;
  img->fillMethod = engine::FillMethod::Horizontal;
  img->preserveAspect = false;
  return img;
}

engine::Text* Label(engine::Engine& e, const std::string& name, SceneObject* parent, Anchor a, Vec2 pos, Vec2 size,
                    const std::string& text, int fontSize, TextAnchor align = TextAnchor::MiddleCenter,
                    Color color = kInk) {
  auto* t = Widget(e, name, parent, a, pos, size)->AddComponent<engine::Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->alignment = align;
  t->color = color;
  t->raycastTarget = false;
  t->bestFit = true;
  // Best fit may shrink a text to half its nominal size but not below 10: 60 can go down to 30,
  // and 20 down to 10. Keep fontSize at 10 or more, or this minimum would exceed the maximum.
  t->minSize = std::max(10, fontSize / 2);
  t->maxSize = fontSize;
  return t;
}

// A tappable button: a picture and, optionally, a caption on it.
engine::Button* TapButton(engine::Engine& e, const std::string& name, SceneObject* parent, Anchor a, Vec2 pos,
                          Vec2 size, const char* sprite, Color color, const std::string& caption,
                          std::function<void()> onClick) {
  SceneObject* o = Widget(e, name, parent, a, pos, size);
  // Without a caption the sprite is an icon and keeps its aspect, as on the pause button; with one
  // it is a plate stretched to the button's size. Either way it takes hits, which the button needs
  // to be tapped.
  if (caption.empty())
    Picture(o, sprite, color, true);
  else
    Sliced(o, sprite, color, true);
  auto* b = o->AddComponent<engine::Button>();
  b->onClick.AddListener(std::move(onClick));
  // The caption takes no hits itself, so a tap on the letters lands on the picture beneath. It is
  // inset by 12 units at the sides and 8 at top and bottom.
  if (!caption.empty()) Label(e, "Caption", o, kStretch, {0, 0}, {-24, -16}, caption, 40);
  return b;
}

// A round control held by a finger: a tinted disc with an icon.
HoldButton* HeldControl(engine::Engine& e, const std::string& name, SceneObject* parent, Vec2 pos, float size,
                        const char* icon, Color disc, std::function<void()> down, std::function<void()> up) {
  // The position is measured from the lower right corner to the middle of the disc, so x is
  // negative and must exceed half the size to stay on screen.
  SceneObject* o = Widget(e, name, parent, kBottomRight, pos, {size, size});
  Picture(o, sprites::kButtonRound, disc, true);
  // The icon is 70% of the disc: on a control of size 250 it is 250 - 75 = 175 units across. It
  // takes no hits, so the whole disc acts as one control.
  Picture(Widget(e, "Icon", o, kStretch, {0, 0}, {-size * 0.3f, -size * 0.3f}), icon);
  auto* b = o->AddComponent<HoldButton>();
  // The two calls come in pairs. HoldButton ignores a second press while held, and calls up also
  // when the control is disabled under the finger, so down may start something that only up stops.
  b->onDown = std::move(down);
  b->onUp = std::move(up);
  return b;
}

// Each side gets a lane holding an icon, and everything that belongs to a tank (health, markers,
// fire) is a child of its icon, so moving the icon carries them all.
void BuildRaceBar(engine::Engine& e, UIManager& ui, float width) {
  SceneObject* frame = Widget(e, "RaceBar", ui.HUD, kTop, {0, -74}, {width + 140, 124});
  Sliced(frame, sprites::kRaceTrack, Color{1, 1, 1, 0.95f});
  // The shift of -10 leaves 60 units of frame to the left of the bar and 80 to the right. An icon
  // at the right end needs that room, as its health bar reaches 24 + 6 + 44 = 74 units past the
  // icon's middle.
  SceneObject* barObj = Widget(e, "ProgressBar", frame, kCenter, {-10, 0}, {width, 8});
  auto* bar = barObj->AddComponent<ProgressBarScript>();
  bar->width = width;
  // Index 0 is the player and 1 the opponent, here and in the bar's FillImages, Tanks and
  // ProgressTank; the build order below does not change that.
  const char* icons[2] = {sprites::kTankPlayer, sprites::kTankEnemy};
  const Color fills[2] = {kPlayerBlue, kEnemyRed};
  // The opponent first, so the player's icon is drawn over it where they meet.
  for (std::size_t i : {std::size_t{1}, std::size_t{0}}) {
    // The player's icon rides in the upper lane, the opponent's in the lower, each with its health beside.
    // The bar moves the icon along its lane (x only); the lane holds its height.
    SceneObject* lane = Widget(e, i == 0 ? "PlayerLane" : "EnemyLane", barObj, kCenter, {0, i == 0 ? 28.0f : -28.0f},
                               {width, 48});
    // The lane is as wide as the bar and x counts from its middle, so -width / 2 is the start of
    // the race. For a width of 800 that is -400.
    SceneObject* icon = Widget(e, i == 0 ? "PlayerIcon" : "EnemyIcon", lane, kCenter, {-width / 2, 0}, {48, 48});
    auto* widget = icon->AddComponent<ProgressTank>();
    widget->TankImage = Picture(Widget(e, "Tank", icon, kStretch, {0, 0}, {0, 0}), icons[i]);
    widget->TankSprite = {icons[i]};
    // Room for the destroyed icon's path, so that the first hit that shows it allocates nothing.
    widget->TankImage->sprite.path.reserve(widget->DamagedSprite.path.size());
    // The pivot at the left edge makes the bar grow away from the icon if its width is changed,
    // keeping the gap of 6.
    SceneObject* health = Widget(e, "Health", icon, {{1, 0.5f}, {1, 0.5f}}, {6, 0}, {44, 10}, true, {0, 0.5f});
    Sliced(health, sprites::kBarFrame, Color{0, 0, 0, 0.6f});
    bar->FillImages[i] = FillBar(Widget(e, "Fill", health, kStretch, {0, 0}, {-4, -4}), sprites::kBarFill, fills[i]);
    const float out = i == 0 ? 4.0f : -4.0f;  // markers trail the icon in its own lane
    // The three markers are 30 units wide and stand 30 apart, at -34, -64 and -94, so they can
    // show together without overlapping. All start hidden.
    widget->ZapEffect = Widget(e, "Zap", icon, kCenter, {-34, out}, {30, 30}, false);
    Picture(widget->ZapEffect, sprites::kZap);
    widget->SlowDown = Widget(e, "SlowDown", icon, kCenter, {-64, out}, {30, 30}, false);
    Picture(widget->SlowDown, sprites::kSlowDown);
    widget->Block = Widget(e, "Block", icon, kCenter, {-94, out}, {30, 30}, false);
    Picture(widget->Block, sprites::kBlock);
    widget->FireEffect = Widget(e, "Fire", icon, kCenter, {0, 0}, {60, 60}, false);
    Picture(widget->FireEffect, sprites::kFire, Color{1, 1, 1, 0.9f});
    bar->Tanks[i] = icon;
    bar->ProgressTank[i] = widget;
  }
  ui.ProgressBar = bar;
}

// Every control here is a child of ui.HUD, so hiding the HUD hides them at once and also releases
// a held one through HoldButton's OnDisable.
void BuildControls(engine::Engine& e, UIManager& ui) {
  // The stick: lower left, under the left thumb.
  SceneObject* stickObj = Widget(e, "Joystick", ui.HUD, kBottomLeft, {250, 250}, {320, 320});
  // The base takes the hits and the knob does not, so a touch that starts on the knob still
  // reaches the Joystick, which sits on the base.
  Picture(stickObj, sprites::kJoystickBase, Color{1, 1, 1, 0.85f}, true);
  auto* stick = stickObj->AddComponent<engine::Joystick>();
  SceneObject* knob = Widget(e, "Knob", stickObj, kCenter, {0, 0}, {140, 140});
  Picture(knob, sprites::kJoystickKnob);
  stick->handle = engine::Ref<engine::RectTransform>(&engine::RectTransform::Of(*knob));
  stick->handleRange = 0.6f;
  ui.JoystickWidget = stick;

  // Fire controls: lower right, under the right thumb; the main gun largest and nearest the corner.
  UIManager* u = &ui;
  // FinishHud finds this button and the next by their names under ui.HUD, so a renamed one would
  // leave the tutorial with a null pointer.
  HeldControl(e, "AttackBtn", ui.HUD, {-200, 200}, 250, sprites::kAttack, Color{0.9f, 0.3f, 0.25f, 0.95f},
              [u] { u->AttackPressed(); }, [u] { u->AttackUnPressed(); });
  // At the reference width of 1920 its left edge is at 1920 - 450 - 90 = 1380. The power-up row
  // ends at 960 - 40 + 450 = 1370, so there are only 10 units to spare.
  HeldControl(e, "ChargedBtn", ui.HUD, {-450, 130}, 180, sprites::kChargedShot, Color{1, 0.6f, 0.15f, 0.95f},
              [u] { u->SuperAttackPressed(); }, [u] { u->SuperAttackUnPressed(); });
  // The manager keeps the scene object, not the HoldButton, hence the step through object().
  ui.fasterButton = &HeldControl(e, "FasterBtn", ui.HUD, {-170, 450}, 160, sprites::kFaster,
                                 Color{0.25f, 0.7f, 1, 0.95f}, [u] { u->FasterButtonPressed(); },
                                 [u] { u->FasterButtonUnPressed(); })
                         ->object();

  // The power-up buttons' row along the bottom, between the stick and the fire controls.
  ui.PowerUpsHolder = Widget(e, "PowerUpsHolder", ui.HUD, kBottom, {-40, 105}, {900, 170});
}

void BuildTankInfo(engine::Engine& e, UIManager& ui, PlayerTank* player) {
  // The panel rides under the tank on screen, so the eye finds energy and health where it already looks.
  SceneObject* panel = Widget(e, "TankInfo", ui.HUD, kBottomLeft, {0, 0}, {300, 86});
  // The panel takes no hits, so it does not steal a touch as it moves about the screen with the
  // tank.
  Sliced(panel, sprites::kPanelDark, Color{1, 1, 1, 0.8f});
  auto* info = panel->AddComponent<TankInfoScript>();
  info->playerTank = player;
  info->Offset = {0, -120, 0};
  Picture(Widget(e, "HealthIcon", panel, {{0, 0.5f}, {0, 0.5f}}, {30, 18}, {30, 30}), sprites::kHealth);
  // The pivot at the left edge puts the bar's start at 52, clear of the icon, which ends at 30 +
  // 15 = 45. The energy bar below uses the same columns.
  SceneObject* hb = Widget(e, "HealthBar", panel, {{0, 0.5f}, {0, 0.5f}}, {52, 18}, {180, 22}, true, {0, 0.5f});
  Sliced(hb, sprites::kBarFrame, Color{0, 0, 0, 0.7f});
  info->healthBar = FillBar(Widget(e, "Fill", hb, kStretch, {0, 0}, {-6, -6}), sprites::kBarFill, kHealthGreen);
  Picture(Widget(e, "EnergyIcon", panel, {{0, 0.5f}, {0, 0.5f}}, {30, -18}, {30, 30}), sprites::kEnergy);
  SceneObject* eb = Widget(e, "EnergyBar", panel, {{0, 0.5f}, {0, 0.5f}}, {52, -18}, {180, 22}, true, {0, 0.5f});
  Sliced(eb, sprites::kBarFrame, Color{0, 0, 0, 0.7f});
  info->energyBar = FillBar(Widget(e, "Fill", eb, kStretch, {0, 0}, {-6, -6}), sprites::kBarFill, kEnergyCyan);
  // The bars end at 52 + 180 = 232 and this text starts at 300 - 36 - 30 = 234, so longer bars
  // would run into it. The number is handed to the UIManager, while the bars go to the
  // TankInfoScript.
  ui.EnergyText.widget = Label(e, "EnergyText", panel, {{1, 0.5f}, {1, 0.5f}}, {-36, -18}, {60, 40}, "0", 30,
                               TextAnchor::MiddleCenter, kEnergyCyan);
  ui.TankInfo = info;
}

// A pop-in on each activation: the widget swells from `from` of its size to all of it, overshooting a little.
engine::UITransform* PopIn(SceneObject* o, float from, float seconds) {
  auto* t = o->AddComponent<engine::UITransform>();
  // The animation is tied to enabling and not to a single start, so hiding and showing the widget
  // plays it again.
  t->AutoStart = false;
  t->StartOnEnable = true;
  engine::TransformElement grow;
  grow.Type = engine::TransformType::Scale;
  grow.AnimationType = engine::AnimationType::Swing;
  // Only x and y grow; z is 1 at both ends, as a flat widget has no depth to scale.
  grow.StartValue = {from, from, 1, 0};
  grow.FinishValue = {1, 1, 1, 0};
  grow.Duration = seconds;
  t->Elements.push_back(grow);
  return t;
}

void BuildBanner(engine::Engine& e, UIManager& ui, SceneObject* canvas) {
  // Under the race bar at the right: the road runs through the middle of the screen.
  SceneObject* root = Widget(e, "Messages", canvas, kTopRight, {-330, -190}, {580, 120});
  // The script sits on the root, which stays active, and the visible banner is a child that starts
  // hidden. Hiding the banner therefore does not disable the script that has to show it again.
  auto* msg = root->AddComponent<MessageScript>();
  msg->Message = Widget(e, "Banner", root, kStretch, {0, 0}, {0, 0}, false);
  Sliced(msg->Message, sprites::kPanelDark, Color{1, 1, 1, 0.9f});
  // The shift and the narrower width leave the left side to the pictures: the text starts at 65 +
  // 55 = 120, and the wider picture ends at 62 + 48 = 110. In height it spans 41 to 111, above the
  // fill frame, which ends at 35.
  msg->MessageText.widget = Label(e, "MessageText", msg->Message, kStretch, {55, 16}, {-130, -50},
                                  "", 34, TextAnchor::MiddleLeft);
  SceneObject* fillFrame = Widget(e, "FillFrame", msg->Message, kBottom, {55, 26}, {420, 18});
  Sliced(fillFrame, sprites::kBarFrame, Color{0, 0, 0, 0.7f});
  msg->FillImage = FillBar(Widget(e, "Fill", fillFrame, kStretch, {0, 0}, {-4, -4}), sprites::kBarFill, kEnemyRed);
  // This picture and the destroyed one share the same place, so only one of them should be shown
  // at a time.
  msg->ZapEffect = Widget(e, "ZapPicture", msg->Message, {{0, 0.5f}, {0, 0.5f}}, {62, 0}, {90, 90}, false);
  Picture(msg->ZapEffect, sprites::kZap);
  msg->TankDestoyed = Widget(e, "DestroyedPicture", msg->Message, {{0, 0.5f}, {0, 0.5f}}, {62, 0}, {96, 96}, false);
  Picture(msg->TankDestoyed, sprites::kTankDestroyed);
  PopIn(msg->Message, 0.3f, 0.35f);
  PopIn(msg->TankDestoyed, 0.1f, 0.3f);
  msg->FillPanel = fillFrame;
  // The frame starts active inside the banner, so it pops in along with it, and its scale is
  // multiplied by the banner's while both grow. It can also be shown alone later, with its own
  // pop.
  PopIn(fillFrame, 0.1f, 0.3f);
  ui.Messages = msg;
}

// A dark panel in the middle of the screen with a title line.
SceneObject* CenterPanel(engine::Engine& e, const std::string& name, SceneObject* parent, Vec2 size,
                         const std::string& title, HudText* titleText = nullptr) {
  // Built hidden: each caller gets a panel that stays out of sight until something activates it.
  SceneObject* p = Widget(e, name, parent, kCenter, {0, 0}, size, false);
  Sliced(p, sprites::kPanel, kInk, true);  // catches taps, so nothing behind it reacts
  auto* t = Label(e, "Title", p, kTop, {0, -70}, {size.x - 80, 90}, title, 60, TextAnchor::MiddleCenter, kDarkInk);
  // Passed only where the title changes at run time, as on the result screen, which starts with an
  // empty one. The other panels keep the fixed title given here.
  if (titleText) titleText->widget = t;
  return p;
}

void BuildVersus(engine::Engine& e, UIManager& ui, SceneObject* canvas) {
  ui.VSScreen = FullScreen(e, "VSScreen", canvas, false);
  // The shade takes hits, so the HUD behind cannot be tapped while this screen is up.
  Picture(ui.VSScreen, nullptr, kShade, true);
  // One card for either side. The text fields come in by reference, so the labels are bound
  // straight to the manager's fields and stay empty until those are written.
  auto side = [&](const char* name, float x, const char* tank, Color color, HudText& who, HudText& points) {
    SceneObject* s = Widget(e, name, ui.VSScreen, kCenter, {x, 0}, {620, 460});
    Sliced(s, sprites::kPanelDark, color);
    Picture(Widget(e, "Tank", s, kTop, {0, -120}, {180, 180}), tank);
    who.widget = Label(e, "Name", s, kCenter, {0, -40}, {560, 80}, "", 52);
    Picture(Widget(e, "Trophy", s, kBottom, {-60, 80}, {72, 72}), sprites::kTrophy);
    points.widget = Label(e, "Points", s, kBottom, {60, 80}, {160, 72}, "", 56, TextAnchor::MiddleLeft, kGoldText);
  };
  // The cards are 620 wide with middles at -450 and 450, so their inner edges lie at -140 and 140.
  // The 240 units of the VS label between them reach 120 each way and fit.
  side("Player", -450, sprites::kTankPlayer, kPlayerBlue, ui.PlayerName, ui.PlayerPoints);
  side("Enemy", 450, sprites::kTankEnemy, kEnemyRed, ui.EnemyName, ui.EnemyPoints);
  Label(e, "VS", ui.VSScreen, kCenter, {0, 0}, {240, 200}, "VS", 150, TextAnchor::MiddleCenter, kGoldText);

  // This screen has no shade, and its label takes no hits, so the battle stays visible and the
  // controls work under the word.
  ui.CountdownScreen = FullScreen(e, "CountdownScreen", canvas, false);
  Label(e, "Go", ui.CountdownScreen, kCenter, {0, 80}, {800, 260}, "GO!", 220, TextAnchor::MiddleCenter, kGoldText);
}

void BuildEndScreens(engine::Engine& e, UIManager& ui, SceneObject* canvas) {
  UIManager* u = &ui;
  ui.ResultScreen = CenterPanel(e, "ResultScreen", canvas, {960, 680}, "", &ui.ResultTitle);
  Picture(Widget(e, "Gold", ui.ResultScreen, kCenter, {-300, 40}, {120, 120}), sprites::kGold);
  ui.ResultRewards.widget = Label(e, "Rewards", ui.ResultScreen, kCenter, {60, 30}, {560, 260}, "", 44,
                                  TextAnchor::MiddleLeft, kDarkInk);
  // The three buttons are 260 wide and 300 apart, which leaves gaps of 40. Their objects are
  // gathered in ResultButtons so that they can be handled as a group.
  ui.ResultButtons.push_back(&TapButton(e, "MenuButton", ui.ResultScreen, kBottom, {-300, 90}, {260, 110},
                                       sprites::kButtonRect, Color{0.3f, 0.6f, 1, 1}, "Menu", [u] { u->GoToMenu(); })
                                 ->object());
  ui.ResultButtons.push_back(&TapButton(e, "DoubleButton", ui.ResultScreen, kBottom, {0, 90}, {260, 110},
                                       sprites::kButtonRect, Color{1, 0.75f, 0.2f, 1}, "x2 Gold",
                                       [u] { u->WatchVideo(); })
                                 ->object());
  ui.RematchBtn = &TapButton(e, "RematchButton", ui.ResultScreen, kBottom, {300, 90}, {260, 110},
                             sprites::kButtonRect, Color{0.4f, 0.85f, 0.4f, 1}, "Rematch", [u] { u->Rematch(); })
                       ->object();
  // The same object is now reached in two ways, alone through RematchBtn and with the others
  // through this list, so a change made through one shows in the other.
  ui.ResultButtons.push_back(ui.RematchBtn);

  // Created after the result screen, so the question is drawn over it and its panel takes the
  // taps.
  ui.RematchDialogue = CenterPanel(e, "RematchDialogue", canvas, {820, 460}, "Rematch?");
  Label(e, "Line", ui.RematchDialogue, kCenter, {0, 10}, {700, 120}, "Your opponent wants a rematch", 40,
        TextAnchor::MiddleCenter, kDarkInk);
  TapButton(e, "Accept", ui.RematchDialogue, kBottom, {-170, 90}, {280, 110}, sprites::kButtonRect,
            Color{0.4f, 0.85f, 0.4f, 1}, "Accept", [u] { u->AcceptRematch(); });
  TapButton(e, "Decline", ui.RematchDialogue, kBottom, {170, 90}, {280, 110}, sprites::kButtonRect,
            Color{0.9f, 0.35f, 0.3f, 1}, "Decline", [u] { u->DeclineRematch(); });

  ui.WaitingScreen = FullScreen(e, "WaitingScreen", canvas, false);
  Picture(ui.WaitingScreen, nullptr, kShade, true);
  Label(e, "Line", ui.WaitingScreen, kCenter, {0, 0}, {1200, 120}, "Waiting for your opponent...", 56);

  auto* popupObj = CenterPanel(e, "DoubledGold", canvas, {760, 520}, "Gold doubled!");
  // The popup component sits on the panel itself, so the pointer captured by the OK button lives
  // as long as the button's own parent.
  auto* popup = popupObj->AddComponent<InGamePopup>();
  Picture(Widget(e, "Gold", popupObj, kCenter, {-220, 20}, {110, 110}), sprites::kGold);
  popup->Reward.widget = Label(e, "Reward", popupObj, kCenter, {-60, 20}, {160, 90}, "", 52, TextAnchor::MiddleCenter, kDarkInk);
  Label(e, "Arrow", popupObj, kCenter, {60, 20}, {80, 90}, ">", 52, TextAnchor::MiddleCenter, kDarkInk);
  popup->Double.widget = Label(e, "Double", popupObj, kCenter, {190, 20}, {180, 90}, "", 60,
                               TextAnchor::MiddleCenter, Color{0.85f, 0.55f, 0.05f, 1});
  TapButton(e, "OK", popupObj, kBottom, {0, 85}, {260, 110}, sprites::kButtonRect, Color{0.3f, 0.6f, 1, 1}, "OK",
            [popup] { popup->OKPressed(); });
  ui.DoubledGold = popup;

  // The leave-battle question.
  SceneObject* question = CenterPanel(e, "GoToMainMenu", canvas, {900, 480}, "Leave the battle?");
  // Title and buttons are fixed here, but the message is empty until it is set through the popup.
  // The two buttons call different methods, OK to leave and Close to stay.
  auto* popup2 = question->AddComponent<engine::Popup>();
  popup2->InGame = true;
  popup2->Message = Label(e, "Message", question, kCenter, {0, 20}, {780, 140}, "", 40, TextAnchor::MiddleCenter, kDarkInk);
  TapButton(e, "OK", question, kBottom, {-170, 90}, {280, 110}, sprites::kButtonRect, Color{0.9f, 0.35f, 0.3f, 1},
            "Leave", [popup2] { popup2->OK(); });
  TapButton(e, "Close", question, kBottom, {170, 90}, {280, 110}, sprites::kButtonRect, Color{0.4f, 0.85f, 0.4f, 1},
            "Stay", [popup2] { popup2->Close(); });
  ui.GoToMainMenu = popup2;
}

// One page of a tutorial panel: a dark card at the bottom middle with its line, above the controls.
SceneObject* Page(engine::Engine& e, InGameTutorial& panel, const std::string& text, bool shown) {
  // The number is the count before this page is added, so the names run Page0, Page1 and so on, in
  // step with the index in Pages. The push below has to come after this line.
  const std::string name = "Page" + std::to_string(panel.Pages.size());
  SceneObject* p = Widget(e, name, &panel.object(), kCenter, {0, 0}, {1100, 260}, shown);
  Sliced(p, sprites::kPanelDark, Color{1, 1, 1, 0.95f});
  // BuildTutorial looks this label up by the name "Text" to give it the typing effect.
  Label(e, "Text", p, kStretch, {0, 18}, {-80, -70}, text, 44);
  Label(e, "Tap", p, kBottom, {0, 30}, {600, 40}, "Tap to continue", 28, TextAnchor::MiddleCenter, kGoldText);
  panel.Pages.push_back(p);
  return p;
}

InGameTutorial* Panel(engine::Engine& e, const std::string& name, SceneObject* parent, Vec2 pos,
                      const std::vector<std::string>& pages) {
  // The panel starts hidden with its first page already on, so activating the panel alone is
  // enough to show page 0. The pages lie on top of each other and have the panel's size.
  SceneObject* o = Widget(e, name, parent, kCenter, pos, {1100, 260}, false);
  auto* panel = o->AddComponent<InGameTutorial>();
  for (std::size_t i = 0; i < pages.size(); ++i) Page(e, *panel, pages[i], i == 0);
  return panel;
}

void BuildTutorial(engine::Engine& e, UIManager& ui, SceneObject* canvas, const HudOptions& o) {
  // The whole tutorial hangs under one hidden root, so in an ordinary battle none of it shows or
  // takes taps, whatever the state of its children.
  SceneObject* root = FullScreen(e, "TutorialManager", canvas, false);
  auto* t = root->AddComponent<TutorialManager>();
  t->timer = o.tutorialTimer;
  t->EquipedPowerUp = o.tutorialCards;
  // The first child of the root, so the tutorial's panels are drawn over it. While shown it dims
  // the battle and catches the taps that miss them.
  t->Block = FullScreen(e, "Block", root, false);
  Picture(t->Block, nullptr, Color{0, 0, 0, 0.55f}, true);
  t->Path = Widget(e, "Path", root, kTop, {0, -190}, {900, 60}, false);
  Sliced(t->Path, sprites::kPanelDark, Color{1, 1, 1, 0.85f});
  Label(e, "Line", t->Path, kStretch, {0, 0}, {-40, -8}, "Race along the road to the finish line!", 40,
        TextAnchor::MiddleCenter, kGoldText);
  // The second text must stay second: the typing effect is attached to Pages[1] below, which also
  // means this list needs at least two entries.
  t->WelcomeMsg = Panel(e, "WelcomeMsg", root, {0, 140},
                        {"Welcome, commander! Your tank drives by itself. Win the race to the finish line.",
                         "This is the finish line. Get there before the enemy tank!"});
  // The root above is still inactive, so nothing appears yet; the welcome panel will be there the
  // moment the root is activated.
  t->WelcomeMsg->object().SetActive(true);
  // The finish page types its line while the camera flies there.
  t->WelcomeMsg->Pages[1]->FindChild("Text")->AddComponent<engine::TypeText>();
  t->AttackTuts = Panel(e, "AttackTuts", root, {0, 140},
                        {"Enemies guard the road. Aim your machine gun with the stick.",
                         "Hold the attack button to fire the machine gun.",
                         "Hold the charged-shot button, then let go to fire a heavy shell.",
                         "Now destroy the enemy the arrow shows!"});
  // The two bullet pictures are children of the panel but not in its Pages, so they are shown and
  // hidden separately. With middles 90 above the panel's top edge and a height of 120, they clear
  // it by 30 units.
  t->MachineBullet = Widget(e, "MachineBullet", &t->AttackTuts->object(), kTop, {0, 90}, {120, 120}, false);
  Picture(t->MachineBullet, sprites::kAttack);
  t->ChargedBullet = Widget(e, "ChargedBullet", &t->AttackTuts->object(), kTop, {0, 90}, {120, 120}, false);
  Picture(t->ChargedBullet, sprites::kChargedShot);
  t->PowerUpTuts = Panel(e, "PowerUpTuts", root, {0, 140},
                         {"Your energy is full. Press the glowing power-up to call an air strike!"});
  t->AttackPowerUpTuts = Panel(e, "AttackPowerUpTuts", root, {0, 140},
                               {"Power-ups can hit the enemy tank too. Press it now!"});
  t->FinalTuts = Panel(e, "FinalTuts", root, {0, 60},
                       {"Well done! You are ready for real battles. Tap to go to the main menu."});
  // Anchored at the lower left corner like the tank panel, so its anchored position counts from
  // that corner and has no negative values on screen.
  t->AttackArrow = Widget(e, "AttackArrow", root, kBottomLeft, {0, 0}, {110, 110}, false);
  Picture(t->AttackArrow, sprites::kTarget, Color{1, 0.3f, 0.2f, 1});
  t->Fade = nullptr;
  ui.TutorialManager = t;
}

}  // namespace

// The returned manager is a component of the canvas object, so it goes when the canvas does. Where
// a widget is created in this function decides what it covers, so put a new one between the layers
// it belongs to.
UIManager* BuildHud(engine::Engine& e, const HudOptions& o) {
  SceneObject* canvas = e.CreateObject("Canvas");
  canvas->AddComponent<engine::Canvas>();
  auto* scaler = canvas->AddComponent<engine::CanvasScaler>();
  scaler->uiScaleMode = engine::ScaleMode::ScaleWithScreenSize;
  // Positions and sizes in these functions are units of a 1920 by 1080 screen, scaled to the real
  // one. A match of 0.5 gives width and height equal weight, so the anchors have to absorb what is
  // left when the shape differs.
  scaler->referenceResolution = {1920, 1080};
  scaler->matchWidthOrHeight = 0.5f;
  auto* ui = canvas->AddComponent<UIManager>();
  // Inactive until the driver opens the battle; it woke already, so others reach its Instance.
  ui->SetEnabled(false);
  ui->PlayerTank = o.player;

  // Back to front: floating bars over the world, the HUD, the banner, the screens, the tutorial.
  ui->HealthParent = FullScreen(e, "HealthParent", canvas);
  ui->TargetParent = FullScreen(e, "TargetParent", canvas);
  // The race bar, controls and tank panel go under this hidden object and appear together. What is
  // added to the canvas directly, such as the pause button and the banner, has to be shown on its
  // own.
  ui->HUD = FullScreen(e, "HUD", canvas, false);
  BuildRaceBar(e, *ui, o.progressBarWidth);
  BuildControls(e, *ui);
  BuildTankInfo(e, *ui, o.player);
  UIManager* u = ui;
  ui->MenuBtn = &TapButton(e, "MenuBtn", canvas, kTopLeft, {80, -80}, {110, 110}, sprites::kPause, kInk, "",
                           [u] { u->MenuClicked(); })
                     ->object();
  ui->MenuBtn->SetActive(false);
  ui->Debug.widget = Label(e, "Debug", canvas, kBottom, {0, 14}, {1200, 28}, "", 20, TextAnchor::MiddleCenter,
                           Color{1, 1, 1, 0.6f});
  ui->startingTimer.widget = Label(e, "StartingTimer", canvas, kTop, {0, -170}, {800, 80}, "", 56);
  ui->TargetPoint = Widget(e, "TargetPoint", canvas, kTop, {0, -180}, {900, 70}, false);
  Sliced(ui->TargetPoint, sprites::kPanelDark, Color{1, 1, 1, 0.85f});
  Label(e, "Line", ui->TargetPoint, kStretch, {0, 0}, {-40, -10}, "Touch the road to aim", 40);
  BuildBanner(e, *ui, canvas);
  BuildVersus(e, *ui, canvas);
  BuildEndScreens(e, *ui, canvas);
  // It starts both inactive and with zero alpha, so showing it takes two steps. It takes no hits,
  // so the controls keep working under a red flash.
  ui->RedEffect = Picture(FullScreen(e, "RedEffect", canvas, false), nullptr, Color{1, 0, 0, 0});
  BuildTutorial(e, *ui, canvas, o);
  // The cover of scene changes, over everything: the battle opens covered and the HUD fades it out.
  SceneObject* fade = FullScreen(e, "FadeScreen", canvas);
  auto* cover = Picture(fade, nullptr, Color::Black());
  // Picture keeps the aspect by default; the cover must reach every edge of the screen, whatever
  // its shape.
  cover->preserveAspect = false;
  fade->AddComponent<engine::FadeScreen>()->image = cover;

  // Makes a template: the inner function runs later, once for each bar created, with the new
  // object as root. The colour is captured by value because this call's argument is gone by then.
  auto healthBar = [](const char* name, Color fill) {
    return engine::Template{name, [fill](SceneObject& root) {
      auto& rt = engine::RectTransform::Of(root);
      rt.SetSizeDelta({110, 16});
      Sliced(&root, sprites::kBarFrame, Color{0, 0, 0, 0.65f});
      SceneObject* f = root.engine().CreateObject("Fill", &root);
      engine::RectTransform::Of(*f).SetAnchors({0, 0}, {1, 1});
      engine::RectTransform::Of(*f).SetSizeDelta({-4, -4});
      // The camera and the followed object are left unset here. HealthUI fetches the camera in
      // Start, and does not move until Set has given it an object.
      auto* h = root.AddComponent<HealthUI>();
      h->HealthFill = FillBar(f, sprites::kBarFill, fill);
      SceneObject* warn = root.engine().CreateObject("Warning", &root);
      auto& wr = engine::RectTransform::Of(*warn);
      wr.SetSizeDelta({40, 40});
      // The sign's lower edge is 36 - 20 = 16 units above the bar's middle and the bar's top is at
      // 8, so 8 units separate them.
      wr.SetAnchoredPosition({0, 36});
      Picture(warn, sprites::kWarning);
      warn->SetActive(false);
      h->Warning = warn;
    }};
  };
  ui->GunHealth = healthBar("GunHealth", Color{1, 0.55f, 0.2f, 1});
  ui->GhostHealth = healthBar("GhostHealth", kEnemyRed);
  ui->Target = engine::Template{"Target", [](SceneObject& root) {
    engine::RectTransform::Of(root).SetSizeDelta({110, 110});
    // The mark is a button, so unlike the health bars its picture has to take hits.
    Picture(&root, sprites::kTarget, Color{1, 0.25f, 0.2f, 1}, true);
    auto* mark = root.AddComponent<TargetScript>();
    // The captured script and the button are components of the same object, so the pointer stays
    // good as long as the button can be tapped.
    root.AddComponent<engine::Button>()->onClick.AddListener([mark] { mark->Clicked(); });
  }};
  return ui;
}

void FinishHud(UIManager& ui, SceneObject* firstEnemy) {
  // The power-up buttons in a row, each a card-sized slot; the row is centred in its holder.
  const std::size_t n = ui.EquippedButtons.size();
  constexpr float kSlot = 150, kGap = 26;
  // The test for n > 0 matters because n is unsigned, and 0 - 1 would wrap to a huge gap count.
  // Four buttons span 4 * 150 + 3 * 26 = 678 units; five take 854, the most that fits the 900 of
  // the holder.
  const float span = static_cast<float>(n) * kSlot + static_cast<float>(n > 0 ? n - 1 : 0) * kGap;
  for (std::size_t i = 0; i < n; ++i) {
    PowerupButton* b = ui.EquippedButtons[i];
    // A null entry is skipped but still counts in n and i, so it leaves a gap and the others keep
    // their places.
    if (!b) continue;
    SceneObject& o = b->object();
    auto& rt = engine::RectTransform::Of(o);
    rt.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt.SetSizeDelta({kSlot, kSlot});
    // Half the span to the left, then half a slot in to reach a middle. With four buttons the
    // middles fall at -264, -88, 88 and 264.
    rt.SetAnchoredPosition({-span / 2 + kSlot / 2 + static_cast<float>(i) * (kSlot + kGap), 0});
    // Picture and button are added only where absent, so a second call does not stack another
    // image or another listener on the same slot.
    if (!o.GetComponent<engine::Image>()) Picture(&o, sprites::kButtonRound, Color{0.12f, 0.16f, 0.24f, 0.9f}, true);
    if (!o.GetComponent<engine::Button>()) o.AddComponent<engine::Button>()->onClick.AddListener([b] { b->Pressed(); });
    // An empty slot shows no card picture until a card is dealt to it.
    if (b->PowerUpImage && b->PowerUpImage->sprite.empty()) b->PowerUpImage->object().SetActive(false);
    // Every child first gets the common layout, the card less 10 units on each side; the children
    // named Energy and Fill then override parts of it, so those cases must stay below.
    for (SceneObject* child : o.children()) {
      auto& c = engine::RectTransform::Of(*child);
      c.SetAnchors({0, 0}, {1, 1});
      c.SetSizeDelta({-20, -20});
      c.SetAnchoredPosition({0, 0});
      if (child->name == "Energy") {
        // The cost sits on a badge at the lower right of the card.
        c.SetAnchors({1, 0}, {1, 0});
        // With a centred pivot the badge sticks out 6 units to the right of the card (-26 + 32)
        // and 4 below it (20 - 24).
        c.SetSizeDelta({64, 48});
        c.SetAnchoredPosition({-26, 20});
        if (auto* t = child->GetComponent<engine::Text>()) {
          t->fontSize = 34;
          t->alignment = TextAnchor::MiddleCenter;
          t->color = kEnergyCyan;
          t->raycastTarget = false;
        }
      }
      if (child->name == "Fill")
        if (auto* img = child->GetComponent<engine::Image>()) {
          // The missing share dims the round card from the top, in the card's own shape.
          img->sprite = {sprites::kButtonRound};
          img->fillOrigin = 1;
          // Drops the common inset, so that the dimming covers the whole disc and leaves no bright
          // rim.
          c.SetSizeDelta({0, 0});
        }
      // Children let taps through to the slot's own picture, so pressing the card, the cost or the
      // dimmed part all reach the one button.
      if (auto* g = child->GetComponent<engine::Graphic>()) g->raycastTarget = false;
    }
  }
  // These links wait until now because the power-up buttons are not yet laid out when
  // BuildTutorial runs. Without a tutorial manager there is nothing to link.
  if (TutorialManager* t = ui.TutorialManager) {
    t->PowerUpBtns = ui.EquippedButtons;
    t->PowerUpHolder = ui.PowerUpsHolder;
    t->FirstEnemy = engine::Ref<SceneObject>(firstEnemy);
    // FindChild goes by the names given in BuildControls; without a HUD both pointers are simply
    // null.
    t->AttackBtn = ui.HUD ? ui.HUD->FindChild("AttackBtn") : nullptr;
    t->ChargedBtn = ui.HUD ? ui.HUD->FindChild("ChargedBtn") : nullptr;
    if (ui.JoystickWidget) t->JoystickPicture = &ui.JoystickWidget->object();
  }
}

}  // namespace ironrace
