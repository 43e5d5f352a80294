// The battle message banner about the opponent's state (on fire, zapped, destroyed).
#pragma once

#include <string>

#include "hud/HudText.h"
#include "platform/core/engine.h"

namespace engine {
class Image;
class UITransform;
}

namespace ironrace {

class Damagable;

class MessageScript : public engine::Component {
 public:
  engine::SceneObject* Message = nullptr;        // the banner
  // The animations of the "destroyed" picture, of the health fill and of the banner, found when the
  // banner starts (none: they show and hide at once); tankAnim is the one the current message uses.
  engine::UITransform* DestroyedAnim = nullptr;
  engine::UITransform* FillTankAnim = nullptr;
  engine::UITransform* tankAnim = nullptr;
  engine::UITransform* MessageAnim = nullptr;
  HudText MessageText;                           // the banner's line
  engine::SceneObject* ZapEffect = nullptr;
  engine::SceneObject* TankDestoyed = nullptr;
  float Fill = 1;                                // the opponent's health inside the banner
  engine::Image* FillImage = nullptr;            // shows Fill in fillColor; none in a HUD without looks
  engine::SceneObject* FillPanel = nullptr;      // what shows and hides with the fill; the fill's own object when unset
  Damagable* enemyTank = nullptr;
  engine::Color FireColor{1, 0.45f, 0, 1};
  engine::Color ZapColor{0.3f, 0.6f, 1, 1};
  bool healthUpdate = false;
  float hideTimer = 0;
  bool messageOn = false;
  bool isDestroyed = false;

  void Start() override;
  void Update() override;
  void ShowFireMessage();
  void ShowZapMessage();
  void DestroyedMessage();
  void Hide();

  engine::Color fillColor{1, 1, 1, 1};  // colour of the health fill in the current message

 private:
  engine::Routine FindOpponent();
  float HealthRatio() const;
  void Open(const char* text, float seconds);
  void ShowFill(bool shown);
  engine::SceneObject* FillObject() const;
  // Plays `anim` backwards and then hides `obj`; hides it at once without an animation.
  void HideBy(engine::UITransform* anim, engine::SceneObject* obj);
};

}  // namespace ironrace
