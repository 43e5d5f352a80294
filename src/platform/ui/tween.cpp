/*
 * Plays timed changes of position, scale, rotation, colour and fill on a widget. Each frame
 * UITransform samples its elements at the current time, applies those that still have something to
 * show, then advances the clock; past MaxTime it loops, or sets the final values and runs the
 * callback. Reset computes MaxTime and must come before StartPlaying, which does not compute it.
 * Play does both jobs, while OnEnable resets and leaves the start to StepArming.
 */
#include "platform/ui/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/graphic.h"

namespace engine {

namespace {

constexpr float kHalfPi = math::kPi / 2;
// Frames at least this long hold a tween, and an armed start, still for that frame.
constexpr float kLongTweenFrame = 0.15f;
constexpr float kLongArmFrame = 0.2f;

// Does not clamp `t`: the swing curve passes 1 on purpose of its formula.
Vec4 Blend(const Vec4& a, const Vec4& b, float t) { return a + (b - a) * t; }

struct Sample {
  Vec4 value;
  bool apply = false;
};

// The element's value at `t` seconds of play, and whether it is put on the widget this frame.
Sample ValueAt(TransformElement& e, float t) {
  // With StartAfter 1, Duration 2, ReverseAfter 1 and Reverse set, the value moves forward from 1
  // to 3 seconds, holds until 4 and is back at 6, the length Reset computes.
  if (t < e.StartAfter) return {e.StartValue, false};
  const float forward = e.Duration > 0 ? (t - e.StartAfter) / e.Duration : 1.0f;
  if (forward < 1) return {Blend(e.StartValue, e.FinishValue, TweenFactor(e.AnimationType, forward)), true};
  if (!e.Reverse) {
    // The end value is applied once; later samples leave the widget alone, so other code can move
    // it while longer elements still play.
    const bool first = !e.Finished;
    e.Finished = true;
    return {e.FinishValue, first};
  }
  const float back = e.StartAfter + e.Duration + e.ReverseAfter;
  if (t < back) return {e.FinishValue, true};
  float q = e.Duration > 0 ? (t - back) / e.Duration : 1.0f;
  if (q < 1) {
    if (e.AnimationType == AnimationType::Curve) q = std::sin(q * kHalfPi);
    return {Blend(e.FinishValue, e.StartValue, math::Clamp01(q)), true};
  }
  const bool first = !e.Finished;
  e.Finished = true;
  return {e.StartValue, first};
}

}  // namespace

float TweenFactor(AnimationType type, float p) {
  switch (type) {
    case AnimationType::Linear: return p;
    case AnimationType::Curve: return std::sin(p * kHalfPi);
    // Overshoots and settles: at p = 0.5 the factor is about 0.707 × 1.5 = 1.06, and at p = 1 it
    // is exactly the end value, up to rounding.
    case AnimationType::Swing: return std::sin(p * kHalfPi) * (1 + 0.5f * std::sin(p * math::kPi));
  }
  return p;
}

// --- UIAnimation ---

void UIAnimation::Start() {
  if (AutoStart) Play();
}

void UIAnimation::OnEnable() {
  if (!StartOnEnable) return;
  // Shows the start values at once, so the widget waits in its first pose during the delay.
  Reset();
  start = true;
  timer = 0;
}

void UIAnimation::StepArming(float dt) {
  if (!start || dt >= kLongArmFrame) return;
  timer += dt;
  if (timer >= StartAnimationAfter) {
    start = false;
    StartPlaying();
  }
}

// --- UITransform ---

void UITransform::Play() {
  Started = true;
  Reset();
  active = true;
}

void UITransform::Play(std::function<void()> OnFinish) {
  Finished = std::move(OnFinish);
  Play();
}

void UITransform::StartPlaying() {
  time = 0;
  active = true;
  Started = true;
}

void UITransform::Reset() {
  // Must precede the loop, since Apply writes colour and fill through `image`.
  image = object().GetComponent<Graphic>();
  time = 0;
  MaxTime = 0;
  for (TransformElement& e : Elements) {
    float length = e.Duration + e.StartAfter;
    if (e.Reverse) length += e.Duration + e.ReverseAfter;
    MaxTime = std::max(MaxTime, length);
    Apply(e, e.StartValue);
    e.Finished = false;
  }
}

void UITransform::Reverse(bool reversechildren) {
  float longest = 0;
  for (TransformElement& e : Elements) {
    e.Reverse = true;
    e.ReverseAfter = 0;
    longest = std::max(longest, e.Duration);
  }
  MaxTime = time + longest;
  reverseTime = MaxTime;
  Started = true;
  forcedReverse = true;
  if (!reversechildren) return;
  for (UITransform* child : object().GetComponentsInChildren<UITransform>(true))
    if (child != this) child->Reverse(false);
}

void UITransform::Reverse(std::function<void()> OnFinish, bool reversechildren) {
  Finished = std::move(OnFinish);
  Reverse(reversechildren);
}

void UITransform::FadeOut() {
  Started = false;
  fadeout = true;
  if (!image) image = object().GetComponent<Graphic>();
}

void UITransform::SetFinalValues() {
  for (const TransformElement& e : Elements) Apply(e, e.Reverse ? e.StartValue : e.FinishValue);
}

void UITransform::ResetValues() {
  for (const TransformElement& e : Elements) Apply(e, e.StartValue);
}

void UITransform::SaveValue(int Index) {
  if (Elements.empty() || (Index != 0 && Index != 1)) return;
  TransformElement& e = Elements.front();
  (Index == 0 ? e.StartValue : e.FinishValue) = Current(e);
}

void UITransform::Update() {
  const float dt = engine().time().unscaledDeltaTime;
  if (fadeout) {
    if (!image) image = object().GetComponent<Graphic>();
    if (image) {
      // Alpha drops by 2 per second of unscaled time, so an opaque graphic is gone in half a
      // second.
      image->color.a -= 2 * dt;
      if (image->color.a <= 0) {
        image->color.a = 0;
        fadeout = false;
      }
    } else {
      fadeout = false;
    }
  }
  // May set Started, so it runs before the test and the first sample is applied in the same frame.
  StepArming(dt);
  if (!Started) return;
  active = false;
  for (TransformElement& e : Elements) {
    const Sample s = ValueAt(e, time);
    if (!s.apply) continue;
    Apply(e, s.value);
    active = true;
  }
  // Advances after sampling, so a play shows time 0 first.
  if (dt < kLongTweenFrame) time += dt;
  if (time <= MaxTime) return;
  if (Loop) {
    Play();
    return;
  }
  Started = false;
  // The last sample was taken before the clock passed MaxTime, so the exact end values still have
  // to be set.
  SetFinalValues();
  // A forced reverse is undone before its callback runs, so that a play the callback starts (and the
  // callback it keeps) is its own.
  auto done = Finished;
  if (forcedReverse) UndoForcedReverse();
  if (done) done();
  // The callback may have started a new play, in which case the object must stay active.
  if (DisableAfterFinish && !Started) object().SetActive(false);
}

void UITransform::OnDisable() {
  if (forcedReverse) UndoForcedReverse();
}

void UITransform::UndoForcedReverse() {
  for (TransformElement& e : Elements) e.Reverse = false;
  forcedReverse = false;
  Finished = nullptr;
}

void UITransform::Apply(const TransformElement& e, const Vec4& v) {
  SceneObject& o = object();
  switch (e.Type) {
    // Positions are stored as fractions of the tween canvas and z is forced to 0; Current divides
    // by the same constants.
    case TransformType::Postion: o.SetLocalPosition({v.x * kTweenCanvasWidth, v.y * kTweenCanvasHeight, 0}); break;
    case TransformType::Scale: o.SetLocalScale({v.x, v.y, v.z}); break;
    case TransformType::Rotation: o.SetLocalEulerAngles({v.x, v.y, v.z}); break;
    case TransformType::Color:
      if (image) image->color = {v.x, v.y, v.z, v.w};
      break;
    case TransformType::Fill:
      if (auto* img = dynamic_cast<Image*>(image)) img->fillAmount = v.x;
      break;
  }
}

Vec4 UITransform::Current(const TransformElement& e) const {
  const SceneObject& o = object();
  switch (e.Type) {
    case TransformType::Postion: {
      const Vec3 p = o.localPosition();
      return {p.x / kTweenCanvasWidth, p.y / kTweenCanvasHeight, 0, 0};
    }
    case TransformType::Scale: {
      const Vec3 s = o.localScale();
      return {s.x, s.y, s.z, 0};
    }
    case TransformType::Rotation: {
      const Vec3 r = o.localEulerAngles();
      return {r.x, r.y, r.z, 0};
    }
    case TransformType::Color:
      if (image) return {image->color.r, image->color.g, image->color.b, image->color.a};
      break;
    case TransformType::Fill:
      if (auto* img = dynamic_cast<const Image*>(image)) return {img->fillAmount, 0, 0, 0};
      break;
  }
  // Without a suitable graphic there is nothing to read, so the start value stands in.
  return e.StartValue;
}

// --- UIParent ---

void UIParent::Play() {
  for (UITransform* t : Elements) {
    if (!t) continue;
    // An earlier play with DisableAfterFinish may have left the object inactive.
    t->object().SetActive(true);
    t->Play();
  }
}

void UIParent::Start() {
  if (AutoStart) Play();
}

}  // namespace engine
