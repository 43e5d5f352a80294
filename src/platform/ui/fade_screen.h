// The full-screen cover of a scene (one per scene, reached through Instance): fades in to hide a scene
// change, fades out to show the scene, or flashes (in and straight back out). It runs on unscaled time,
// so it also plays while the game is frozen, and a frame longer than 0.2 s is skipped rather than
// letting the cover jump.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ui/graphic.h"

namespace engine {

enum class FadeType { FadeIn = 0, FadeOut = 1, flash = 2 };

using FadeComplete = std::function<void()>;

class FadeScreen : public Component {
 public:
  static FadeScreen* Instance();

  Image* image = nullptr;     // the cover, on the same object
  SpriteHandle SplashScreen;  // the picture of fades "with the splash"
  float timer = 0;            // radians: alpha is sin or cos of it
  float multiplier = 1;       // speed: 1 lasts a second, 2 half a second (a flash twice that)
  FadeType currentType = FadeType::FadeIn;
  bool active = false;
  bool once = false;          // a flash has called back
  FadeComplete OnFadeComplete;

  // Covers the screen (alpha 0 to 1): with the splash picture from white, or without from transparent
  // black. While a fade is running, nothing restarts and OnComplete (if any) runs at once.
  void FadeIn(float speed, FadeComplete OnComplete, bool showSplash);
  // As above, without a picture, from `startColor`.
  void FadeIn(float speed, FadeComplete OnComplete, Color startColor);
  // Uncovers the screen (alpha 1 to 0), always restarting; the cover keeps its picture and colour.
  void FadeOut(float speed, FadeComplete OnComplete);
  void FadeOut(float speed);
  // As above, with the splash picture on white, or no picture on transparent black.
  void FadeOut(float speed, bool splash);
  // Alpha 0 to 1 and back to 0 from transparent black; OnComplete when it is back at 0.
  void Flash(float speed, FadeComplete OnComplete);

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void Begin(FadeType type, float speed, FadeComplete onComplete);
  void Look(bool splash, Color color);
  uint64_t generation_ = 0;  // counts fades started, so a callback that starts one is noticed
};

}  // namespace engine
