/*
 * Runs one fade at a time on a cover image: the public calls set its look, Begin resets the shared
 * state, and Update advances a timer in radians whose sine or cosine becomes the alpha. Callbacks
 * may start another fade from inside Update, so Update compares generation_ before and after each
 * call and stops if it changed.
 */
#include "platform/ui/fade_screen.h"

#include <cmath>

#include "platform/core/engine.h"

namespace engine {

namespace {
FadeScreen* g_instance = nullptr;
constexpr float kHalfPi = math::kPi / 2;
constexpr float kLongFrame = 0.2f;
}  // namespace

FadeScreen* FadeScreen::Instance() { return g_instance; }

void FadeScreen::Awake() {
  g_instance = this;
  if (!image) image = object().GetComponent<Image>();
}

void FadeScreen::OnDestroy() {
  // A newer cover may have taken the slot in its Awake, so only the current one clears it.
  if (g_instance == this) g_instance = nullptr;
}

void FadeScreen::Look(bool splash, Color color) {
  if (!image) return;
  image->sprite = splash ? SplashScreen : SpriteHandle{};
  image->color = color;
}

// Takes over from a running fade, whose pending callback is replaced without being called.
// Enabling the image first matters because a finished fade-out or flash leaves it disabled.
void FadeScreen::Begin(FadeType type, float speed, FadeComplete onComplete) {
  if (image && !image->enabled()) image->SetEnabled(true);
  multiplier = speed;
  timer = 0;
  active = true;
  once = false;
  currentType = type;
  OnFadeComplete = std::move(onComplete);
  ++generation_;
  if (image) image->color.a = type == FadeType::FadeOut ? 1.0f : 0.0f;
}

void FadeScreen::FadeIn(float speed, FadeComplete OnComplete, bool showSplash) {
  if (active) {
    if (OnComplete) OnComplete();
    return;
  }
  Look(showSplash, showSplash ? Color(1, 1, 1, 0) : Color::Clear());
  Begin(FadeType::FadeIn, speed, std::move(OnComplete));
}

void FadeScreen::FadeIn(float speed, FadeComplete OnComplete, Color startColor) {
  if (active) {
    if (OnComplete) OnComplete();
    return;
  }
  Look(false, startColor);
  Begin(FadeType::FadeIn, speed, std::move(OnComplete));
}

void FadeScreen::FadeOut(float speed, FadeComplete OnComplete) { Begin(FadeType::FadeOut, speed, std::move(OnComplete)); }

void FadeScreen::FadeOut(float speed) { FadeOut(speed, FadeComplete{}); }

void FadeScreen::FadeOut(float speed, bool splash) {
  Look(splash, splash ? Color::White() : Color::Clear());
  Begin(FadeType::FadeOut, speed, {});
}

void FadeScreen::Flash(float speed, FadeComplete OnComplete) {
  Look(false, Color::Clear());
  Begin(FadeType::flash, speed, std::move(OnComplete));
}

void FadeScreen::Update() {
  if (!active) return;
  const float dt = engine().time().unscaledDeltaTime;
  if (dt > kLongFrame) return;
  // At multiplier 2 a frame of 0.1 s adds about 0.314, so a quarter turn takes 0.5 s.
  timer += dt * kHalfPi * multiplier;
  const bool flash = currentType == FadeType::flash;
  if (flash && timer > math::kPi && !once) {
    once = true;
    const uint64_t fade = generation_;
    if (OnFadeComplete) OnFadeComplete();
    if (generation_ != fade) return;  // the callback started the next fade
  }
  if (image) image->color.a = currentType == FadeType::FadeOut ? std::cos(timer) : std::sin(timer);
  if (timer <= (flash ? math::kPi : kHalfPi)) return;
  // Cleared before the callback, so a FadeIn called from it starts instead of being turned away as
  // already running.
  active = false;
  // The last step usually overshoots the end angle, so the exact final alpha is set here.
  if (image) image->color.a = currentType == FadeType::FadeIn ? 1.0f : 0.0f;
  const uint64_t fade = generation_;
  if (!flash) {
    // A copy, because a callback that starts a fade overwrites OnFadeComplete while it is still
    // running.
    auto done = OnFadeComplete;
    if (done) done();
    if (generation_ != fade) return;  // the callback started the next fade: leave the cover to it
  }
  // After a fade-in the image stays enabled and keeps covering the screen.
  if (currentType != FadeType::FadeIn && image) image->SetEnabled(false);
}

}  // namespace engine
