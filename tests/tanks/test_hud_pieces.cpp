// The tank panel and the floating health bar.
#include "tank_fixture.h"

#include "hud/HealthUI.h"
#include "hud/TankInfoScript.h"
#include "platform/render/camera.h"
#include "platform/ui/graphic.h"

namespace tanktest {
namespace {

class HudPiecesTest : public TankScene {
 protected:
  // From (0,20,-20) a pitch of 45 degrees looks at the origin, so objects placed near it have a
  // usable screen point.
  HudPiecesTest() {
    auto* cam = engine().CreateObject("MainCamera");
    cam->tag = "MainCamera";
    cam->SetPosition({0, 20, -20});
    cam->SetEulerAngles({45, 0, 0});
    camera = cam->AddComponent<engine::Camera>();
  }
  engine::Camera* camera = nullptr;
};

TEST_F(HudPiecesTest, TankPanelBarsSettleOnTheNewValues) {
  AddRoute({{0, 0, 500}, {0, 0, 1000}});
  auto* tank = AddTank<ironrace::PlayerTank>();
  tank->MaxEnergy = 200;
  auto* panel = engine().CreateObject("TankInfo");
  auto* info = panel->AddComponent<ironrace::TankInfoScript>();
  info->playerTank = tank;
  info->healthBar = engine().CreateObject("Health", panel)->AddComponent<engine::Image>();
  info->energyBar = engine().CreateObject("Energy", panel)->AddComponent<engine::Image>();
  // Starting from an empty bar makes the later fill values direct shares of the whole rise.
  info->energyBar->fillAmount = 0;
  Step();
  // Set after the first step, so nothing done at the start can overwrite these values; with no
  // refill, energy changes only where the test sets it.
  tank->Health = tank->MaxHealth = 1000;
  tank->EnergyFillSpeed = 0;

  tank->speedFactor = 0.6f;  // no driving multiplier: exactly the hit
  tank->TakeHit(850);
  info->ChangeHealth();
  Run(0.2f);
  // The target is (1000 - 850) / 1000 = 0.15. After 0.2 s the bar is still on its way down, yet
  // its colour is already the critical one.
  EXPECT_GT(info->healthBar->fillAmount, 0.15f);
  EXPECT_LT(info->healthBar->fillAmount, 1.0f);
  EXPECT_EQ(info->healthBar->color, info->CriticalHealthColor) << "at 15 % the bar shows critical";
  Run(0.2f);
  EXPECT_NEAR(info->healthBar->fillAmount, 0.15f, 1e-5f);
  EXPECT_FALSE(info->healUpdate);

  tank->Energy = 100;
  info->EnergyChanged();
  Run(0.5f);
  // 100 of 200 energy is a target of 0.5, so halfway through a rise of about one second the bar
  // reads 0.25.
  EXPECT_NEAR(info->energyBar->fillAmount, 0.25f, 0.02f);
  EXPECT_GT(panel->localScale().x, 1.15f) << "the panel swells on a gain";
  Run(0.6f);
  EXPECT_NEAR(info->energyBar->fillAmount, 0.5f, 1e-5f);
  EXPECT_EQ(info->energyBar->color, info->startEnergyColor);
  // Exact equality matters: a swell that ended slightly off 1 would build up over repeated gains.
  EXPECT_EQ(panel->localScale().x, 1);
  // It floats beside the tank on the screen.
  const Vec3 screen = camera->WorldToScreenPoint(tank->object().position());
  EXPECT_NEAR(panel->position().x, screen.x + info->Offset.x, 1e-2f);
}

TEST_F(HudPiecesTest, HealthBarFollowsItsObjectAndClampsItsFill) {
  auto* target = engine().CreateObject("Gun");
  target->SetPosition({3, 0, 10});
  auto* bar = engine().CreateObject("Bar");
  auto* ui = bar->AddComponent<ironrace::HealthUI>();
  ui->HealthFill = bar->AddComponent<engine::Image>();
  ui->Warning = engine().CreateObject("Warning", bar);
  // Switched off first, so that the check after ShowWarning proves the call did something.
  ui->Warning->SetActive(false);
  ui->Set(target);
  Step();
  const Vec3 screen = camera->WorldToScreenPoint(target->position());
  EXPECT_NEAR(bar->position().x, screen.x, 1e-2f);
  // The bar sits 100 screen units above its object's projected point, not above it in the world.
  EXPECT_NEAR(bar->position().y, screen.y + 100, 1e-2f);
  // NaN compares false with everything, so both checks below would also fail if it passed through
  // to the fill.
  for (float bad : {-3.0f, 7.0f, std::nanf("")}) {
    ui->SetHealth(bad);
    EXPECT_GE(ui->HealthFill->fillAmount, 0);
    EXPECT_LE(ui->HealthFill->fillAmount, 1);
  }
  ui->ShowWarning();
  EXPECT_TRUE(ui->Warning->activeSelf());
  ui->HideWarning();
  EXPECT_FALSE(ui->Warning->activeSelf());
}

}  // namespace
}  // namespace tanktest
