/*
 * Awake finds the material and OnEnable starts the endless Glitches routine on it. Without a
 * material no routine starts, so Glitches uses the pointer unchecked.
 */
#include "effects/GlitchControl.h"

#include "platform/render/renderer.h"

namespace ironrace {

void GlitchControl::Awake() {
  if (!hologramMaterial)
    if (auto* r = object().GetComponent<engine::Renderer>()) hologramMaterial = &r->material();
}

void GlitchControl::OnEnable() {
  if (hologramMaterial) StartRoutine(Glitches());
}

engine::Routine GlitchControl::Glitches() {
  auto& rng = engine::Rng();
  for (;;) {
    if (rng.Value() <= glitchChance) {
      // The glow is read before it is dimmed and put back after the wait; a glow of 2 drops to
      // between 0.28 and 0.88.
      const float glow = hologramMaterial->GetFloat("_GlowIntensity");
      hologramMaterial->SetFloat("_GlitchIntensity", rng.Range(0.07f, 0.1f));
      hologramMaterial->SetFloat("_GlowIntensity", glow * rng.Range(0.14f, 0.44f));
      co_await engine::WaitSeconds(rng.Range(0.05f, 0.1f));
      hologramMaterial->SetFloat("_GlitchIntensity", 0);
      hologramMaterial->SetFloat("_GlowIntensity", glow);
    }
    co_await engine::WaitSeconds(glitchLoopWait);
  }
}

}  // namespace ironrace
