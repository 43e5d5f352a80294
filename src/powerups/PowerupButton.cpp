/*
 * Runs one power-up button through its cycle. SetEnergy moves it between Filling and Ready as the
 * tank's energy changes; a press on a ready button makes it NotActive, applies the power-up and,
 * about two seconds later, draws a new card. That card is shuffled in, and only then does the
 * button return to Filling or Ready. Type, strength and cost always come from the card last taken.
 */
#include "powerups/PowerupButton.h"

#include <algorithm>
#include <string>

#include "audio/GameSFXManager.h"
#include "battle/core/Battle.h"
#include "platform/ui/text.h"
#include "profile/GameManager.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

namespace {
const engine::Color kDim{0.3f, 0.3f, 0.3f, 1};
}  // namespace

void PowerupButton::Awake() { levelManager = Battle::Instance(); }

Battle* PowerupButton::Driver() const { return levelManager ? levelManager : Battle::Instance(); }

float PowerupButton::TankEnergy() const {
  Battle* b = Driver();
  auto* tank = b ? dynamic_cast<PlayerTank*>(b->PlayerTarget()) : nullptr;
  return tank ? tank->Energy : 0.0f;
}

void PowerupButton::SetText(const std::string& text) {
  if (EnergyText) EnergyText->text = text;
  if (CostBadge) CostBadge->SetActive(!text.empty());
}

void PowerupButton::Take(const EquipedPowerUp& card) {
  type = static_cast<int>(card.Type);
  // A card without a strength table keeps the strength the button had; a level outside the table takes
  // its nearest end rather than reading past it.
  const auto& table = card.Info.Data.Buff;
  // With three strengths, level 0 or 1 reads the first entry and level 5 the third.
  if (!table.empty())
    buff = table[static_cast<std::size_t>(std::clamp(card.Level, 1, static_cast<int>(table.size())) - 1)];
  Energy = card.Info.Data.Energy;
}

void PowerupButton::Init(const EquipedPowerUp& card) {
  Take(card);
  if (PowerUpImage) {
    PowerUpImage->object().SetActive(true);
    if (type >= 0 && type < static_cast<int>(PowerupIcons.size()))
      PowerUpImage->sprite = PowerupIcons[static_cast<std::size_t>(type)];
  }
  // Starts as Filling whatever energy the tank has; the next SetEnergy makes it Ready if that is
  // enough.
  currentState = buttonState::Filling;
  SetIcon();
  if (Fill) Fill->fillAmount = 1;
  SetText(std::to_string(Energy));
}

void PowerupButton::Set(const EquipedPowerUp& card) {
  Take(card);
  Show();
}

void PowerupButton::Show() {
  StartRoutine(SwitchSprites(type));
  if (PowerUpImage) PowerUpImage->object().SetActive(true);
}

void PowerupButton::SetEnergy(float energy) {
  switch (currentState) {
    case buttonState::NotActive:
      return;
    case buttonState::Filling: {
      const float cost = static_cast<float>(Energy);
      // The fill covers the share still missing: cost 4 with energy 1 gives 0.75. A cost of 0
      // skips the division and is ready at once.
      if (Fill) Fill->fillAmount = cost > 0 ? 1 - std::min(1.0f, energy / cost) : 0;
      if (energy >= cost) {
        if (Fill) Fill->fillAmount = 0;
        currentState = buttonState::Ready;
        StartRoutine(setIconActive());
      }
      return;
    }
    case buttonState::Ready:
      // The fill follows at the next change.
      if (energy < static_cast<float>(Energy)) {
        currentState = buttonState::Filling;
        SetIcon();
      }
      return;
  }
}

void PowerupButton::SetIcon() {
  if (LowEnergy) LowEnergy->SetActive(currentState == buttonState::Filling);
  if (PowerUpImage) PowerUpImage->color = currentState == buttonState::Ready ? engine::Color::White() : kDim;
}

void PowerupButton::ShowTimer() {
  if (CoolDown) CoolDown->SetActive(true);
}

void PowerupButton::Pressed() {
  Battle* b = Driver();
  if (b && b->IsTutorial) {
    // The tutorial tip closes on any press, even when the button is not ready to fire.
    auto& close = type == static_cast<int>(PowerUpTypes::AirStrike) ? ClosePowerUpTutorial : CloseAttackPowerUpTutorial;
    if (close) close();
  }
  if (currentState == buttonState::Ready) StartRoutine(WaitOneFrame());
}

void PowerupButton::Close() {
  Battle* b = Driver();
  if (b && b->IsTutorial) return;  // in the tutorial a used button stays empty
  // Without a game or a drawn card the button stays hidden and NotActive.
  if (GameManager* game = GameManager::Instance)
    if (const EquipedPowerUp* card = game->DrawRandomPowerUp()) Set(*card);
}

void PowerupButton::Play(engine::SceneObject* animation) {
  if (animation) StartRoutine(Animate(animation));
}

engine::Routine PowerupButton::Animate(engine::SceneObject* animation) {
  animation->SetActive(true);
  co_await engine::WaitSeconds(kFlashSeconds);
  animation->SetActive(false);
}

engine::Routine PowerupButton::setIconActive() {
  Play(Flash);
  co_await engine::WaitSeconds(0.15f);
  // The state is read after the wait, so the icon stays dim if the energy has dropped below the
  // cost meanwhile.
  SetIcon();
}

engine::Routine PowerupButton::WaitOneFrame() {
  SetText("");
  // Set before the wait, so that a further press during it starts no second use and energy changes
  // are ignored.
  currentState = buttonState::NotActive;
  co_await engine::WaitEndOfFrame();
  StartRoutine(ApplyPowerUp());
}

engine::Routine PowerupButton::ApplyPowerUp() {
  // Counted before the kind is checked: a type that is no valid kind applies nothing but still
  // runs the animations and draws the next card.
  if (GameManager* game = GameManager::Instance) game->Result.skills += 1;
  if (auto kind = PowerUpTypeFromInt(type))
    if (Battle* b = Driver()) b->ApplyPowerUp(*kind, buff, Energy);
  Play(Flash);
  Play(Effect);
  co_await engine::WaitSeconds(1.0f);
  if (PowerUpImage) PowerUpImage->object().SetActive(false);
  co_await engine::WaitSeconds(1.0f);
  Close();
}

// After a use the state is still NotActive during the shuffle, so the new card cannot be fired
// before it ends.
engine::Routine PowerupButton::SwitchSprites(int kind) {
  for (int i = 0; i < kShuffleSteps; ++i) {
    if (PowerUpImage && !PowerupIcons.empty())
      PowerUpImage->sprite = PowerupIcons[static_cast<std::size_t>(i) % PowerupIcons.size()];
    if (auto* sfx = GameSFXManager::Instance()) sfx->PlayClip("shuffle");
    co_await engine::WaitSeconds(kShuffleStep);
  }
  if (PowerUpImage && kind >= 0 && kind < static_cast<int>(PowerupIcons.size()))
    PowerUpImage->sprite = PowerupIcons[static_cast<std::size_t>(kind)];
  Play(Effect);
  // Read from the tank here because SetEnergy ignored every change while the button was NotActive.
  const float energy = TankEnergy();
  // Straight to the state: no ready flash here.
  currentState = energy >= static_cast<float>(Energy) ? buttonState::Ready : buttonState::Filling;
  SetText(std::to_string(Energy));
  // Must follow the new state, since in NotActive it would return without updating the fill.
  SetEnergy(energy);
  SetIcon();
}

}  // namespace ironrace
