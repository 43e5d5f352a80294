#include "powerups/DecoyScript.h"

#include "effects/EffectManager.h"
#include "effects/Fx.h"
#include "platform/render/renderer.h"

namespace ironrace {

void DecoyScript::Awake() {
  Damagable::Awake();
  renderers = object().GetComponentsInChildren<engine::MeshRenderer>(true);
  colors_.clear();
  for (auto* r : renderers) colors_.push_back(r ? r->material().color : engine::Color::White());
}

void DecoyScript::Tint(float alpha) {
  // Its own colours, only more or less clear.
  for (std::size_t i = 0; i < renderers.size(); ++i)
    if (renderers[i]) renderers[i]->material().color = engine::Color{colors_[i].r, colors_[i].g, colors_[i].b, alpha};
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
