// The power-ups drawn in a hidden window under Xvfb: each kind's effect puts its own colour on the
// picture where the camera projects it (and the colour was not there before the kind was fired), so a
// look that goes missing, shrinks to nothing or lands somewhere else fails here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "battle/LevelManager.h"
#include "effects/EffectManager.h"
#include "hud/UIManager.h"
#include "hud/WidgetTree.h"
#include "platform/render/canvas/canvas_pass.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "platform/render/renderer.h"
#include "powerups/DecoyPowerUp.h"
#include "powerups/DecoyScript.h"
#include "powerups/PowerupButton.h"
#include "platform/ui/text.h"
#include "scenes/BattleRunner.h"
#include "support/engine_fixture.h"
#include "support/gl_picture.h"
#include "support/widget_tree_find.h"
#include "tanks/PlayerTank.h"
#include "tanks/TankAI.h"

namespace {

using engine::Vec3;
using ironrace::PowerUpTypes;
using testsupport::Picture;
using testsupport::Rgb;

constexpr int kW = 480, kH = 270;

// The effects' colour families; none of them is the sand's, the road's or either tank's.
bool Green(const Rgb& c) { return c.g > c.r + 0.2f && c.g > c.b + 0.1f; }
bool Cyan(const Rgb& c) { return c.g > 0.6f && c.b > 0.7f && c.r < c.g - 0.1f; }
bool Violet(const Rgb& c) { return c.r > c.g + 0.08f && c.b > c.g + 0.25f; }
bool Flame(const Rgb& c) { return c.r > 0.8f && c.g > 0.3f && c.b < 0.6f * c.g && c.r > c.b + 0.45f; }
// The bomb's olive body (or the flame at its tail).
bool Bomb(const Rgb& c) { return (c.g > c.b + 0.05f && c.g >= c.r && c.g < 0.55f) || Flame(c); }
// The armour's bubble over the road: the grey of the road turned blue.
bool Tinted(const Rgb& c) { return c.b > c.r + 0.12f; }

class PowerUpLooksTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Begin({}));
    // The opponent drives beside (and through) the player's tank and would cover its effects now and
    // then: it is still there, only not drawn, again after each step (a respawn draws it again).
    Hide(*Level()->EnemyAITank);
    hidden_ = Level()->EnemyAITank;
    Steps(60);
  }
  // A battle started, the opponent with `aiLoadout`; the tests fire the kinds themselves.
  void Begin(std::vector<PowerUpTypes> aiLoadout) {
    std::string error;
    ASSERT_TRUE(rig_.Open(engine(), kW, kH, error)) << error;
    ironrace::BattleRunOptions o;
    o.route = 2;
    o.seed = 5;
    o.pilot = false;
    o.loadout = std::vector<PowerUpTypes>{};
    o.aiLoadout = std::move(aiLoadout);
    runner_ = std::make_unique<ironrace::BattleRunner>(engine(), o);
    ASSERT_TRUE(runner_->Start(error)) << error;
    for (int i = 0; i < 60 * 30 && Level()->currentState != ironrace::GameState::Started; ++i) runner_->Step();
    ASSERT_EQ(Level()->currentState, ironrace::GameState::Started);
  }
  static void Hide(engine::SceneObject& tank) {
    for (auto* r : tank.GetComponentsInChildren<engine::MeshRenderer>(true)) r->SetEnabled(false);
  }
  void TearDown() override {
    if (HasFailure()) rig_.Save(testing::TempDir() + "powerup_looks_failure.png");
  }

  ironrace::LevelManager* Level() const { return ironrace::LevelManager::Instance(); }
  ironrace::PlayerTank* Tank() const { return Level()->PlayerTank; }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) {
      runner_->Step();
      if (hidden_) Hide(*hidden_);
    }
  }
  // Fires a targeted kind at `at`, as the driver does once the finger is lifted there.
  void FireAt(PowerUpTypes kind, float buff, const Vec3& at) {
    Level()->ApplyPowerUp(kind, buff, 0);
    ASSERT_TRUE(Level()->waitingForTarget);
    Level()->MouseDown(kind, at);
    Level()->waitingForTarget = false;
    Level()->ApplyPowerUp(kind, at);
  }
  // The share of the pixels within `radius` of where the camera puts `world` that pass `test`; 0 when
  // the point is off the picture.
  float ShareAt(const Vec3& world, int radius, const std::function<bool(const Rgb&)>& test) const {
    const Vec3 s = engine::Camera::main()->WorldToScreenPoint(world);
    const int x = static_cast<int>(s.x), y = kH - static_cast<int>(s.y);
    if (s.z <= 0 || x < 0 || y < 0 || x >= kW || y >= kH) return 0;
    return rig_.Read().ShareNear(x, y, radius, test);
  }
  Vec3 Body() const { return Body(Tank()->object()); }
  Vec3 Side(float out) const { return Side(Tank()->object(), out); }
  static Vec3 Body(const engine::SceneObject& tank) { return tank.position() + Vec3(0, 1, 0); }
  static Vec3 Side(const engine::SceneObject& tank, float out) {
    const Vec3 f = tank.forward();
    return Body(tank) + Vec3(f.z, 0, -f.x) * out;
  }

  testsupport::GlPictureRig rig_;
  std::unique_ptr<ironrace::BattleRunner> runner_;
  engine::SceneObject* hidden_ = nullptr;  // the tank kept out of the picture
};

// The kinds that show on the own tank: the repair's green, the armour's bubble beside the hull, the
// speed streaks behind it, the slow-down's violet cloud on it.
TEST_F(PowerUpLooksTest, OwnTankKindsShowOnTheTank) {
  struct Case {
    const char* kind;
    std::function<void()> fire;
    int frames;
    std::function<Vec3()> where;
    int radius;
    bool (*colour)(const Rgb&);
    float share;
  };
  const Case cases[] = {
      {"Heal", [&] { Level()->ApplyPowerUp(PowerUpTypes::Heal, 100, 0); }, 8, [&] { return Body(); }, 10, Green, 0.2f},
      {"Speed", [&] { Level()->ApplyPowerUp(PowerUpTypes::Speed, 5, 0); }, 20,
       [&] { return Side(1.15f) - Tank()->object().forward() * 3.0f - Vec3(0, 0.5f, 0); }, 5, Cyan, 0.15f},
      {"SlowDownOther", [&] { Level()->offenseAttack(PowerUpTypes::SlowDownOther, 1); }, 20, [&] { return Body(); }, 12,
       Violet, 0.15f},
      // Last: armour this strong lasts to the end.
      {"Armor", [&] { Level()->ApplyPowerUp(PowerUpTypes::Armor, 1e6f, 0); }, 10, [&] { return Side(2.0f); }, 3, Tinted, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Steps(1);
    // Below the bar before: a turning tank's own blue can reach the armour's sample beside it.
    EXPECT_LT(ShareAt(c.where(), c.radius, c.colour), c.share) << "the colour is there before the kind is fired";
    c.fire();
    Steps(c.frames);
    // The most it shows within a second: a hit flash or a turn can thin a look for a few frames.
    float share = ShareAt(c.where(), c.radius, c.colour);
    for (int i = 0; i < 6 && share <= c.share; ++i) {
      Steps(10);
      share = std::max(share, ShareAt(c.where(), c.radius, c.colour));
    }
    EXPECT_GT(share, c.share);
    Steps(200);  // every effect of this case is over before the next
  }
}

// The opponent's heal and armour show on its own tank as the player's do on the player's: the AI only
// simulates them, so nothing but the looks puts them on the picture.
class OpponentLooksTest : public PowerUpLooksTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Begin({PowerUpTypes::Heal, PowerUpTypes::Armor}));
    ai_ = Level()->EnemyAITank->GetComponent<ironrace::TankAI>();
    ASSERT_NE(ai_, nullptr);
    // It uses a kind only when told here; the player's (blue) tank is not drawn.
    ai_->EnergyFillSpeed = 0;
    ai_->Energy = 0;
    Hide(Tank()->object());
    hidden_ = &Tank()->object();
    Steps(30);
  }
  void Use(PowerUpTypes kind) {
    const auto& cards = ai_->equipedPowerUps;
    const auto it = std::find_if(cards.begin(), cards.end(), [&](const auto& c) { return c.Type == kind; });
    ASSERT_NE(it, cards.end());
    ai_->currentPowerUp = static_cast<int>(it - cards.begin());
    ai_->UsePowerUp();
  }
  ironrace::TankAI* ai_ = nullptr;
};

TEST_F(OpponentLooksTest, HealAndArmourShowOnTheOpponentsTank) {
  const engine::SceneObject& tank = ai_->object();
  Steps(1);
  ASSERT_LT(ShareAt(Body(tank), 10, Green), 0.02f) << "green before the heal";
  ASSERT_GT(ShareAt(Body(tank), 10, [](const Rgb&) { return true; }), 0.9f) << "the opponent is off the picture";
  Use(PowerUpTypes::Heal);
  Steps(8);
  EXPECT_GT(ShareAt(Body(tank), 10, Green), 0.2f);

  Steps(120);
  EXPECT_LT(ShareAt(Side(tank, 2.0f), 3, Tinted), 0.02f) << "tinted before the armour";
  Use(PowerUpTypes::Armor);
  ASSERT_GT(ai_->noDamage, 0);
  Steps(10);
  EXPECT_GT(ShareAt(Side(tank, 2.0f), 3, Tinted), 0.5f);
  // Once its engagements without damage are spent, the bubble goes.
  ai_->noDamage = 0;
  Steps(2);
  EXPECT_LT(ShareAt(Side(tank, 2.0f), 3, Tinted), 0.02f);
}

// The missiles of the attacks fly where their bodies are and read by their colour: the plasma's cyan orb
// and the fire missile's ball of flame coming at the own tank, the air strike's bomb falling.
TEST_F(PowerUpLooksTest, EffectMissilesShowWhereTheyFly) {
  auto* fx = ironrace::EffectManager::Instance();
  ASSERT_NE(fx, nullptr);
  struct Case {
    const char* kind;
    std::function<void()> fire;
    ironrace::DirectMissle* missile;
    bool (*colour)(const Rgb&);
  };
  // Far enough ahead that the tank is not yet there when the bomb falls a second later.
  auto ahead = [&] { return Tank()->GetPositionInfront(20) + Vec3(0, 0.2f, 0); };
  const Case cases[] = {
      {"Plasma", [&] { Level()->offenseAttack(PowerUpTypes::Plasma, 1); }, &fx->PlasmaMissle, Cyan},
      {"Fire", [&] { Level()->offenseAttack(PowerUpTypes::Fire, 0.01f); }, &fx->FireMissle, Flame},
      {"AirStrike", [&] { FireAt(PowerUpTypes::AirStrike, 1, ahead()); }, &fx->AirStrikeMissle, Bomb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    c.fire();
    // Until the body has flown about half its way (the air strike first waits a second).
    int seen = 0;
    for (int i = 0; i < 120 && seen < 3; ++i) {
      Steps(1);
      if (c.missile->State != 1 || !c.missile->Missle) continue;
      const Vec3 at = c.missile->Missle->position();
      if (engine::math::Distance(at, c.missile->staticPosition) > 5) continue;
      ++seen;
      EXPECT_GT(ShareAt(at, 4, c.colour), 0.15f) << "frame " << i;
    }
    EXPECT_EQ(seen, 3) << "the missile never flew on the picture";
    Steps(120);
  }
}

// What stays on the road: the napalm's strip burns on after its strike, the decoy stands where it was
// set as a cyan tank, the EMP's pulse races out over the road around the tank.
TEST_F(PowerUpLooksTest, GroundKindsShowWhereTheyAre) {
  const Vec3 ahead = Tank()->GetPositionInfront(22) + Vec3(0, 0.2f, 0);
  auto* fx = ironrace::EffectManager::Instance();
  FireAt(PowerUpTypes::Napalm, 1, ahead);
  // The three blasts land about 1.5 s later; half a second after the last the strip still burns.
  Steps(60 * 2 + 20);
  int burning = 0;
  for (const auto& m : fx->NapalmMissle)
    if (ShareAt(m.Blast->object().position() + Vec3(0, 1, 0), 6, Flame) > 0.2f) ++burning;
  EXPECT_GE(burning, 2) << "of the napalm's three fires";
  Steps(60 * 3);

  auto* decoys = dynamic_cast<ironrace::DecoyPowerUp*>(Level()->PowerUps[static_cast<std::size_t>(PowerUpTypes::Decoy)]);
  ASSERT_NE(decoys, nullptr);
  const Vec3 spot = Tank()->GetPositionInfront(16) + Vec3(0, 0.2f, 0);
  FireAt(PowerUpTypes::Decoy, 1e6f, spot);
  Steps(30);
  ironrace::DecoyScript* decoy = nullptr;
  for (auto* d : decoys->Decoys)
    if (d->object().activeSelf() && d->placed) decoy = d;
  ASSERT_NE(decoy, nullptr);
  EXPECT_GT(ShareAt(decoy->object().position() + Vec3(0, 0.9f, 0), 4, Cyan), 0.4f);

  auto cyanOnPicture = [&] { return rig_.Read().Count(Cyan); };
  Steps(60 * 3);
  const int before = cyanOnPicture();
  Level()->ApplyPowerUp(PowerUpTypes::EMP, 1, 0);
  Steps(12);
  EXPECT_GT(cyanOnPicture(), before + kW * kH / 50) << "the pulse covers a fiftieth of the picture at least";
}

// The power-up buttons' costs: dark figures on a bright yellow badge at each card's corner, on every
// button whatever its card (the repair's green card included).
class CostBadgePictureTest : public testsupport::EngineTest {
 protected:
  static constexpr int kHudW = 960, kHudH = 540;
  void TearDown() override {
    if (HasFailure()) rig_.Save(testing::TempDir() + "cost_badge_failure.png");
    rig_.renderer().SetCanvasDrawer(nullptr);
    canvas_.reset();
  }
  // The share of the pixels near a point of a widget's rectangle (fx, fy from its middle, in its size).
  template <class Test>
  float ShareIn(const Picture& p, const nlohmann::ordered_json& widget, float fx, float fy, int radius, Test test) {
    const auto& r = widget["rect"];
    const float cx = (r[0].get<float>() + r[2].get<float>() * (0.5f + fx)) * kHudW / 1920;
    const float cy = (r[1].get<float>() + r[3].get<float>() * (0.5f + fy)) * kHudH / 1080;
    return p.ShareNear(static_cast<int>(cx), kHudH - static_cast<int>(cy), radius, test);
  }

  testsupport::GlPictureRig rig_;
  std::unique_ptr<engine::canvas::CanvasPass> canvas_;
};

TEST_F(CostBadgePictureTest, EveryButtonShowsItsCostDarkOnABrightBadge) {
  std::string error;
  ASSERT_TRUE(rig_.Open(engine(), kHudW, kHudH, error)) << error;
  canvas_ = engine::canvas::CanvasPass::Create(engine(), error);
  ASSERT_TRUE(canvas_) << error;
  rig_.renderer().SetCanvasDrawer(canvas_.get());
  ironrace::BattleRunOptions o;
  o.route = 2;
  o.seed = 5;
  o.pilot = false;
  o.loadout = std::vector<PowerUpTypes>{PowerUpTypes::Heal, PowerUpTypes::Armor, PowerUpTypes::Heal};
  o.aiLoadout = std::vector<PowerUpTypes>{};
  ironrace::BattleRunner runner(engine(), o);
  ASSERT_TRUE(runner.Start(error)) << error;
  auto* lm = ironrace::LevelManager::Instance();
  for (int i = 0; i < 60 * 30 && lm->currentState != ironrace::GameState::Started; ++i) runner.Step();
  for (int i = 0; i < 60 * 2; ++i) runner.Step();  // the cards are dealt

  auto* ui = ironrace::UIManager::Instance();
  const auto tree = ironrace::WidgetTree(ui->object());
  const Picture p = rig_.Read();
  auto yellow = [](const Rgb& c) { return c.r > 0.85f && c.g > 0.6f && c.b < 0.45f; };
  auto dark = [](const Rgb& c) { return c.r < 0.3f && c.g < 0.3f && c.b < 0.3f; };
  ASSERT_EQ(ui->EquippedButtons.size(), 3u);
  for (std::size_t i = 0; i < ui->EquippedButtons.size(); ++i) {
    SCOPED_TRACE(i);
    const auto* badge = testsupport::FindWidget(tree, {"HUD", "PowerUpsHolder", "PowerupButton_" + std::to_string(i), "Energy"});
    ASSERT_NE(badge, nullptr);
    ASSERT_TRUE((*badge)["active"].get<bool>());
    EXPECT_EQ(ui->EquippedButtons[i]->EnergyText->text, std::to_string(ui->EquippedButtons[i]->Energy));
    // Yellow beside the figure, the figure's dark strokes in the middle.
    EXPECT_GT(ShareIn(p, *badge, -0.3f, 0, 2, yellow), 0.6f);
    EXPECT_GT(ShareIn(p, *badge, 0.3f, 0, 2, yellow), 0.6f);
    EXPECT_GT(ShareIn(p, *badge, 0, 0, 5, dark), 0.1f);
  }
}

}  // namespace
