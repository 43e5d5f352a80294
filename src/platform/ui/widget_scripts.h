// Small widget scripts that complete the tweening toolkit: colour and opacity follows, counting numbers,
// scrolling textures, typing texts, bobbing, swinging, pulsing and spinning widgets, moves between two
// screen points, mesh fades, bar fills, the canvas's match of width or height, and touch targets that
// count only while active. Each runs every frame in game time unless its comment says unscaled time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

class Graphic;
class Image;
class Text;
class AudioSource;
class Renderer;
class UITransform;

// Every image takes the colour blended from From to To by clamp(5 x - 2, 0, 1) of a tween's value.
class ChangeColor : public Component {
 public:
  std::vector<Graphic*> images;
  Color From = Color::White(), To = Color::White();
  void Change(const Vec4& value);
};

// Its image becomes white with alpha clamp(5 x - 2, 0, 1).
class ChangeOpacity : public Component {
 public:
  Graphic* image = nullptr;  // its own object's when left unset
  void Change(const Vec4& value);
  void Awake() override;
};

// A number that counts to its new value over a second, coloured by the way it went and pulsing.
class ChangeNumber : public Component {
 public:
  Text* text = nullptr;  // its own object's when left unset
  Color increaseColor = Color::Green(), decreaseColor = Color::Red();
  int number = 0;        // the number shown last (the old one while counting)

  void setNumber(int v);
  void Change(int v);
  void Awake() override;

 private:
  Routine Count(int from, int to);
  Color restColor_ = Color::White();
  RoutineId counting_ = 0;
};

// Scrolls its renderer's main texture: offset = (-elapsed game time, 0).
class ChangeOffset : public Component {
 public:
  Renderer* renderer = nullptr;  // its own object's when left unset
  void Update() override;
};

// On start, after the frame ends, shows its text growing one character at a time over Period seconds.
class TextFiller : public Component {
 public:
  Text* text = nullptr;
  float Period = 0.5f;
  void Start() override;

 private:
  Routine Fill();
};

// Types its text one character every 0.05 s while its audio source plays (the typing sound); Set shows
// it all at once. Both stop the sound at the end.
class TypeText : public Component {
 public:
  Text* text = nullptr;
  AudioSource* source = nullptr;
  std::string full;  // the text to type, taken at creation
  void Awake() override;
  void Start() override;
  void Set();

 private:
  Routine Type();
  RoutineId typing_ = 0;
};

// Bobs: start + (0, sin(time x speed + phase) x Distance, 0), the phase drawn at start; the scale pulses
// by max(0, 0.2 - |sin|) as the widget passes its middle.
class UIFloat : public Component {
 public:
  float speed = 1, Distance = 1;
  void Start() override;
  void Update() override;

 private:
  Vec3 start_{0, 0, 0}, scale_{1, 1, 1};
  float phase_ = 0;
};

// start + up x cos(time x speed) x Distance.
class UIFloating : public Component {
 public:
  float speed = 1, Distance = 1;
  void Start() override;
  void Update() override;

 private:
  Vec3 start_{0, 0, 0};
};

// Moves between two points given as screen fractions (pixels from the start on): MoveIn from start to
// end, MoveOut back, each taking 1 / Duration seconds. With Disable it shows itself on MoveIn and hides
// after MoveOut.
class MoveItem : public Component {
 public:
  Vec2 StartPosition{0, 0}, EndPosition{0, 0};  // screen fractions, turned into pixels at start
  float Duration = 1;
  bool Disable = false;

  void MoveIn(std::function<void()> finished);
  void MoveOut(std::function<void()> finished);
  void MoveIn(Vec2 start, Vec2 end, std::function<void()> finished);  // new positions in pixels
  void Start() override;
  void Update() override;
  Vec2 startPixels() const { return start_; }
  Vec2 endPixels() const { return end_; }

 private:
  void Begin(bool in, std::function<void()> finished);
  void Place(float progress);
  Vec2 start_{0, 0}, end_{0, 0};
  bool converted_ = false;
  bool moving_ = false, in_ = true;
  float progress_ = 0;
  std::function<void()> finished_;
};

// Fades a mesh: Show raises its material's alpha by 2 per second to 1, Hide lowers it and deactivates
// the object below 0.
class ObjectTransform : public Component {
 public:
  Renderer* renderer = nullptr;
  void Show();
  void Hide();
  void Update() override;

 private:
  int direction_ = 0;  // 1 showing, -1 hiding
};

// Spins about the view axis at -180 degrees x speed per unscaled second.
class RotateLoading : public Component {
 public:
  float speed = 1;
  void Update() override;
};

// A glitch: after 1 s, every 0.05 s for 1.5 s, alternately hides its image and shows it 4 to 8 units
// from its start in a random direction; then it rests at its start.
class RotateSprite : public Component {
 public:
  Graphic* image = nullptr;
  void Start() override;

 private:
  Routine Glitch();
};

// Breathes: uniform scale 0.85 + 0.05 x sin(5 x time).
class ScaleUI : public Component {
 public:
  void Update() override;
};

// Rocks about the view axis: start angle + sin(time x speed + index x 2 pi) x Angle.
class SwingScript : public Component {
 public:
  float speed = 1, Angle = 10, index = 0;
  void Start() override;
  void Update() override;

 private:
  float startAngle_ = 0;
};

// Trembles while its tween is idle (saved position + up x cos(3 x time) x 3); while the tween plays it
// keeps the position the tween gives.
class Vibrate : public Component {
 public:
  UITransform* transform = nullptr;  // its own object's when left unset
  void Start() override;
  void Update() override;

 private:
  Vec3 saved_{0, 0, 0};
};

// Sets its width to the width it started with x min(fill amount, 1), keeping its height.
class BarFill : public Component {
 public:
  Image* image = nullptr;
  float startWidth = 0;
  void Start() override;
  void Update() override;
};

// Matches the canvas scaling to the height on screens wider than 16:9, else to the width.
class CanvasFixer : public Component {
 public:
  void Start() override;
};

// The widget is a touch target only while it is active in the scene.
class IgnoreUiRaycastWhenInactive : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

struct HelperFunctions {
  // Above 180 loses 360, below -180 gains 360 (once).
  static float WrapAngle(float angle);
};

}  // namespace engine
