#include "hud/InGamePopup.h"

#include "hud/UIManager.h"

namespace ironrace {

void InGamePopup::Show(int reward) {
  object().SetActive(true);
  Reward = std::to_string(reward);
  // In 64 bits: twice the largest int still reads as a number.
  Double = std::to_string(2 * static_cast<long long>(reward));
}

void InGamePopup::OKPressed() {
  if (UIManager* ui = UIManager::Instance()) ui->GoToMenu();
}

void RestartButton::Restart() { engine().LoadScene(engine().activeScene()); }

}  // namespace ironrace
