/*
 * Checks which collider pairs get reported when layers or single pairs are filtered out, and how
 * layer names map to numbers and masks. The fixture puts a tank sphere inside a trigger box, so
 * with no filter the first physics step logs an enter and a stay. Most tests change a filter
 * through the world, run some steps, and compare the zone's call log with the expected sequence. A
 * filter changed between steps shows up in the log at the next step, so the order of filter calls
 * and steps decides the result.
 */
#include <gmock/gmock.h>

#include "physics_fixture.h"

using namespace physicstest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A trigger zone on layer 14 and a code-moved tank inside it on layer 9.
class Filters : public PhysicsTest {
 protected:
  void SetUp() override {
    zone = Object("Zone", {0, 0, 0}, 14);
    zoneCollider = Box(zone, {4, 4, 4}, true);
    zoneLog = Log(zone);
    tank = Object("Tank", {0, 0, 0}, 9);
    tankCollider = Sphere(tank, 0.5f);
    tank->AddComponent<Mover>()->step = {0, 0, 0.001f};  // moved by code every step
  }
  SceneObject* zone = nullptr;
  SceneObject* tank = nullptr;
  Collider* zoneCollider = nullptr;
  Collider* tankCollider = nullptr;
  CallLog* zoneLog = nullptr;
};

struct MatrixCase {
  const char* name;
  int offA, offB;  // the pair switched off
  bool reports;
};

class Matrix : public Filters, public ::testing::WithParamInterface<MatrixCase> {};

TEST_P(Matrix, OnlyLayerPairsLeftOnReport) {
  world().SetLayerCollision(GetParam().offA, GetParam().offB, false);
  // Read back with the layers swapped: a pair is one switch, whichever order it was set in.
  EXPECT_FALSE(world().LayersCollide(GetParam().offB, GetParam().offA));
  PhysicsSteps(2);
  EXPECT_EQ(zoneLog->Count("enter"), GetParam().reports ? 1 : 0);
}

// The zone is on 14 and the tank on 9, so the first two rows silence them in either order. The
// last two switch off pairs the zone and tank do not form, and the enter must still come.
INSTANTIATE_TEST_SUITE_P(Pairs, Matrix,
                         ::testing::Values(MatrixCase{"ThisPair", 14, 9, false}, MatrixCase{"Reversed", 9, 14, false},
                                           MatrixCase{"OtherPair", 14, 8, true}, MatrixCase{"SameLayer", 9, 9, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Filters, MatrixChangedWhileTouchingEndsAndRestartsThePair) {
  PhysicsSteps(1);
  world().SetLayerCollision(9, 14, false);
  // The first of these steps reports the exit and the second adds nothing. No stay may appear
  // while the pair is off.
  PhysicsSteps(2);
  world().SetLayerCollision(9, 14, true);
  PhysicsSteps(1);
  EXPECT_THAT(zoneLog->Names(), ElementsAre("enter:Tank", "stay:Tank", "exit:Tank", "enter:Tank", "stay:Tank"));
}

TEST_F(Filters, IgnoredPairIsSilentOthersAreNot) {
  SceneObject* other = Object("Other", {0, 0, 0}, 9);
  Sphere(other, 0.5f);
  world().IgnoreCollision(zoneCollider, tankCollider);
  // The arguments are swapped against the call above, so the ignore must not depend on order.
  EXPECT_TRUE(world().IsIgnored(tankCollider, zoneCollider));
  PhysicsSteps(2);
  EXPECT_THAT(zoneLog->Names(), ElementsAre("enter:Other", "stay:Other", "stay:Other"));
}

TEST_F(Filters, IgnoringWhileTouchingEndsThePairAndUnignoringRestartsIt) {
  PhysicsSteps(1);
  world().IgnoreCollision(zoneCollider, tankCollider);
  PhysicsSteps(2);
  world().IgnoreCollision(zoneCollider, tankCollider, false);
  PhysicsSteps(1);
  EXPECT_THAT(zoneLog->Names(), ElementsAre("enter:Tank", "stay:Tank", "exit:Tank", "enter:Tank", "stay:Tank"));
}

TEST_F(Filters, IgnoreSetOnAPooledColliderHoldsAcrossActivations) {
  // The tank's own bullets wait inactive in a pool; the ignore is set once.
  SceneObject* bullet = Object("Bullet", {0, 0, 0}, 18);
  auto* bulletCollider = Sphere(bullet, 0.1f, true);
  bullet->SetActive(false);
  // Set while the bullet is inactive, before it has taken part in a step. If activation dropped
  // the ignore, the tank would appear in the log of the first or second shot.
  world().IgnoreCollision(bulletCollider, tankCollider);
  CallLog* bulletLog = Log(bullet);
  for (int shot = 0; shot < 2; ++shot) {
    bullet->SetActive(true);
    PhysicsSteps(1);
    bullet->SetActive(false);
  }
  EXPECT_THAT(bulletLog->Names(), ElementsAre("enter:Zone", "stay:Zone", "enter:Zone", "stay:Zone"));
}

TEST_F(Filters, BadArgumentsAreRefusedWithAnError) {
  world().SetLayerCollision(-1, 40, false);
  EXPECT_TRUE(log_.Contains("SetLayerCollision"));
  world().IgnoreCollision(nullptr, tankCollider);
  world().IgnoreCollision(tankCollider, tankCollider);
  // One error for the null collider and one for a collider paired with itself.
  EXPECT_EQ(log_.Count("IgnoreCollision"), 2);
  PhysicsSteps(1);
  // The refused calls must leave the filters as they were, so the tank still enters.
  EXPECT_EQ(zoneLog->Count("enter"), 1);
}

TEST(Layers, NamesAndMasks) {
  engine::LogCapture log;
  EXPECT_EQ(layers::NameToLayer("Default"), 0);
  layers::SetLayerName(11, "PointerCollider");
  layers::SetLayerName(14, "Trigger");
  EXPECT_EQ(layers::NameToLayer("PointerCollider"), 11);
  EXPECT_EQ(layers::LayerToName(14), "Trigger");
  EXPECT_EQ(layers::LayerToName(40), "");
  EXPECT_EQ(layers::Mask({"PointerCollider", "Trigger"}), (1u << 11) | (1u << 14));
  // An unknown name adds no bit and is logged; the known names still count.
  EXPECT_EQ(layers::Mask({"PointerCollider", "NoSuchLayer"}), 1u << 11);
  EXPECT_TRUE(log.Contains("NoSuchLayer"));
  layers::SetLayerName(12, "Trigger");  // a name names one layer
  EXPECT_EQ(layers::NameToLayer("Trigger"), 12);
  EXPECT_EQ(layers::LayerToName(14), "");
  layers::SetLayerName(32, "Nope");
  EXPECT_TRUE(log.Contains("outside 0..31"));
  EXPECT_EQ(layers::NameToLayer("Nope"), -1);
}

}  // namespace
