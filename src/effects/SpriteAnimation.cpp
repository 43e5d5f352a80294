/*
 * OnEnable and Play set time and start Blink, which switches the image's alpha on and off, steps
 * through Seq and finally deactivates the object. index is kept, so the next run continues the
 * sequence.
 */
#include "effects/SpriteAnimation.h"

namespace ironrace {

void SpriteAnimation::Awake() {
  if (!image) image = object().GetComponent<engine::Image>();
}

void SpriteAnimation::OnEnable() {
  time = 1.5f;
  StartRoutine(Blink());
}

void SpriteAnimation::Play() {
  time = 2;
  StartRoutine(Blink());
}

engine::Routine SpriteAnimation::Blink() {
  co_await engine::WaitSeconds(0.25f);
  // time is tested before each blink of 0.2 s, so 1.5 gives eight blinks.
  while (time > 0) {
    if (image) {
      image->color.a = 1;
      if (!Seq.empty()) image->sprite = Seq[static_cast<std::size_t>(index) % Seq.size()];
    }
    co_await engine::WaitSeconds(0.1f);
    if (image) image->color.a = 0;
    co_await engine::WaitSeconds(0.1f);
    if (!Seq.empty()) index = (index + 1) % static_cast<int>(Seq.size());
    time -= 0.2f;
  }
  object().SetActive(false);
}

}  // namespace ironrace
