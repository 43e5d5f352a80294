// The battle scene's content and what the scene builder makes of it.
#include <gmock/gmock.h>

#include "battle/LevelManager.h"
#include "battle/core/Layers.h"
#include "enemies/EnemiesManager.h"
#include "platform/core/content.h"
#include "platform/physics/physics.h"
#include "profile/GameManager.h"
#include "scenes/BattleContent.h"
#include "scenes/BattleScene.h"
#include "support/engine_fixture.h"
#include "tanks/Routes.h"

namespace {

using ironrace::BattleContent;

// Loaded once, on the first call, and shared by the tests. A failed load is reported in whichever
// test asks first; the empty content returned then spares the callers a null check, but they must
// check sizes before indexing. EXPECT is used because ASSERT cannot return from a lambda that
// yields a value.
const BattleContent& Shipped() {
  static const BattleContent c = [] {
    std::string error;
    auto loaded = ironrace::LoadBattleContent(engine::ContentDirectory(), error);
    EXPECT_TRUE(loaded) << error;
    return loaded ? *loaded : BattleContent{};
  }();
  return c;
}

// Sums the straight legs from the start through each turn point. The route in kOneRoute, with
// points at z 30 and z 60, gives 30 + 30 = 60.
float Length(const ironrace::RouteContent& r) {
  float total = 0;
  engine::Vec3 at = r.start;
  for (auto& p : r.points) {
    total += engine::math::Distance(at, p);
    at = p;
  }
  return total;
}

TEST(BattleContent, SevenRoutesOfTheIntendedLengths) {
  const auto& c = Shipped();
  // An assertion, because the code below indexes routes 0 to 6.
  ASSERT_EQ(c.routes.size(), 7u);
  const float speed = c.playerTank.MoveSpeed;
  // The tutorial route is short; the ordinary ones are 1.5 to 3 minutes' drive at the tanks' speed.
  EXPECT_LT(Length(c.routes[0]) / speed, 90.0f);
  // Route 0 is left out because it has its own, shorter limit above. At a speed of 7, for example,
  // 90 to 180 seconds would mean a length of 630 to 1260.
  for (std::size_t i = 1; i < 7; ++i) {
    const float seconds = Length(c.routes[i]) / speed;
    EXPECT_GE(seconds, 90.0f) << c.routes[i].name;
    EXPECT_LE(seconds, 180.0f) << c.routes[i].name;
    EXPECT_FALSE(c.routes[i].enemies.empty());
  }
}

TEST(BattleContent, EnemiesStandBesideTheirRoad) {
  for (auto& r : Shipped().routes) {
    for (auto& e : r.enemies) {
      // Starts above any distance expected here, so the first leg replaces it; the loop then keeps
      // the smallest distance to any leg.
      float nearest = 1e9f;
      engine::Vec3 a = r.start;
      for (auto& b : r.points) {
        const engine::Vec3 ab = b - a;
        // The enemy's place along the leg as a fraction, clamped so that the nearest point stays
        // between its ends. For a leg from (0,0,0) to (0,0,30) and an enemy at (10,0,45), 1350 /
        // 900 = 1.5 becomes 1, and the distance is taken from (0,0,30), about 18. A leg of zero
        // length would divide by zero, so consecutive points must differ.
        const float t = std::clamp(engine::math::Dot(e.position - a, ab) / engine::math::Dot(ab, ab), 0.0f, 1.0f);
        nearest = std::min(nearest, engine::math::Distance(e.position, a + ab * t));
        a = b;
      }
      EXPECT_GT(nearest, 6.0f) << r.name << ": an enemy on the road";
      EXPECT_LT(nearest, 30.0f) << r.name << ": an enemy out of reach of the road";
    }
  }
}

struct BadContent {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // The text of the two files, handed to the parser directly, so nothing is read from disk.
  std::string routes, tuning;
  // The error must begin with this name, while detail may stand anywhere in it.
  const char* fileInError;
  const char* detail;
};

class BadContentTest : public ::testing::TestWithParam<BadContent> {};

TEST_P(BadContentTest, IsRefusedWithTheFileNamed) {
  const auto& c = GetParam();
  std::string error;
  EXPECT_FALSE(ironrace::ParseBattleContent(c.routes, c.tuning, error));
  EXPECT_THAT(error, ::testing::StartsWith(c.fileInError));
  EXPECT_THAT(error, ::testing::HasSubstr(c.detail));
}

// The smallest route list that gets past the routes checks, with the two points they require.
// Cases about battle.json use it so that the error can only come from the tuning.
const std::string kOneRoute =
    R"({"routes": [{"name": "R", "start": [0, 0, 0], "points": [[0, 0, 30], [0, 0, 60]]}]})";

INSTANTIATE_TEST_SUITE_P(
    Content, BadContentTest,
    ::testing::Values(BadContent{"NotJson", "{", "{}", "routes.json", "parse"},
                      BadContent{"OnePoint", R"({"routes": [{"name": "R", "start": [0,0,0], "points": [[0,0,1]]}]})",
                                 "{}", "routes.json", "routes[0].points must hold at least 2 entries"},
                      BadContent{"ShortVector", R"({"routes": [{"name": "R", "start": [0,0], "points": []}]})", "{}",
                                 "routes.json", "[x, y, z]"},
                      BadContent{"UnknownPowerUp", kOneRoute, R"({"loader": {"powerUps": [{"type": "Laser"}]}})",
                                 "battle.json", "Laser"},
                      BadContent{"NoSoundSources", kOneRoute, R"({"sound": {"sources2D": 0}})", "battle.json",
                                 "sources2D"},
                      BadContent{"WrongType", kOneRoute, R"({"playerTank": {"MoveSpeed": "fast"}})", "battle.json",
                                 "playerTank.MoveSpeed must be a number"}),
    [](const auto& info) { return std::string(info.param.name); });

class BattleSceneTest : public testsupport::EngineTest {};

TEST_F(BattleSceneTest, EveryRouteBuildsWithItsEnemiesAndItsFinish) {
  // The scene gets the same object the test compares against, so both look at one set of routes.
  auto content = std::make_shared<BattleContent>(Shipped());
  auto* game = ironrace::GameManager::Create(engine());
  game->SetTutorial(3);
  game->GameMode = ironrace::GameModes::Training;
  ironrace::RegisterBattleScene(engine(), content);
  // All seven routes load in turn in one engine, so each round also checks that nothing of the
  // previous battle is left in the counts.
  for (int route = 0; route < 7; ++route) {
    // Has to be set before LoadScene: it is the only thing that differs between rounds and decides
    // which route the scene builds.
    game->RouteIndex = route;
    engine().LoadScene(ironrace::kBattleSceneIndex);
    Step(2);
    // Fetched again after each load, since the pointer from the previous round belonged to the
    // scene just replaced.
    auto* routes = ironrace::Routes::Instance();
    ASSERT_NE(routes, nullptr);
    // Every route is present in the scene, not just the chosen one; the choice shows in Target and
    // in the enemies.
    ASSERT_EQ(routes->AllRoutes.size(), 7u);
    const auto& rc = content->routes[static_cast<std::size_t>(route)];
    // The finish stands on the route's last turn point.
    EXPECT_LT(engine::math::Distance(routes->Target->position(), rc.points.back()), 0.01f);
    // The enemies are this route's only (scenery is no enemy of the manager).
    const auto guns = std::count_if(rc.enemies.begin(), rc.enemies.end(),
                                    [](auto& e) { return e.kind != ironrace::EnemyKind::Scenery; });
    // count_if returns a signed number, so the size is cast to match it.
    EXPECT_EQ(static_cast<long>(ironrace::EnemiesManager::Instance()->enemies.size()), guns) << rc.name;
    // The ground under the route is what targeting aims at.
    auto hit = engine::PhysicsWorld::Of(engine()).Raycast(
        engine::Ray{rc.points[0] + engine::Vec3{0, 30, 0}, {0, -1, 0}}, 100,
        engine::layers::Mask({"PointerCollider"}));
    // The ray starts 30 above the first turn point and points straight down. The mask lets only
    // PointerCollider answer, so a tank or a piece of scenery in the way cannot pass for the
    // ground.
    ASSERT_TRUE(hit.has_value()) << rc.name;
    EXPECT_NEAR(hit->point.y, 0, 1e-3f);
  }
}

}  // namespace
