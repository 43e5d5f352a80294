// The battle message banner about the opponent's state (on fire, zapped, destroyed).
#pragma once

#include <string>

#include "hud/HudText.h"
#include "platform/core/engine.h"

namespace engine {
class Image;
}

namespace ironrace {

class Damagable;

class MessageScript : public engine::Component {
 public:
  engine::SceneObject* Message = nullptr;        // the banner
  HudText MessageText;                           // the banner's line
  engine::SceneObject* ZapEffect = nullptr;
  engine::SceneObject* TankDestoyed = nullptr;
  float Fill = 1;                                // the opponent's health inside the banner
  engine::Image* FillImage = nullptr;            // shows Fill in fillColor; none in a HUD without looks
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
};

}  // namespace ironrace
