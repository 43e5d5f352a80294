// The power-up buttons of the HUD: charging from the tank's energy, firing, and the shuffle to the next
// card; and the choosing button of the menu.
#include <gmock/gmock.h>

#include "hud/UIManager.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "powerups/PowerupButton.h"
#include "powerups/PowerupChoosingButton.h"
#include "profile/GameManager.h"
#include "powerup_fixture.h"

namespace poweruptest {
namespace {

using State = ironrace::PowerupButton::buttonState;

ironrace::EquipedPowerUp Card(PowerUpTypes type, int energy, std::vector<float> buffs, int level = 1) {
  ironrace::CardInfo info;
  info.CardId = std::string(ironrace::ToString(type));
  info.Data.Energy = energy;
  info.Data.Buff = std::move(buffs);
  return {type, level, info};
}

class ButtonTest : public PowerUpTest {
 protected:
  // A battle whose loadout is one heal card (cost 4, 100 or 200 by level) and whose tank fills no energy
  // by itself.
  ironrace::PowerupButton* Button() {
    game->EquippedPowerUp = {Card(PowerUpTypes::Heal, 4, {100, 200}, 2)};
    Battle();
    player->EnergyFillSpeed = 0;
    ui = static_cast<ironrace::UIManager*>(lm->uiManager);
    EXPECT_FALSE(ui->EquippedButtons.empty());
    return ui->EquippedButtons.empty() ? nullptr : ui->EquippedButtons[0];
  }
  void SetEnergy(float e) {
    player->Energy = e;
    ui->EnergyChanged(e);
  }
  int Shuffles() {
    int n = 0;
    for (auto& e : engine::AudioSystem::Of(engine()).silent()->events()) n += e.clip == "shuffle";
    return n;
  }
  ironrace::UIManager* ui = nullptr;
};

TEST_F(ButtonTest, ChargesFromTheTanksEnergyAndLightsUpAtTheCost) {
  auto* b = Button();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->currentState, State::Filling) << "every button is loaded at the start";
  EXPECT_EQ(b->type, static_cast<int>(PowerUpTypes::Heal));
  EXPECT_FLOAT_EQ(b->buff, 200) << "the strength of the card's level";
  EXPECT_EQ(b->Energy, 4);
  EXPECT_EQ(b->EnergyText->text, "4");
  ASSERT_TRUE(b->CostBadge);
  EXPECT_TRUE(b->CostBadge->activeSelf()) << "the cost shows on its badge";
  EXPECT_TRUE(b->LowEnergy->activeSelf());

  SetEnergy(1);
  EXPECT_FLOAT_EQ(b->Fill->fillAmount, 0.75f);
  SetEnergy(4);
  EXPECT_TRUE(b->IsReady());
  EXPECT_FLOAT_EQ(b->Fill->fillAmount, 0);
  EXPECT_TRUE(b->Flash->activeSelf()) << "the ready flash";
  StepSeconds(0.2f);
  EXPECT_FALSE(b->LowEnergy->activeSelf());
  EXPECT_EQ(b->PowerUpImage->color, engine::Color::White());

  // The tank loses its energy (destroyed): back to Filling, the fill follows at the next change.
  SetEnergy(0);
  EXPECT_EQ(b->currentState, State::Filling);
  EXPECT_FLOAT_EQ(b->Fill->fillAmount, 0);
  SetEnergy(2);
  EXPECT_FLOAT_EQ(b->Fill->fillAmount, 0.5f);
}

TEST_F(ButtonTest, APressFiresOnceAtTheEndOfTheFrameThenShufflesToTheNextCard) {
  auto* b = Button();
  ASSERT_TRUE(b);
  b->Pressed();
  EXPECT_EQ(b->currentState, State::Filling) << "a press while filling does nothing";
  SetEnergy(6);
  player->Health = player->MaxHealth - 500;
  // Two presses in one frame start one use.
  b->Pressed();
  b->Pressed();
  EXPECT_EQ(b->currentState, State::NotActive);
  EXPECT_EQ(b->EnergyText->text, "");
  EXPECT_FALSE(b->CostBadge->activeSelf()) << "no empty badge on a spent button";
  EXPECT_FLOAT_EQ(player->Health, player->MaxHealth - 500) << "the use waits for the end of the frame";
  Step();
  EXPECT_FLOAT_EQ(player->Health, player->MaxHealth - 300);
  EXPECT_FLOAT_EQ(player->Energy, 2);
  EXPECT_EQ(game->Result.skills, 1);
  EXPECT_EQ(lm->PowerUpUses[static_cast<std::size_t>(PowerUpTypes::Heal)], 1);
  SetEnergy(5);
  EXPECT_EQ(b->currentState, State::NotActive) << "a spent button ignores the energy";

  StepSeconds(1.05f);
  EXPECT_FALSE(b->PowerUpImage->object().activeSelf());
  const int before = Shuffles();
  StepSeconds(1.0f);  // the next card comes in with the shuffle
  EXPECT_TRUE(b->PowerUpImage->object().activeSelf());
  StepSeconds(1.25f);
  EXPECT_EQ(Shuffles() - before, 12);
  // Enough energy at the end of the shuffle: Ready at once, without the flash.
  EXPECT_TRUE(b->IsReady());
  EXPECT_FALSE(b->Flash->activeSelf());
  EXPECT_EQ(b->EnergyText->text, "4");
  EXPECT_TRUE(b->CostBadge->activeSelf());
}

TEST_F(ButtonTest, ACardWithoutStrengthsKeepsTheStrengthTheButtonHad) {
  auto* b = Button();
  ASSERT_TRUE(b);
  b->Init(Card(PowerUpTypes::Armor, 3, {}));
  EXPECT_FLOAT_EQ(b->buff, 200);
  EXPECT_EQ(b->type, static_cast<int>(PowerUpTypes::Armor));
  // A level past the end of the table reads its last entry.
  b->Init(Card(PowerUpTypes::Armor, 3, {10, 20, 30}, 9));
  EXPECT_FLOAT_EQ(b->buff, 30);
}

TEST_F(ButtonTest, InTheTutorialAPressClosesItsPanelAndAUsedButtonStaysEmpty) {
  auto* b = Button();
  ASSERT_TRUE(b);
  lm->IsTutorial = true;
  int attackPanels = 0, airStrikePanels = 0;
  b->CloseAttackPowerUpTutorial = [&] { ++attackPanels; };
  b->ClosePowerUpTutorial = [&] { ++airStrikePanels; };
  b->Pressed();  // not ready: the panel still closes
  EXPECT_EQ(attackPanels, 1);
  SetEnergy(10);
  b->Pressed();
  StepSeconds(4);
  EXPECT_FALSE(b->PowerUpImage->object().activeSelf());
  EXPECT_EQ(b->currentState, State::NotActive);
  EXPECT_EQ(airStrikePanels, 0);
}

TEST(ChoosingButton, SnapsBesideASlotAndBack) {
  engine::log::SetConsole(false);
  engine::Engine e;
  auto* o = e.CreateObject("Choice");
  engine::RectTransform::Of(*o).SetAnchoredPosition({10, 20});
  auto* c = o->AddComponent<ironrace::PowerupChoosingButton>();
  e.Frame();
  auto* slot = reinterpret_cast<ironrace::Slot*>(0x10);
  c->GetChose(slot, {100, 100});
  EXPECT_TRUE(c->choosen);
  EXPECT_EQ(engine::RectTransform::Of(*o).anchoredPosition(), (engine::Vec2{150, 50}));
  EXPECT_EQ(c->GetBack(), slot);
  EXPECT_FALSE(c->choosen);
  EXPECT_EQ(engine::RectTransform::Of(*o).anchoredPosition(), (engine::Vec2{10, 20}));
}

}  // namespace
}  // namespace poweruptest
