#include "powerups/DecoyScript.h"

#include "effects/EffectManager.h"
#include "effects/Fx.h"
#include "platform/render/renderer.h"

namespace ironrace {

void DecoyScript::Awake() {
  Damagable::Awake();
  renderers = object().GetComponentsInChildren<engine::MeshRenderer>(true);
}

void DecoyScript::Tint(float alpha) {
  for (auto* r : renderers)
    if (r) r->material().color = engine::Color{1, 1, 1, alpha};
}

void DecoyScript::Reset(float health) {
  Health = health;
  placed = false;
  timer = damage = 0;
  object().SetActive(true);
  Tint(0.5f);
}

void DecoyScript::Set() {
  placed = true;
  Tint(1);
  fx::Play(Effect);
}

void DecoyScript::Die() {
  if (!object().activeSelf()) return;
  if (auto* fx = EffectManager::Instance()) fx->GunExploded(object().position() + engine::math::kUp);
  // Back to the pool; the guns that aimed at it see it gone (inactive) and go back to the tank.
  object().SetActive(false);
}

}  // namespace ironrace
