// One power-up button of the battle HUD. It carries one equipped card at a time: shows the card's icon
// and cost, dims itself and shows the missing share while the tank's energy is below the cost, lights up
// when the cost is reached, fires the card when pressed, and then draws the next card of the loadout
// with a short slot-machine shuffle.
//
// States: NotActive (ignores energy; from a valid press until the next card is in), Filling, Ready.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/graphic.h"
#include "profile/Cards.h"

namespace engine {
class Text;
}

namespace ironrace {

class Battle;

class PowerupButton : public engine::Component {
 public:
  enum class buttonState : int { NotActive = 0, Filling = 1, Ready = 2 };

  static constexpr int kShuffleSteps = 12;
  static constexpr float kShuffleStep = 0.1f;   // seconds per shuffled icon
  static constexpr float kFlashSeconds = 0.3f;  // how long the flash and burst animations show

  int type = 0;                          // PowerUpTypes of the card
  engine::Text* EnergyText = nullptr;    // the cost; empty while the button is spent
  engine::SceneObject* CostBadge = nullptr;  // the badge under the cost, shown while there is one
  int Energy = 0;                        // the cost
  int ReloadTime = 0;
  engine::SceneObject* Flash = nullptr;  // played on becoming ready and on firing
  engine::SceneObject* Effect = nullptr; // played on firing and at the end of the shuffle
  bool isFilling = false;
  Battle* levelManager = nullptr;
  engine::Image* PowerUpImage = nullptr;
  engine::SceneObject* CoolDown = nullptr;
  engine::Text* CoolDownTimer = nullptr;
  std::vector<engine::SpriteHandle> PowerupIcons;  // by kind number
  engine::SceneObject* LowEnergy = nullptr;        // shown exactly while Filling
  engine::Image* Fill = nullptr;                   // missing share of the cost: 1 all missing, 0 ready
  float buff = 0;
  float timer = 0, OriginalFill = 0;
  buttonState currentState = buttonState::NotActive;
  // The battle tutorial's panels a press closes (the tutorial sets them).
  std::function<void()> ClosePowerUpTutorial, CloseAttackPowerUpTutorial;

  bool IsReady() const { return currentState == buttonState::Ready; }

  // A card without the shuffle (battle start).
  void Init(const EquipedPowerUp& equipedPowerUp);
  // A card with the shuffle.
  void Set(const EquipedPowerUp& equipedPowerUp);
  void Show();
  void SetEnergy(float energy);
  void Pressed();
  void SetIcon();
  void ShowTimer();
  void Close();

  void Awake() override;

 private:
  void Take(const EquipedPowerUp& card);
  void SetText(const std::string& text);
  void Play(engine::SceneObject* animation);
  float TankEnergy() const;
  Battle* Driver() const;
  engine::Routine setIconActive();
  engine::Routine WaitOneFrame();
  engine::Routine ApplyPowerUp();
  engine::Routine SwitchSprites(int kind);
  engine::Routine Animate(engine::SceneObject* animation);
};

}  // namespace ironrace
