/*
 * Checks the world's spatial queries: the nearest hit of a ray, the colliders overlapping a
 * sphere, and a collider's bounds. The tests place shapes at positions that make the answer easy
 * to work out by hand, then query without running a physics step, so the queries must pick up new
 * and changed colliders by themselves. Masks, trigger settings and inactive objects narrow the
 * results, and unusable input must give an empty result. Ray tests mostly share a row of three
 * boxes, while sphere tests build their own scene.
 */
#include <gmock/gmock.h>

#include <limits>

#include "physics_fixture.h"

using namespace physicstest;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Keeps duplicates, so a collider reported twice makes the matchers fail.
std::vector<std::string> Names(const std::vector<Collider*>& cs) {
  std::vector<std::string> out;
  for (auto* c : cs) out.push_back(c->object().name);
  return out;
}

// Three unit boxes along +z: Near (layer 8) at z 5, Mid (layer 9) at z 10, Far (layer 8) at z 15.
class Raycasts : public PhysicsTest {
 protected:
  void SetUp() override {
    Box(Object("Near", {0, 0, 5}, 8), {1, 1, 1});
    Box(Object("Mid", {0, 0, 10}, 9), {1, 1, 1});
    Box(Object("Far", {0, 0, 15}, 8), {1, 1, 1});
  }
  // Casts along +z, the line the three boxes stand on. By default the mask takes in all layers and
  // triggers count.
  std::optional<RaycastHit> Cast(Vec3 from, float dist, uint32_t mask = layers::kAll, bool triggers = true) {
    return world().Raycast(Ray{from, {0, 0, 1}}, dist, mask, triggers);
  }
};

struct RayCase {
  const char* name;
  uint32_t mask;
  float maxDistance;
  const char* hit;  // nullptr: no hit
  float distance;
};

class RaycastCases : public Raycasts, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RaycastCases, NearestHitOnTheMaskWithinTheLength) {
  const RayCase& c = GetParam();
  auto hit = Cast({0, 0, 0}, c.maxDistance, c.mask);
  if (!c.hit) {
    // The message is evaluated only when the check fails, so the hit is dereferenced only when
    // there is one.
    EXPECT_FALSE(hit) << hit->object()->name;
    return;
  }
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object()->name, c.hit);
  EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
  // The ray starts at the origin and runs along +z, so the hit's z equals its distance. The normal
  // faces back towards the start, hence -1.
  EXPECT_NEAR(hit->point.z, c.distance, 1e-3f);
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
}

// The boxes are one unit deep, so Near's front face is at 5 - 0.5 = 4.5 and Mid's at 10 - 0.5 =
// 9.5. Lengths of 4.6 and 4.4 fall just beyond and just short of Near, and 9.0 stops short of Mid
// once the mask has removed Near.
INSTANTIATE_TEST_SUITE_P(
    Table, RaycastCases,
    ::testing::Values(RayCase{"Unlimited", layers::kAll, kInf, "Near", 4.5f},
                      RayCase{"JustLongEnough", layers::kAll, 4.6f, "Near", 4.5f},
                      RayCase{"TooShort", layers::kAll, 4.4f, nullptr, 0},
                      RayCase{"MaskedNearSkipped", layers::Bit(9), kInf, "Mid", 9.5f},
                      RayCase{"MaskedTooShort", layers::Bit(9), 9.0f, nullptr, 0},
                      RayCase{"AllButNear", ~layers::Bit(8), kInf, "Mid", 9.5f},
                      RayCase{"LayerWithNothing", layers::Bit(3), kInf, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Raycasts, DoesNotHitTheColliderItStartsIn) {
  // A gun looking out of its own body: box, sphere and capsule alike.
  Sphere(Object("Ball", {0, 0, 20}), 1.0f);
  // Turned by 90 degrees about x, the capsule of height 3 lies along z and spans 23.5 to 26.5.
  Object("Pill", {0, 0, 25})->AddComponent<CapsuleCollider>(0.5f, 3.0f)->object().SetRotation(math::Euler(90, 0, 0));
  EXPECT_EQ(Cast({0, 0, 5}, kInf)->object()->name, "Mid");
  // Starts inside Ball, which spans z 19 to 21, so the next thing ahead is Pill.
  EXPECT_EQ(Cast({0, 0, 20.5f}, kInf)->object()->name, "Pill");
  // Starts inside Pill with nothing beyond it. Any hit here would be the far wall of the shape the
  // ray starts in.
  auto out = Cast({0, 0, 25.8f}, kInf);
  EXPECT_FALSE(out) << out->object()->name;
}

TEST_F(Raycasts, TriggersUnlessAskedNotTo) {
  Box(Object("Gate", {0, 0, 2}), {1, 1, 1}, true);
  // Gate's front face is at z 1.5, ahead of Near. With triggers off, the ray must go on through it
  // to Near rather than report no hit.
  EXPECT_EQ(Cast({0, 0, 0}, kInf)->object()->name, "Gate");
  EXPECT_EQ(Cast({0, 0, 0}, kInf, layers::kAll, false)->object()->name, "Near");
}

TEST_F(Raycasts, SeesChangesMadeThisFrameAndSkipsInactive) {
  // No step has run: a collider made, moved or switched off just now counts as it is now.
  Box(Object("New", {0, 0, 3}), {1, 1, 1});
  EXPECT_EQ(Cast({0, 0, 0}, kInf)->object()->name, "New");
  // Moved beyond Far, New no longer hides Near. Switching Near off then uncovers Mid.
  engine().Find("New")->SetPosition({0, 0, 30});
  EXPECT_EQ(Cast({0, 0, 0}, kInf)->object()->name, "Near");
  engine().Find("Near")->SetActive(false);
  EXPECT_EQ(Cast({0, 0, 0}, kInf)->object()->name, "Mid");
}

// The cases are a zero direction, a NaN in the direction, a negative length and a NaN length. NaN
// fails ordinary comparisons, so a check such as "length < 0" alone would let it through.
TEST_F(Raycasts, InvalidRaysHitNothing) {
  EXPECT_FALSE(world().Raycast(Ray{{0, 0, 0}, {0, 0, 0}}, kInf));
  EXPECT_FALSE(world().Raycast(Ray{{0, 0, 0}, {0, 0, std::nanf("")}}, kInf));
  EXPECT_FALSE(world().Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, -1.0f));
  EXPECT_FALSE(world().Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, std::nanf("")));
}

TEST_F(PhysicsTest, RayFromACameraHitsTheNamedGroundLayerExactly) {
  layers::SetLayerName(11, "PointerCollider");
  SceneObject* ground = Object("Ground", {0, 0, 0}, 11);
  MeshCollider::MakePlane(*ground->AddComponent<MeshCollider>(), 200, 200);
  Box(Object("House", {0, 1, 20}), {4, 2, 4});  // in the way, but not on the ground layer
  const Vec3 eye{0, 30, -10};
  const Vec3 target{1.5f, 0, 40};
  // The ray is aimed at a known point on the ground plane y = 0, so the hit must land on that
  // point. The eye is about 58 units away, and the tolerance stays at a thousandth.
  auto hit = world().Raycast(Ray{eye, math::Normalized(target - eye)}, kInf, layers::Mask({"PointerCollider"}));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object()->name, "Ground");
  EXPECT_NEAR(hit->point.x, target.x, 1e-3f);
  EXPECT_NEAR(hit->point.y, 0.0f, 1e-3f);
  EXPECT_NEAR(hit->point.z, target.z, 1e-3f);
  EXPECT_NEAR(hit->normal.y, 1.0f, 1e-3f);
}

// Each shape with its surface exactly at the query radius (2) from the centre at the origin.
struct SphereCase {
  const char* name;
  std::function<void(PhysicsTest&, SceneObject*)> build;
  Vec3 position;
};

class OverlapAtRadius : public PhysicsTest, public ::testing::WithParamInterface<SphereCase> {};

TEST_P(OverlapAtRadius, CountsExactlyAtTheRadiusNotBeyond) {
  SceneObject* o = Object("Shape", GetParam().position);
  GetParam().build(*this, o);
  EXPECT_THAT(Names(world().OverlapSphere({0, 0, 0}, 2.0f)), UnorderedElementsAre("Shape"));
  // At 1.99 the same shape must be missed, which shows that the hit at 2 comes from the real
  // surface and not from a loose bounding volume.
  EXPECT_THAT(world().OverlapSphere({0, 0, 0}, 1.99f), IsEmpty());
}

// Each row places the nearest surface 2 from the origin. ScaledBox is 1 x 4 = 4 deep, so from z -4
// it reaches -4 + 2 = -2. The capsule is 3 tall, so it reaches down to 3.5 - 1.5 = 2.
// OffsetTrigger has its centre at -8 + 5 = -3 and reaches -3 + 1 = -2.
INSTANTIATE_TEST_SUITE_P(
    Shapes, OverlapAtRadius,
    ::testing::Values(
        SphereCase{"Sphere", [](PhysicsTest&, SceneObject* o) { o->AddComponent<SphereCollider>(1.0f); }, {3, 0, 0}},
        SphereCase{"BoxFace", [](PhysicsTest&, SceneObject* o) { o->AddComponent<BoxCollider>(Vec3{2, 2, 2}); }, {0, 0, 3}},
        SphereCase{"ScaledBox",
                   [](PhysicsTest&, SceneObject* o) {
                     o->SetLocalScale({1, 1, 4});
                     o->AddComponent<BoxCollider>(Vec3{1, 1, 1});
                   },
                   {0, 0, -4}},
        SphereCase{"CapsuleCap", [](PhysicsTest&, SceneObject* o) { o->AddComponent<CapsuleCollider>(0.5f, 3.0f); }, {0, 3.5f, 0}},
        SphereCase{"OffsetTrigger",
                   [](PhysicsTest&, SceneObject* o) {
                     auto* s = o->AddComponent<SphereCollider>(1.0f);
                     s->center = {0, 0, 5};
                     s->isTrigger = true;
                   },
                   {0, 0, -8}},
        SphereCase{"GroundMesh",
                   [](PhysicsTest&, SceneObject* o) { MeshCollider::MakePlane(*o->AddComponent<MeshCollider>(), 50, 50); },
                   {0, -2, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, OverlapSphereFiltersByMaskActivityAndReportsEachColliderOnce) {
  SceneObject* ground = Object("Ground", {0, 0, 0}, 11);
  MeshCollider::MakePlane(*ground->AddComponent<MeshCollider>(), 100, 100);
  Sphere(Object("Enemy", {1, 0.5f, 0}, 10), 0.5f);
  // Mirrors Enemy across x, so being inactive is what keeps it out of the results.
  Sphere(Object("Sleeper", {-1, 0.5f, 0}, 10), 0.5f)->object().SetActive(false);
  Box(Object("Sensor", {0, 0, 1}, 14), {1, 1, 1}, true);
  EXPECT_THAT(Names(world().OverlapSphere({0, 0, 0}, 3.0f)), UnorderedElementsAre("Ground", "Enemy", "Sensor"));
  EXPECT_THAT(Names(world().OverlapSphere({0, 0, 0}, 3.0f, layers::Bit(10))), UnorderedElementsAre("Enemy"));
  EXPECT_THAT(Names(world().OverlapSphere({0, 0, 0}, 3.0f, ~layers::Bit(11))), UnorderedElementsAre("Enemy", "Sensor"));
}

TEST_F(PhysicsTest, OverlapSphereIntoABufferKeepsItsStorage) {
  for (int i = 0; i < 5; ++i) Sphere(Object("S", {float(i), 0, 0}), 0.4f);
  std::vector<Collider*> out;
  out.reserve(16);
  const auto* storage = out.data();
  // The spheres at x 1, 2 and 3 are within reach: the outer two have their surface 1 - 0.4 = 0.6
  // away. Those at 0 and 4 are 2 - 0.4 = 1.6 away, too far for a radius of 1.
  EXPECT_EQ(world().OverlapSphere({2, 0, 0}, 1.0f, layers::kAll, out), 3u);
  // The count is 5 and not 8, so the results of the first query are not added in.
  EXPECT_EQ(world().OverlapSphere({2, 0, 0}, 10.0f, layers::kAll, out), 5u);
  // The reserved room for 16 is enough for both queries, so the data pointer must not move.
  // Assigning a freshly built vector inside the query would change it.
  EXPECT_EQ(out.data(), storage);
}

TEST_F(PhysicsTest, OverlapSphereRefusesABadRadius) {
  Sphere(Object("S", {0, 0, 0}), 1.0f);
  EXPECT_THAT(world().OverlapSphere({0, 0, 0}, -1.0f), IsEmpty());
  EXPECT_THAT(world().OverlapSphere({0, 0, 0}, std::nanf("")), IsEmpty());
  EXPECT_TRUE(log_.Contains("OverlapSphere"));
}

TEST_F(PhysicsTest, ABadMeshIsRefusedUntilItIsFixed) {
  SceneObject* o = Object("Ground", {0, 0, 0});
  auto* mesh = o->AddComponent<MeshCollider>();
  mesh->vertices = {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}};
  // There are three vertices, so 7 points at none of them. The mesh must be left out as a whole
  // and the bad index named in the log.
  mesh->indices = {0, 1, 7};
  EXPECT_THAT(world().OverlapSphere({0, 0, 0}, 1.0f), IsEmpty());
  EXPECT_TRUE(log_.Contains("index 7 is out of range"));
  mesh->indices = {0, 1, 2};
  // Called after the arrays are edited, so that the corrected triangle, which covers the origin,
  // is taken up.
  mesh->MeshChanged();
  EXPECT_THAT(Names(world().OverlapSphere({0, 0, 0}, 1.0f)), UnorderedElementsAre("Ground"));
}

TEST_F(PhysicsTest, BoundsFollowPoseScaleAndCentre) {
  SceneObject* o = Object("Box", {10, 0, 0});
  o->SetLocalScale({2, 1, 1});
  o->SetRotation(math::Euler(0, 90, 0));  // local x now runs along world -z
  auto* box = Box(o, {1, 1, 1});
  box->center = {1, 0, 0};
  Vec3 lo, hi;
  // The scale of 2 applies to size and centre alike: the box is 2 long and its centre lies 2 along
  // local x. Turned onto world -z, that gives z from -3 to -1, while x stays at 10 plus or minus
  // 0.5.
  box->Bounds(lo, hi);
  EXPECT_NEAR(lo.x, 9.5f, 1e-4f);
  EXPECT_NEAR(hi.x, 10.5f, 1e-4f);
  EXPECT_NEAR(lo.z, -3.0f, 1e-4f);
  EXPECT_NEAR(hi.z, -1.0f, 1e-4f);
}

}  // namespace
