/*
 * Plays and stops a set of particle systems together with the light on the same object. Awake must
 * run before Play, because it finds the light and registers the call that Play schedules.
 */
#include "effects/DetailedExplosion.h"

#include "effects/Fx.h"
#include "platform/render/light.h"

namespace ironrace {

void DetailedExplosion::Awake() {
  light_ = object().GetComponent<engine::Light>();
  RegisterCall("LightOff", [this] {
    if (light_) light_->SetEnabled(false);
  });
}

void DetailedExplosion::Play() {
  for (auto* p : ps) fx::Play(p);
  if (light_) {
    light_->SetEnabled(true);
    Schedule("LightOff", lightTime);
  }
}

void DetailedExplosion::Stop() {
  for (auto* p : ps) fx::Stop(p);
  if (light_) light_->SetEnabled(false);
}

}  // namespace ironrace
