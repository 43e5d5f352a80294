// Interface tweening: a widget animates its position, scale, rotation, colour or fill through a list of
// tween elements, driven once per frame in unscaled time so that menus and popups move while the game
// is frozen (time scale 0).
//
// UIAnimation decides when play starts: at Start (AutoStart), or armed on each activation
// (StartOnEnable) to start StartAnimationAfter unscaled seconds later. UITransform plays its elements:
// each waits StartAfter, runs Duration from StartValue to FinishValue (Linear, Curve easing out, or Swing
// overshooting and settling), and with Reverse waits ReverseAfter and plays back. A frame of 0.15 s or
// more does not advance the tween (the widget holds still rather than jumping), and one of 0.2 s or more
// does not advance an armed start. UIParent plays a group of UITransforms at once.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

class Graphic;

// Names as the screens' tuning data writes them ("Postion" included).
enum class TransformType { Postion = 0, Scale = 1, Rotation = 2, Color = 3, Fill = 4 };
enum class AnimationType { Linear = 0, Curve = 1, Swing = 2 };

// The reference canvas a position element's fractions are of.
inline constexpr float kTweenCanvasWidth = 1920, kTweenCanvasHeight = 1080;

struct TransformElement {
  TransformType Type = TransformType::Postion;
  engine::AnimationType AnimationType = engine::AnimationType::Linear;
  // Position: x, y fractions of the reference canvas. Scale: x, y, z. Rotation: Euler degrees x, y, z.
  // Colour: r, g, b, a. Fill: x from 0 to 1.
  Vec4 StartValue{0, 0, 0, 0};
  Vec4 FinishValue{0, 0, 0, 0};
  float StartAfter = 0;  // seconds
  float Duration = 1;    // seconds
  bool Reverse = false;  // after finishing, wait ReverseAfter and play back to StartValue
  float ReverseAfter = 0;
  bool Finished = false;  // the final value has been put once

  float ReverseTime() const { return ReverseAfter + StartAfter + Duration; }
};

// The eased share of the way at progress p of the forward part (unclamped for Swing, which overshoots).
float TweenFactor(AnimationType type, float p);

class UIAnimation : public Component {
 public:
  bool AutoStart = true;
  bool StartOnEnable = false;
  bool Loop = false;
  bool DisableAfterFinish = false;
  float StartAnimationAfter = 0;  // unscaled seconds from arming to play

  bool active = false;   // some element changed a value this frame
  bool Started = false;  // playing
  float timer = 0;       // unscaled seconds since arming
  bool start = false;    // armed

  virtual void Play() {}
  virtual void Reset() {}
  virtual void StartPlaying() {}

  void Start() override;
  void OnEnable() override;

 protected:
  // Moves an armed start on by this frame; runs StartPlaying when its delay is reached.
  void StepArming(float unscaledDelta);
};

class UITransform : public UIAnimation {
 public:
  std::vector<TransformElement> Elements;
  Graphic* image = nullptr;  // looked up on Reset; colour and fill elements need it
  float time = 0;            // unscaled seconds since play started
  float MaxTime = 0;
  std::function<void()> Finished;
  bool fadeout = false;
  bool forcedReverse = false;
  float reverseTime = 0;

  void Play() override;
  void Play(std::function<void()> OnFinish);
  void StartPlaying() override;
  void Reset() override;
  // Plays every element back from where it is, ending on its start value; with `reversechildren` the
  // UITransforms below this widget too.
  void Reverse(bool reversechildren);
  void Reverse(std::function<void()> OnFinish, bool reversechildren);
  // Stops playing and fades the graphic's alpha down by 2 per second.
  void FadeOut();
  // Finish values (start values of elements that play back).
  void SetFinalValues();
  void ResetValues();
  // Keeps the widget's current value as the first element's start (Index 0) or finish (Index 1) value.
  void SaveValue(int Index);
  bool Active() const { return active; }

  void Update() override;
  void OnDisable() override;

 private:
  void Apply(const TransformElement& e, const Vec4& v);
  Vec4 Current(const TransformElement& e) const;
  void UndoForcedReverse();
};

// Plays a group of UITransforms at once (on start when AutoStart).
class UIParent : public Component {
 public:
  std::vector<UITransform*> Elements;
  bool AutoStart = true;

  void Play();
  void Start() override;
};

}  // namespace engine
