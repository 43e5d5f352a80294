// Routes: measuring a route, progress along it, and preparing the battle's route.
#include "tank_fixture.h"

#include "platform/render/renderer.h"

namespace tanktest {
namespace {

class RoutesTest : public TankScene {};

// Start (0,0,0); legs of 30, 40, 50: distance = 30, 70, 120.
std::vector<Vec3> ThreeLegs() { return {{0, 0, 30}, {40, 0, 30}, {40, 0, 80}}; }

TEST_F(RoutesTest, InitSumsTheLegsFromTheStartPoint) {
  // The test makes no Init call of its own: AddRoute hands back a route that is already measured.
  auto& r = AddRoute(ThreeLegs());
  ASSERT_EQ(r.distance.size(), 3u);
  EXPECT_FLOAT_EQ(r.distance[0], 30);
  EXPECT_FLOAT_EQ(r.distance[1], 70);
  EXPECT_FLOAT_EQ(r.distance[2], 120);
  EXPECT_FLOAT_EQ(r.TotalDistance, 120);
}

TEST_F(RoutesTest, LocationIsTheShareOfTheRouteCovered) {
  auto& r = AddRoute(ThreeLegs());
  struct Case {
    const char* what;
    int index;
    Vec3 at;
    float expected;
  } cases[] = {
      {"on the start point", 0, {0, 0, 0}, 0},
      {"halfway up the first leg", 0, {0, 0, 15}, 15.0f / 120},
      {"exactly on turn point 1", 1, {40, 0, 30}, 70.0f / 120},
      {"on the last turn point", 2, {40, 0, 80}, 1},
      {"behind the start point", 0, {0, 0, -6}, -6.0f / 120},
      // Off the straight leg the reading is a little low, never clamped.
      {"beside the second leg", 1, {20, 0, 33}, (70 - std::hypot(20.0f, 3.0f)) / 120},
      {"an index past the route holds to the last point", 9, {40, 0, 80}, 1},
      {"a negative index holds to the first point", -3, {0, 0, 30}, 30.0f / 120},
  };
  // The reading is the distance up to the indexed turn point, less the straight line still to go,
  // over the total: (30 - 15) / 120 = 0.125 on the first leg. Behind the start it is (30 - 36) /
  // 120 = -0.05, so progress can be negative. Beside the second leg, 20.22 units remain instead of
  // 20.
  for (const auto& c : cases) EXPECT_NEAR(r.GetLocation(c.index, c.at), c.expected, 1e-5f) << c.what;
}

TEST_F(RoutesTest, LocationBeforeInitReadsZero) {
  ironrace::Route r;
  // Without Init there are no distances to look up, so the call must answer before it indexes the
  // list.
  EXPECT_EQ(r.GetLocation(0, {1, 2, 3}), 0);
}

TEST_F(RoutesTest, SetRoutePlacesTheFinishLineAndSwitchesOffTheLastTurnPoint) {
  auto* finish = ironrace::BuildFinishLine(*routesObject);
  // The finish must be the Target before AddRoute, which places it while preparing the route.
  routes->Target = finish;
  auto& r = AddRoute(ThreeLegs());
  EXPECT_NEAR(engine::math::Distance(finish->position(), {40, 0, 80}), 0, 1e-4f);
  // It faces the turn point before the last: back down the last leg, -z.
  EXPECT_NEAR(engine::math::Distance(finish->forward(), {0, 0, -1}), 0, 1e-4f);
  // With its collider off, the last turn point cannot push a tank's turn index past the end of the
  // route.
  EXPECT_FALSE(r.WayPoints.back()->GetComponent<engine::Collider>()->colliderEnabled());
  EXPECT_TRUE(r.WayPoints[1]->GetComponent<engine::Collider>()->colliderEnabled());
}

TEST_F(RoutesTest, RouteLineHasTheStartAndEveryTurnPointJustAboveTheGround) {
  auto* line = routesObject->AddComponent<engine::LineRenderer>();
  // The line must also be set before AddRoute, as it is filled during the same preparation. The
  // start away from the origin shows that the first point comes from the route's own start.
  routes->Line = line;
  AddRoute(ThreeLegs(), {5, 0, -5});
  ASSERT_EQ(line->positionCount(), 4);
  EXPECT_NEAR(engine::math::Distance(line->GetPosition(0), {5, 0.05f, -5}), 0, 1e-5f);
  EXPECT_NEAR(engine::math::Distance(line->GetPosition(3), {40, 0.05f, 80}), 0, 1e-5f);
}

TEST_F(RoutesTest, UnusableRoutesAreRefusedAndChangeNothing) {
  auto& good = AddRoute(ThreeLegs());
  ironrace::Route shortRoute;
  shortRoute.Name = "short";
  shortRoute.StartPoint = good.StartPoint;
  // A single turn point is too short for a route, since the finish needs a point before the last
  // to face.
  shortRoute.WayPoints = {good.WayPoints[0]};
  routes->AllRoutes.push_back(shortRoute);
  // A copy of the points, so a later change to the line would show in the comparison.
  const auto linePoints = routes->linePoints();

  EXPECT_FALSE(routes->SetRoute(1));
  EXPECT_FALSE(routes->SetRoute(7));
  EXPECT_FALSE(routes->SetRoute(-1));
  EXPECT_EQ(routes->GetRoute(7), nullptr);
  EXPECT_EQ(routes->GetStartPoint(-1), nullptr);
  EXPECT_TRUE(log_.Contains("No route with index 7"));
  EXPECT_EQ(routes->linePoints(), linePoints);
  // No distances means the short route was refused before it was measured, not halfway through its
  // preparation.
  EXPECT_TRUE(routes->AllRoutes[1].distance.empty());
  // The first turn point of the good route, shared by the refused one, keeps its collider.
  EXPECT_TRUE(good.WayPoints[0]->GetComponent<engine::Collider>()->colliderEnabled());
}

TEST_F(RoutesTest, RoutesAreFoundByIndexAndByName) {
  AddRoute(ThreeLegs());
  AddRoute({{0, 0, 10}, {0, 0, 20}});
  // The result is the stored route itself, not a copy, and names must match in case.
  EXPECT_EQ(routes->GetRoute("R1"), &routes->AllRoutes[1]);
  EXPECT_EQ(routes->GetRoute("r1"), nullptr);
  EXPECT_EQ(routes->GetStartPoint(1), routes->AllRoutes[1].StartPoint);
}

}  // namespace
}  // namespace tanktest
