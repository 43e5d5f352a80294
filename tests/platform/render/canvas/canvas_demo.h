// A battle HUD laid out on a 1920 x 1080 canvas with the game's sprites (race bar, tank panel, banner,
// stick, tank buttons, power-up buttons in their three states, an Arabic name), and a sheet of every
// sprite. Used by the GL test that looks at the picture and by the canvas benchmark.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/content.h"
#include "platform/ui/ui.h"

namespace canvasdemo {

using namespace engine;

// Builds two canvases out of engine objects: a battle HUD and a grid of sprites. The small helpers
// stack up, each creating an object under a parent, giving it one rectangle and then a component,
// and the two Build functions call them from back to front, so creation order matters for what
// covers what. Positions are offsets from the anchor with y upwards, so things hung from the top
// or right edge have negative offsets. The HUD builder also collects the fill images it creates,
// so a caller can animate them without searching the scene.
inline SceneObject* Place(Engine& e, const std::string& name, SceneObject* parent, Vec2 anchor, Vec2 pivot, Vec2 pos,
                          Vec2 size) {
  SceneObject* o = e.CreateObject(name, parent);
  RectTransform& rt = RectTransform::Of(*o);
  // Both anchors are the same point, so the size delta set below is the actual size, not an
  // addition to the parent's.
  rt.SetAnchors(anchor, anchor);
  rt.SetPivot(pivot);
  rt.SetSizeDelta(size);
  rt.SetAnchoredPosition(pos);
  return o;
}

inline Image* Picture(Engine& e, const std::string& sprite, SceneObject* parent, Vec2 anchor, Vec2 pivot, Vec2 pos,
                      Vec2 size, Color color = Color::White(), ImageType type = ImageType::Simple) {
  auto* img = Place(e, sprite.empty() ? "Rect" : sprite, parent, anchor, pivot, pos, size)->AddComponent<Image>();
  if (!sprite.empty()) img->sprite = {"Sprites/" + sprite};
  img->color = color;
  img->type = type;
  // Only simple sprites keep their proportions. Sliced and filled images, and plain rectangles
  // without a sprite, take the exact size given.
  img->preserveAspect = type == ImageType::Simple && !sprite.empty();
  return img;
}

inline Text* Label(Engine& e, const std::string& text, SceneObject* parent, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size,
                   int fontSize, TextAnchor align = TextAnchor::MiddleCenter, Color color = Color::White()) {
  auto* t = Place(e, "Text", parent, anchor, pivot, pos, size)->AddComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->alignment = align;
  t->color = color;
  // Text does not take pointer hits, so a label cannot catch a press meant for what is under it.
  t->raycastTarget = false;
  return t;
}

inline SceneObject* MakeCanvas(Engine& e, const std::string& name) {
  SceneObject* o = e.CreateObject(name);
  o->AddComponent<Canvas>();
  o->AddComponent<CanvasScaler>()->matchWidthOrHeight = 0.5f;
  return o;
}

// Pointers into the scene that BuildDemoHud made; they are usable only while those objects exist.
struct DemoHud {
  SceneObject* canvas = nullptr;
  Image* stickBase = nullptr;
  Image* attack = nullptr;
  std::vector<Image*> fills;  // every filled bar or overlay, for moving them each frame
};

constexpr Vec2 kCentre{0.5f, 0.5f};
constexpr Vec2 kTop{0.5f, 1}, kTopLeft{0, 1}, kTopRight{1, 1}, kBottomLeft{0, 0}, kBottomRight{1, 0}, kBottom{0.5f, 0};

// A power-up button: ready (bright), filling (dimmed icon under the missing share) or disabled.
inline void PowerUpButton(Engine& e, DemoHud& hud, SceneObject* parent, Vec2 pos, const std::string& icon, int cost,
                          int state) {
  Image* face = Picture(e, "ButtonRect", parent, kBottom, kBottom, pos, {150, 150}, Color::White(), ImageType::Sliced);
  auto* button = face->object().AddComponent<Button>();
  // The other two states stay interactable, including the one still filling.
  if (state == 2) button->interactable = false;
  SceneObject* b = &face->object();
  // Created before the icon so that the glow lies behind it.
  if (state == 0) Picture(e, "Flash", b, kCentre, kCentre, {0, 4}, {150, 150}, {1, 1, 1, 0.7f});
  Image* ico = Picture(e, icon, b, kCentre, kCentre, {0, 8}, {104, 104});
  if (state == 1) {
    ico->color = {0.3f, 0.3f, 0.3f, 1};
    // The dark overlay comes after the icon and before the badge, so it shades the icon but leaves
    // the cost readable. It shows the share still missing: 0.4 here means the button is 60% ready.
    Image* missing = Picture(e, "ButtonRect", b, kCentre, kCentre, {0, 0}, {150, 150}, {0, 0, 0, 0.5f}, ImageType::Filled);
    missing->fillMethod = FillMethod::Radial360;
    missing->fillOrigin = 2;
    missing->fillAmount = 0.4f;
    hud.fills.push_back(missing);
  }
  // The cost on a dark badge at the lower right corner.
  Image* badge = Picture(e, "PanelDark", b, kBottomRight, kCentre, {-34, 22}, {84, 50}, Color::White(), ImageType::Sliced);
  Picture(e, "Energy", &badge->object(), {1, 0.5f}, kCentre, {-20, 0}, {26, 34});
  Label(e, "<b>" + std::to_string(cost) + "</b>", &badge->object(), {0, 0.5f}, {0, 0.5f}, {8, 0}, {40, 44}, 30, TextAnchor::MiddleCenter);
}

// The position is that of the button's centre, measured from the parent's lower right corner. The
// icon takes 60% of the diameter, so 230 gives 138. The face is returned so that a caller can put
// more on it, as the charged shot does.
inline Image* RoundButton(Engine& e, SceneObject* parent, Vec2 pos, float size, Color tint, const std::string& icon) {
  Image* face = Picture(e, "ButtonRound", parent, kBottomRight, kCentre, pos, {size, size}, tint);
  face->object().AddComponent<Button>();
  Picture(e, icon, &face->object(), kCentre, kCentre, {0, 4}, {size * 0.6f, size * 0.6f});
  return face;
}

inline DemoHud BuildDemoHud(Engine& e) {
  DemoHud hud;
  SceneObject* c = hud.canvas = MakeCanvas(e, "HudCanvas");
  // A stand-in for the battle behind the HUD: grass and a road at an angle.
  Image* ground = Picture(e, "", c, kCentre, kCentre, {0, 0}, {1920, 1080}, {0.42f, 0.6f, 0.33f, 1});
  RectTransform::Of(ground->object()).SetAnchors({0, 0}, {1, 1});
  // With stretched anchors the size delta is added to the parent's size. Left at 1920 x 1080, it
  // would make the ground twice as large as the canvas.
  RectTransform::Of(ground->object()).SetSizeDelta({0, 0});
  Image* road = Picture(e, "", c, kCentre, kCentre, {0, -60}, {520, 1800}, {0.36f, 0.38f, 0.42f, 1});
  road->object().SetLocalRotation(math::Euler(0, 0, -18));
  // A child of the road, so it turns with it.
  Image* lane = Picture(e, "", &road->object(), kCentre, kCentre, {0, 0}, {14, 1800}, {0.95f, 0.95f, 0.9f, 0.8f});
  (void)lane;

  // Race bar, top centre: the track, both tanks' markers with their health underneath, a zap marker.
  Image* track = Picture(e, "RaceTrack", c, kTop, kTop, {0, -26}, {880, 60}, Color::White(), ImageType::Sliced);
  struct Marker {
    const char* sprite;
    float progress, health;
    Color fill;
  };
  const Marker markers[] = {{"TankPlayer", 0.34f, 0.8f, {0.35f, 0.85f, 0.35f, 1}}, {"TankEnemy", 0.56f, 0.35f, {1, 0.35f, 0.25f, 1}}};
  for (const Marker& m : markers) {
    // Progress 0 to 1 runs along the 880 wide track, measured from its centre: 0.34 gives -140.8
    // and 0.56 gives 52.8. A change of track width must be repeated here and in the zap marker
    // below.
    const float x = 880 * m.progress - 440;
    Image* icon = Picture(e, m.sprite, &track->object(), kCentre, kCentre, {x, 0}, {76, 76});
    Picture(e, "BarFrame", &icon->object(), kBottom, kTop, {0, 4}, {86, 24}, Color::White(), ImageType::Sliced);
    Image* f = Picture(e, "BarFill", &icon->object(), kBottom, kTop, {-36, 0}, {72, 14}, m.fill, ImageType::Filled);
    // With the pivot on the left edge, x = -36 makes the 72 wide bar span -36 to 36, centred under
    // the icon and inside its 86 wide frame.
    RectTransform::Of(f->object()).SetPivot({0, 1});
    f->fillAmount = m.health;
    hud.fills.push_back(f);
  }
  // Sits 34 to the right of the enemy's marker, at 86.8; the 0.56 repeats that marker's progress.
  Picture(e, "Zap", &track->object(), kCentre, kCentre, {880 * 0.56f - 440 + 34, 30}, {40, 40});

  // Tank panel, top left: health and energy.
  Image* panel = Picture(e, "PanelDark", c, kTopLeft, kTopLeft, {24, -24}, {470, 160}, Color::White(), ImageType::Sliced);
  SceneObject* p = &panel->object();
  struct Bar {
    const char* icon;
    float y, value;
    Color color;
    const char* text;
  };
  const Bar bars[] = {{"Health", -48, 0.72f, {0.35f, 0.85f, 0.35f, 1}, "720"}, {"Energy", -110, 0.45f, {1, 0.82f, 0.2f, 1}, "4"}};
  for (const Bar& b : bars) {
    Picture(e, b.icon, p, kTopLeft, kCentre, {48, b.y}, {50, 50});
    Picture(e, "BarFrame", p, kTopLeft, {0, 0.5f}, {84, b.y}, {300, 40}, Color::White(), ImageType::Sliced);
    // Inset in the frame by 4 at each end (88 to 380 within 84 to 384) and by 5 above and below.
    Image* f = Picture(e, "BarFill", p, kTopLeft, {0, 0.5f}, {88, b.y}, {292, 30}, b.color, ImageType::Filled);
    f->fillAmount = b.value;
    hud.fills.push_back(f);
    Label(e, std::string("<b>") + b.text + "</b>", p, kTopLeft, {0, 0.5f}, {392, b.y}, {70, 44}, 30, TextAnchor::MiddleCenter);
  }

  // Menu button and the opponent's name tag (Arabic, as shaped for display), top right.
  Picture(e, "Pause", c, kTopRight, kTopRight, {-24, -24}, {96, 96})->object().AddComponent<Button>();
  // The pause button's left edge is at -120, so -136 leaves a gap of 16.
  Image* tag = Picture(e, "PanelDark", c, kTopRight, kTopRight, {-136, -30}, {330, 84}, Color::White(), ImageType::Sliced);
  Picture(e, "Trophy", &tag->object(), {0, 0.5f}, kCentre, {44, 0}, {52, 52});
  Label(e, "1250", &tag->object(), {0, 0.5f}, {0, 0.5f}, {76, 0}, {100, 60}, 30, TextAnchor::MiddleLeft, {1, 0.86f, 0.35f, 1});
  Label(e, "\xef\xba\x8e\xef\xba\x92\xef\xba\xa3\xef\xba\xae\xef\xbb\xa3", &tag->object(), {1, 0.5f}, {1, 0.5f}, {-20, 0},
        {140, 60}, 36, TextAnchor::MiddleRight, {1, 0.6f, 0.55f, 1});

  // The banner about the opponent.
  Image* banner = Picture(e, "PanelDark", c, kTop, kTop, {0, -150}, {640, 90}, Color::White(), ImageType::Sliced);
  Picture(e, "Napalm", &banner->object(), {0, 0.5f}, kCentre, {56, 4}, {66, 66});
  Label(e, "Enemy Tank <color=#ff8a3d>On Fire</color>", &banner->object(), kCentre, kCentre, {30, 12}, {500, 50}, 34);
  // Placed by its left end, it spans -220 to 280, the same as the label's box above it, and stays
  // clear of the icon.
  Image* bf = Picture(e, "BarFill", &banner->object(), kBottom, {0, 0}, {-220, 14}, {500, 14}, {1, 0.45f, 0.2f, 1}, ImageType::Filled);
  bf->fillAmount = 0.35f;
  hud.fills.push_back(bf);

  // The stick, bottom left.
  hud.stickBase = Picture(e, "JoystickBase", c, kBottomLeft, kBottomLeft, {60, 50}, {330, 330});
  auto* stick = hud.stickBase->object().AddComponent<Joystick>();
  Image* knob = Picture(e, "JoystickKnob", &hud.stickBase->object(), kCentre, kCentre, {54, 36}, {136, 136});
  // The knob lets pointer hits through to the base, which carries the Joystick.
  knob->raycastTarget = false;
  // The joystick keeps a pointer to the knob's transform, so the knob has to stay alive as long as
  // the stick uses it.
  stick->handle = &knob->rectTransform();

  // The tank's buttons, bottom right: the charged shot is charging.
  hud.attack = RoundButton(e, c, {-190, 190}, 230, {1, 0.55f, 0.2f, 1}, "Attack");
  Image* charged = RoundButton(e, c, {-410, 120}, 160, {0.35f, 0.8f, 1, 1}, "ChargedShot");
  Image* charge = Picture(e, "", &charged->object(), kCentre, kCentre, {0, 0}, {128, 128}, {1, 1, 1, 0.35f}, ImageType::Filled);
  charge->fillMethod = FillMethod::Radial360;
  charge->fillOrigin = 2;
  charge->fillAmount = 0.65f;
  // Set after creation, so the object keeps the name "Rect" that Picture gives to an empty sprite.
  charge->sprite = {"Sprites/Flash"};
  hud.fills.push_back(charge);
  RoundButton(e, c, {-150, 420}, 150, {0.55f, 0.9f, 0.3f, 1}, "Faster");

  // Power-up buttons, bottom centre: ready, filling, disabled.
  PowerUpButton(e, hud, c, {-170, 30}, "AirStrike", 3, 0);
  PowerUpButton(e, hud, c, {0, 30}, "Armor", 5, 1);
  PowerUpButton(e, hud, c, {170, 30}, "Plasma", 4, 2);
  return hud;
}

// Every SVG of content/sprites on a grid of labelled cells.
inline SceneObject* BuildSpriteSheet(Engine& e) {
  SceneObject* c = MakeCanvas(e, "SheetCanvas");
  Image* bg = Picture(e, "", c, kCentre, kCentre, {0, 0}, {1920, 1080}, {0.16f, 0.19f, 0.25f, 1});
  RectTransform::Of(bg->object()).SetAnchors({0, 0}, {1, 1});
  RectTransform::Of(bg->object()).SetSizeDelta({0, 0});
  std::vector<std::string> names;
  // Subfolders are not searched, and a missing directory throws. The file name without its
  // extension serves as both sprite name and label.
  for (const auto& f : std::filesystem::directory_iterator(ContentDirectory() / "sprites"))
    if (f.path().extension() == ".svg") names.push_back(f.path().stem().string());
  // Directory order is unspecified; sorting keeps the sheet the same from run to run.
  std::sort(names.begin(), names.end());
  const int cols = 10;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Sprite 23 lands in column 3, row 2, at x = 592, y = -430. The row is cast to float before
    // the subtraction because i is unsigned. Ten columns end at 1868, and five rows, or 50
    // sprites, fit in the height of 1080.
    const float x = 40 + static_cast<float>(i % cols) * 184, y = -30 - static_cast<float>(i / cols) * 200;
    Image* cell = Picture(e, "Panel", c, kTopLeft, kTopLeft, {x, y}, {172, 188}, {0.93f, 0.95f, 1, 1}, ImageType::Sliced);
    Picture(e, names[i], &cell->object(), kTop, kTop, {0, -14}, {124, 124});
    // The label's box starts 6 below the picture: the picture ends 138 down the 188 high cell, the
    // box begins at 144.
    Label(e, names[i], &cell->object(), kBottom, kBottom, {0, 10}, {160, 34}, 19, TextAnchor::MiddleCenter, {0.11f, 0.14f, 0.19f, 1});
  }
  return c;
}

}  // namespace canvasdemo
