/*
 * Counts one dissolve down in seconds, writes the time left into the material and runs the
 * callback when it reaches zero.
 */
#include "effects/DisolveEffect.h"

#include "platform/render/renderer.h"

namespace ironrace {

namespace {
constexpr float kSeconds = 3.0f;
}

engine::Material* DisolveEffect::Material() {
  if (!DissolveMaterial)
    if (auto* r = object().GetComponent<engine::Renderer>()) DissolveMaterial = &r->material();
  return DissolveMaterial;
}

void DisolveEffect::Prepare() {
  if (auto* m = Material()) m->SetFloat("_Amount", 1);
}

void DisolveEffect::Play(std::function<void()> onFinished) {
  // Playing again before the end restarts the countdown and replaces the callback; the earlier one
  // is then not called.
  finished = std::move(onFinished);
  object().SetActive(true);
  time = kSeconds;
  active = true;
}

void DisolveEffect::Update() {
  if (!active) return;
  // Written before the time is reduced, so a play shows the full 3 first and no value below zero.
  if (auto* m = Material()) m->SetFloat("_Amount", time);
  time -= engine::DeltaTime();
  if (time > 0) return;
  active = false;
  // The callback may reuse this effect; take it first.
  auto done = std::move(finished);
  finished = nullptr;
  if (done) done();
  object().SetActive(false);
  if (auto* m = Material()) m->SetFloat("_Amount", 1);
}

}  // namespace ironrace
