/*
 * Table-driven checks of the vector, quaternion, interpolation and noise helpers and of the seeded
 * random generator. Angles are in degrees throughout, with +z as yaw 0 and +y as up. Rotations are
 * judged by where they send the forward and up directions, or by the angle between two of them, so
 * a test doesn't depend on how a quaternion is stored. Computed floats get a tolerance, while
 * exact equality is kept for results that must be returned as they are, such as a clamped end or a
 * fallback value.
 */
#include <gtest/gtest.h>

#include "platform/core/math.h"
#include "platform/core/random.h"

using namespace engine;
using namespace engine::math;

namespace {

void ExpectVec(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Height doesn't count: {1, 5, 1} still gives 45. Straight back must come out as +180, since -180
// is the same heading but would fail here.
TEST(Math, YawOfDirections) {
  struct {
    Vec3 dir;
    float yaw;
  } cases[] = {{{0, 0, 1}, 0}, {{1, 0, 0}, 90}, {{0, 0, -1}, 180}, {{-1, 0, 0}, -90}, {{1, 5, 1}, 45}};
  for (auto& c : cases) EXPECT_NEAR(Yaw(c.dir), c.yaw, 1e-4) << c.dir.x << "," << c.dir.z;
}

// In the {0, 90, 90} row, roll first tips up to -x, then yaw carries -x to +z. In the last row,
// forward.y is sin 30 = 0.5 and x and z are each cos 30 * sin 45 = 0.612.
TEST(Math, EulerRotatesByTheConventions) {
  struct {
    Vec3 euler;
    Vec3 forward;
    Vec3 up;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},    // yaw turns +z toward +x
      {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},   // positive pitch looks down
      {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},   // positive roll tips up toward -x
      {{0, 90, 90}, {1, 0, 0}, {0, 0, 1}},   // roll first, then yaw
      {{-30, 45, 0}, {0.6123724f, 0.5f, 0.6123724f}, {-0.3535534f, 0.8660254f, -0.3535534f}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
    Quat q = Euler(c.euler);
    ExpectVec(Forward(q), c.forward);
    ExpectVec(Up(q), c.up);
  }
}

TEST(Math, EulerRoundTrips) {
  const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 181, 5}, {45, 270, 300}, {89, 10, 0}, {271, 0, 10}};
  for (auto& e : cases) {
    SCOPED_TRACE(::testing::Message() << e.x << "," << e.y << "," << e.z);
    Vec3 back = ToEuler(Euler(e));
    for (float v : {back.x, back.y, back.z}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LT(v, 360.0f);
    }
    // Compares the rotations and not the angles, because different Euler triples can describe the
    // same rotation.
    EXPECT_LT(Angle(Euler(back), Euler(e)), 0.05f);
  }
}

TEST(Math, LookRotation) {
  struct {
    Vec3 forward;
    float yaw;
  } cases[] = {{{0, 0, 1}, 0}, {{1, 0, 0}, 90}, {{0, 0, -1}, 180}, {{-3, 0, 3}, -45}};
  for (auto& c : cases) {
    Quat q = LookRotation(c.forward);
    ExpectVec(Forward(q), Normalized(c.forward));
    ExpectVec(Up(q), kUp);
    // ToEuler reports 0 to 360, so a yaw of 315 has to be wrapped to -45 before it can match the
    // table.
    EXPECT_NEAR(WrapAngle(ToEuler(q).y), c.yaw, 1e-3);
  }
  ExpectVec(Forward(LookRotation({0, 1, 0})), {0, 1, 0});  // straight up has no up to keep, still valid
  // A zero vector has no direction to face, so the result is exactly the identity.
  EXPECT_EQ(LookRotation({0, 0, 0}), Identity());
}

// Wrapping lands in -180 to 180: 181 - 360 = -179, and 540 - 360 = 180 with the sign kept
// positive.
TEST(Math, AnglesWrapAndTurn) {
  struct {
    float in, out;
  } wraps[] = {{0, 0}, {180, 180}, {181, -179}, {-181, 179}, {540, 180}, {-720, 0}, {359, -1}};
  for (auto& w : wraps) EXPECT_NEAR(WrapAngle(w.in), w.out, 1e-4) << w.in;
  EXPECT_NEAR(Angle(Vec3{1, 0, 0}, Vec3{0, 0, 1}), 90, 1e-4);
  EXPECT_EQ(Angle(Vec3{0, 0, 0}, Vec3{0, 0, 1}), 0);
  Quat a = Identity(), b = Euler(0, 90, 0);
  EXPECT_NEAR(Angle(RotateTowards(a, b, 30), a), 30, 1e-3);
  // A step of 120 exceeds the 90 between a and b, so it must stop at b exactly and not overshoot.
  EXPECT_EQ(RotateTowards(a, b, 120), b);
  EXPECT_NEAR(Angle(Slerp(a, b, 0.5f), a), 45, 1e-3);
  EXPECT_NEAR(Angle(Slerp(a, b, 2.0f), b), 0, 1e-3);  // clamped
}

TEST(Math, LerpsClampedAndNot) {
  EXPECT_EQ(Lerp(0.0f, 10.0f, 1.5f), 10.0f);
  EXPECT_EQ(Lerp(0.0f, 10.0f, -1.0f), 0.0f);
  EXPECT_EQ(LerpUnclamped(0.0f, 10.0f, 1.5f), 15.0f);
  ExpectVec(Lerp(Vec3{0}, Vec3{2, 4, 6}, 0.5f), {1, 2, 3});
  ExpectVec(LerpUnclamped(Vec3{0}, Vec3{2, 4, 6}, -1), {-2, -4, -6});
  // Direction and length blend separately: halfway through the 90 degree turn is the unit
  // diagonal, and halfway from length 2 to 4 is 3.
  ExpectVec(Slerp(Vec3{2, 0, 0}, Vec3{0, 0, 4}, 0.5f), Vec3{0.7071068f, 0, 0.7071068f} * 3.0f);
  ExpectVec(MoveTowards(Vec3{0}, Vec3{10, 0, 0}, 3), {3, 0, 0});
}

TEST(Math, PerlinNoiseStaysInUnitRangeAndIsSmooth) {
  // The bounds start inverted so that samples pull them apart. The grid runs from about -17 to 17
  // in x, so negative coordinates are covered too.
  float lo = 1, hi = 0;
  for (int i = 0; i < 200; ++i)
    for (int k = 0; k < 200; ++k) {
      float v = PerlinNoise(i * 0.173f - 17.0f, k * 0.091f + 3.0f);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  EXPECT_GE(lo, 0.0f);
  EXPECT_LE(hi, 1.0f);
  EXPECT_LT(lo, 0.3f);  // it actually varies
  EXPECT_GT(hi, 0.7f);
  EXPECT_NEAR(PerlinNoise(3.0f, 4.0f), 0.5f, 1e-6);  // zero at lattice points
  EXPECT_NEAR(PerlinNoise(1.25f, 2.5f), PerlinNoise(1.2501f, 2.5f), 1e-3);
}

TEST(Random, RangesAndSeeds) {
  Random r(42);
  bool sawMin = false;
  for (int i = 0; i < 20000; ++i) {
    int v = r.Range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);  // maximum excluded
    float f = r.Range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
    sawMin |= v == 0;
  }
  EXPECT_TRUE(sawMin);
  // An empty range gives back its minimum, although the integer maximum is otherwise excluded.
  EXPECT_EQ(r.Range(5, 5), 5);
  EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
  // Equal seeds must give equal sequences.
  Random a(7), b(7);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Range(0, 1000000), b.Range(0, 1000000));
}

}  // namespace
