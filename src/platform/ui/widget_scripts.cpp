/*
 * Small widget behaviours that animate colour, text, position, scale or rotation. Most look up a
 * component on their own object when none was set, remember a rest value, and then each frame
 * compute the new value from that rest value and the game time, so that rounding does not build
 * up. Longer sequences such as counting and typing run as routines, and those that can be
 * interrupted keep a handle which is zeroed when the routine ends. Apart from RotateLoading, which
 * uses unscaled time, motion here follows game time.
 */
#include "platform/ui/widget_scripts.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/render/renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/tween.h"
#include "platform/ui/utf8.h"

namespace engine {

namespace {

float GameTime(const Component& c) { return static_cast<float>(c.engine().time().time); }

// The share of a tween's value these colour follows use: nothing below 0.4, all from 0.6.
float Threshold(float x) { return math::Clamp01(5 * x - 2); }

}  // namespace

// --- ChangeColor, ChangeOpacity ---

void ChangeColor::Change(const Vec4& value) {
  // A value of 0.5 gives 5 * 0.5 - 2 = 0.5, halfway between the two colours.
  const Color c = math::Lerp(From, To, Threshold(value.x));
  for (Graphic* g : images)
    if (g) g->color = c;
}

void ChangeOpacity::Awake() {
  if (!image) image = object().GetComponent<Graphic>();
}

void ChangeOpacity::Change(const Vec4& value) {
  // The colour is replaced by white as well; only the alpha follows the value.
  if (image) image->color = Color(1, 1, 1, Threshold(value.x));
}

// --- ChangeNumber ---

void ChangeNumber::Awake() {
  if (!text) text = object().GetComponent<Text>();
  // Kept because Change tints the text while counting and setNumber has to put this colour back.
  if (text) restColor_ = text->color;
}

void ChangeNumber::setNumber(int v) {
  if (counting_) StopRoutine(counting_);
  counting_ = 0;
  number = v;
  if (text) {
    text->text = std::to_string(v);
    text->color = restColor_;
  }
  object().SetLocalScale({1, 1, 1});
}

// Counts from the current number to v over one second of game time. The number itself changes only
// when the count ends, so a new Change before that counts from the old number again.
void ChangeNumber::Change(int v) {
  if (v == number) return;
  if (counting_) StopRoutine(counting_);
  if (text) text->color = v > number ? increaseColor : decreaseColor;
  counting_ = StartRoutine(Count(number, v));
}

Routine ChangeNumber::Count(int from, int to) {
  for (float t = 0; t < 1; t += DeltaTime()) {
    // Counted in doubles: the blend of two ints must not overflow on its way back to an int.
    const double shown = from + (static_cast<double>(to) - from) * math::Clamp01(t);
    if (text) text->text = std::to_string(static_cast<long long>(shown));
    // Swells by up to a fifth at half time and is back near 1 at the end, as the sine runs over
    // half a turn.
    const float pulse = 1 + 0.2f * std::sin(math::kPi * t);
    object().SetLocalScale({pulse, pulse, pulse});
    co_await NextFrame();
  }
  // Cleared first, so that setNumber does not try to stop the routine it is being called from.
  counting_ = 0;
  setNumber(to);
}

// --- ChangeOffset ---

void ChangeOffset::Update() {
  if (!renderer) renderer = object().GetComponent<Renderer>();
  if (renderer) renderer->material().mainTextureOffset = {-GameTime(*this), 0};
}

// --- TextFiller, TypeText ---

void TextFiller::Start() {
  if (!text) text = object().GetComponent<Text>();
  StartRoutine(Fill());
}

Routine TextFiller::Fill() {
  co_await WaitEndOfFrame();  // the text is set by whoever showed it during this frame
  if (!text) co_return;
  const std::string full = text->text;
  const std::size_t length = utf8::Length(full);
  if (length == 0) co_return;
  // The whole text takes about Period seconds whatever its length: 2 s over 40 characters is 0.05
  // s each.
  const float step = Period / static_cast<float>(length);
  // Runs from the empty text to the full one inclusive, with no wait after the last step.
  for (std::size_t shown = 0; shown <= length; ++shown) {
    text->text = utf8::Substr(full, 0, shown);
    if (shown < length) co_await WaitSeconds(step);
  }
}

void TypeText::Awake() {
  if (!text) text = object().GetComponent<Text>();
  if (!source) source = object().GetComponent<AudioSource>();
  // Taken before typing starts, because Type overwrites the widget's text with prefixes of it.
  if (text) full = text->text;
}

void TypeText::Start() { typing_ = StartRoutine(Type()); }

Routine TypeText::Type() {
  if (!text) co_return;
  if (source) source->Play();
  const std::size_t length = utf8::Length(full);
  for (std::size_t shown = 0; shown <= length; ++shown) {
    text->text = utf8::Substr(full, 0, shown);
    if (shown < length) co_await WaitSeconds(0.05f);
  }
  if (source) source->Stop();
  typing_ = 0;
}

// Shows the whole text at once. The routine is stopped first, or its next step would put a shorter
// prefix back.
void TypeText::Set() {
  if (typing_) StopRoutine(typing_);
  typing_ = 0;
  if (text) text->text = full;
  if (source) source->Stop();
}

// --- UIFloat, UIFloating ---

void UIFloat::Start() {
  start_ = object().localPosition();
  scale_ = object().localScale();
  // A random phase keeps widgets that start together from bobbing in step.
  phase_ = Rng().Range(0.0f, math::kPi);
}

void UIFloat::Update() {
  const float s = std::sin(GameTime(*this) * speed + phase_);
  object().SetLocalPosition(start_ + Vec3(0, s * Distance, 0));
  // Swells near the middle of the path: 1.2 times at s = 0, 1.15 at 0.05, and the plain scale once
  // s is 0.2 or more either way.
  object().SetLocalScale(scale_ * (1 + std::max(0.0f, 0.2f - std::abs(s))));
}

void UIFloating::Start() { start_ = object().localPosition(); }

void UIFloating::Update() {
  const Vec3 up = math::Rotate(object().localRotation(), math::kUp);
  object().SetLocalPosition(start_ + up * std::cos(GameTime(*this) * speed) * Distance);
}

// --- MoveItem ---

void MoveItem::Start() {
  // Converts the screen fractions once. The flag also keeps a later Start from overwriting
  // positions given directly to MoveIn.
  if (converted_) return;
  const Vec2 screen(static_cast<float>(engine().screenWidth()), static_cast<float>(engine().screenHeight()));
  start_ = StartPosition * screen;
  end_ = EndPosition * screen;
  converted_ = true;
}

void MoveItem::MoveIn(std::function<void()> finished) { Begin(true, std::move(finished)); }

void MoveItem::MoveOut(std::function<void()> finished) { Begin(false, std::move(finished)); }

void MoveItem::MoveIn(Vec2 start, Vec2 end, std::function<void()> finished) {
  start_ = start;
  end_ = end;
  converted_ = true;
  MoveIn(std::move(finished));
}

void MoveItem::Begin(bool in, std::function<void()> finished) {
  // A move can be requested before Start has run, and Place needs the converted positions.
  if (!converted_) Start();
  if (in && Disable) object().SetActive(true);
  in_ = in;
  moving_ = true;
  progress_ = 0;
  // Replaces the callback of a move still under way, which is then not called.
  finished_ = std::move(finished);
  Place(0);
}

void MoveItem::Place(float progress) {
  const Vec2 from = in_ ? start_ : end_, to = in_ ? end_ : start_;
  const Vec2 p = from + (to - from) * math::Clamp01(progress);
  object().SetPosition({p.x, p.y, object().position().z});
}

void MoveItem::Update() {
  if (!moving_) return;
  // Duration multiplies the frame time, so it acts as a speed: at 2 the move takes half a second.
  progress_ += Duration * DeltaTime();
  Place(progress_);
  if (progress_ < 1) return;
  moving_ = false;
  // Moved out before the call, since the callback may begin another move and store its own
  // callback in finished_.
  auto done = std::move(finished_);
  finished_ = nullptr;
  if (done) done();
  // If the callback began a new move, moving_ is true again and the object must stay active for
  // it.
  if (!in_ && Disable && !moving_) object().SetActive(false);
}

// --- ObjectTransform ---

void ObjectTransform::Show() {
  if (!renderer) renderer = object().GetComponent<Renderer>();
  object().SetActive(true);
  // Starts from transparent unless a fade-in is already running, which just carries on.
  if (renderer && direction_ != 1) renderer->material().color.a = 0;
  direction_ = 1;
}

void ObjectTransform::Hide() {
  if (!renderer) renderer = object().GetComponent<Renderer>();
  direction_ = -1;
}

void ObjectTransform::Update() {
  if (direction_ == 0 || !renderer) return;
  float& a = renderer->material().color.a;
  // Alpha changes by 2 per second, so a full fade takes half a second. The reference writes
  // straight into the material.
  a += 2.0f * static_cast<float>(direction_) * DeltaTime();
  if (direction_ > 0 && a >= 1) {
    a = 1;
    direction_ = 0;
  } else if (direction_ < 0 && a < 0) {
    a = 0;
    direction_ = 0;
    object().SetActive(false);
  }
}

// --- RotateLoading, RotateSprite, ScaleUI, SwingScript ---

void RotateLoading::Update() {
  const float step = -180.0f * speed * engine().time().unscaledDeltaTime;
  object().SetLocalRotation(object().localRotation() * math::AngleAxis(step, {0, 0, 1}));
}

void RotateSprite::Start() {
  if (!image) image = object().GetComponent<Graphic>();
  StartRoutine(Glitch());
}

Routine RotateSprite::Glitch() {
  const Vec3 home = object().localPosition();
  co_await WaitSeconds(1.0f);
  bool hidden = false;
  for (float t = 0; t < 1.5f; t += 0.05f) {
    hidden = !hidden;
    if (image) image->SetEnabled(!hidden);
    // Moves only on the visible steps, each time 4 to 8 units from home, so the offsets do not add
    // up.
    if (!hidden) {
      const float angle = Rng().Range(0.0f, 2 * math::kPi), distance = Rng().Range(4.0f, 8.0f);
      object().SetLocalPosition(home + Vec3(std::cos(angle), std::sin(angle), 0) * distance);
    }
    co_await WaitSeconds(0.05f);
  }
  // The loop can end on a hidden step, so both the visibility and the place are restored.
  if (image) image->SetEnabled(true);
  object().SetLocalPosition(home);
}

void ScaleUI::Update() {
  const float s = 0.85f + 0.05f * std::sin(5 * GameTime(*this));
  object().SetLocalScale({s, s, s});
}

void SwingScript::Start() { startAngle_ = object().localEulerAngles().z; }

void SwingScript::Update() {
  Vec3 e = object().localEulerAngles();
  e.z = startAngle_ + std::sin(GameTime(*this) * speed + index * 2 * math::kPi) * Angle;
  object().SetLocalEulerAngles(e);
}

// --- Vibrate ---

void Vibrate::Start() {
  if (!transform) transform = object().GetComponent<UITransform>();
  saved_ = object().localPosition();
}

void Vibrate::Update() {
  // While the tween plays, its position is taken as the new rest place; otherwise the vibration
  // would pull the widget back to the old one.
  if (transform && transform->Started) {
    saved_ = object().localPosition();
    return;
  }
  const Vec3 up = math::Rotate(object().localRotation(), math::kUp);
  object().SetLocalPosition(saved_ + up * std::cos(3 * GameTime(*this)) * 3.0f);
}

// --- BarFill, CanvasFixer, IgnoreUiRaycastWhenInactive ---

void BarFill::Start() {
  if (!image) image = object().GetComponent<Image>();
  // Measured before the first Update resizes the widget; a positive width set beforehand is kept.
  if (startWidth <= 0) startWidth = RectTransform::Of(object()).size().x;
}

void BarFill::Update() {
  if (!image) return;
  RectTransform& rt = RectTransform::Of(object());
  rt.SetSize({startWidth * std::min(image->fill(), 1.0f), rt.size().y});
}

void CanvasFixer::Start() {
  auto* scaler = object().GetComponent<CanvasScaler>();
  if (!scaler || engine().screenHeight() <= 0) return;
  const float aspect = static_cast<float>(engine().screenWidth()) / static_cast<float>(engine().screenHeight());
  // Screens wider than 16:9 get 1, the rest 0: 2400 x 1080 is about 2.22 and gets 1, 1024 x 768 is
  // about 1.33 and gets 0.
  scaler->matchWidthOrHeight = aspect > 1.7777778f ? 1.0f : 0.0f;
}

void IgnoreUiRaycastWhenInactive::OnEnable() {
  // Also turns on graphics whose raycastTarget was off before; the earlier setting is not
  // remembered.
  for (Graphic* g : object().GetComponents<Graphic>()) g->raycastTarget = true;
}

void IgnoreUiRaycastWhenInactive::OnDisable() {
  for (Graphic* g : object().GetComponents<Graphic>()) g->raycastTarget = false;
}

// Corrects by one turn at most: 190 becomes -170 and -200 becomes 160, but 600 becomes 240. Angles
// must lie within 540 degrees of zero to end up between -180 and 180.
float HelperFunctions::WrapAngle(float angle) {
  if (angle > 180) return angle - 360;
  if (angle < -180) return angle + 360;
  return angle;
}

}  // namespace engine
