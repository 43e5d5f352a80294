// Renderers: own materials, bounds that follow their object, lines and trails.
#include <gmock/gmock.h>

#include "platform/render/render.h"
#include "support/engine_fixture.h"

namespace {

using engine::Vec3;

class RenderersTest : public testsupport::EngineTest {};

TEST_F(RenderersTest, EachRendererOwnsItsMaterial) {
  // The template's callback holds this material by reference, so it has to outlive both
  // Instantiate calls. Both tanks start from the same values, and the writes through a below must
  // not reach b.
  engine::Material shared;
  shared.color = engine::Color::White();
  shared.SetFloat("_Amount", 1);
  engine::Template tank{"Tank", [&](engine::SceneObject& root) {
                          root.AddComponent<engine::MeshRenderer>()->SetMaterial(shared);
                        }};
  auto* a = engine().Instantiate(tank)->GetComponent<engine::MeshRenderer>();
  auto* b = engine().Instantiate(tank)->GetComponent<engine::MeshRenderer>();
  a->material().color = engine::Color::Red();
  a->material().SetFloat("_Amount", 0.25f);
  EXPECT_EQ(b->material().color, engine::Color::White());
  EXPECT_EQ(b->material().GetFloat("_Amount"), 1);
  EXPECT_EQ(a->material().GetFloat("_Amount"), 0.25f);
  EXPECT_EQ(a->material().GetFloat("_GlowIntensity"), 0) << "a property never set reads 0";
}

TEST_F(RenderersTest, PrimitiveBoundsFollowTheObject) {
  struct Case {
    engine::PrimitiveType shape;
    // The expected size is the unscaled mesh size times the scale. A cylinder or capsule is 2
    // units tall, so y gives 2 * 2 = 4. A plane is 10 by 10 and flat, so it gives 10 * 1, 0 and 10
    // * 3 = 30.
    Vec3 size;  // at scale (1, 2, 3)
  } cases[] = {
      {engine::PrimitiveType::Cube, {1, 2, 3}},
      {engine::PrimitiveType::Sphere, {1, 2, 3}},
      {engine::PrimitiveType::Cylinder, {1, 4, 3}},
      {engine::PrimitiveType::Capsule, {1, 4, 3}},
      {engine::PrimitiveType::Plane, {10, 0, 30}},
  };
  for (const auto& c : cases) {
    auto* o = engine().CreateObject("Shape");
    o->SetPosition({5, 1, -2});
    o->SetLocalScale({1, 2, 3});
    auto b = o->AddComponent<engine::MeshRenderer>(c.shape)->bounds();
    EXPECT_NEAR(engine::math::Distance(b.center(), Vec3(5, 1, -2)), 0, 1e-4f);
    EXPECT_NEAR(engine::math::Distance(b.size(), c.size), 0, 1e-4f) << static_cast<int>(c.shape);
  }
  // A quarter turn about y swaps the extents along x and z.
  auto* turned = engine().CreateObject("Turned");
  turned->SetLocalScale({4, 1, 1});
  turned->SetEulerAngles({0, 90, 0});
  auto b = turned->AddComponent<engine::MeshRenderer>()->bounds();
  EXPECT_NEAR(b.size().x, 1, 1e-4f);
  EXPECT_NEAR(b.size().z, 4, 1e-4f);
}

TEST_F(RenderersTest, LinePointsOutsideTheRangeAreRefused) {
  auto* line = engine().CreateObject("AimLine")->AddComponent<engine::LineRenderer>();
  line->SetPositionCount(2);
  line->SetPosition(0, {0, 1, 0});
  line->SetPosition(1, {0, 1, 8});
  // A count of 2 makes 0 and 1 the valid indices, so 2 and -1 fall just outside either end. Both
  // writes must leave the stored points alone.
  line->SetPosition(2, {9, 9, 9});
  line->SetPosition(-1, {9, 9, 9});
  EXPECT_EQ(line->positionCount(), 2);
  EXPECT_EQ(line->GetPosition(1), Vec3(0, 1, 8));
  EXPECT_EQ(line->GetPosition(5), Vec3(0));
  // Counted after the read at index 5 as well, so two log lines have to cover all three accesses
  // outside the range.
  EXPECT_EQ(log_.Count("AimLine"), 2);
  // A negative count ends up as an empty line.
  line->SetPositionCount(-3);
  EXPECT_EQ(line->positionCount(), 0);
}

TEST_F(RenderersTest, TrailKeepsRecentPointsAndClears) {
  auto* o = engine().CreateObject("Missile");
  auto* trail = o->AddComponent<engine::TrailRenderer>();
  trail->time = 0.5f;
  for (int i = 0; i < 30; ++i) {  // 0.5 s at 1 unit per frame
    o->SetPosition({0, 0, float(i)});
    Step();
  }
  // The oldest point sits right at the 0.5 s age limit after 30 frames, so rounding may keep or
  // drop one; hence a range around 30.
  const int full = trail->positionCount();
  EXPECT_GE(full, 29);
  EXPECT_LE(full, 31);
  // 40 frames last about 0.67 s, longer than the trail's 0.5 s, so the points left by the movement
  // have all expired. The one that remains stands for the object's present position.
  for (int i = 0; i < 40; ++i) Step();  // standing still: old points age out, no new ones
  EXPECT_EQ(trail->positionCount(), 1);
  trail->Clear();
  EXPECT_EQ(trail->positionCount(), 0);
  // The jump comes after the clear, so a leftover point would show up as a second entry beside
  // (100, 0, 0).
  o->SetPosition({100, 0, 0});
  Step();
  EXPECT_THAT(trail->points(), testing::SizeIs(1));
  EXPECT_EQ(trail->points().front().position, Vec3(100, 0, 0)) << "no streak from before the clear";
}

}  // namespace
