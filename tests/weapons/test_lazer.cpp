// The spinning beam: 100 degrees per second of game time about its own z axis, however it is turned.
#include <gtest/gtest.h>

#include "platform/core/math.h"
#include "support/engine_fixture.h"
#include "weapons/Lazer.h"

namespace {

using engine::Vec3;

class LazerTest : public testsupport::EngineTest {};

TEST_F(LazerTest, SpinsAboutItsOwnAxisInGameTime) {
  struct Case {
    const char* what;
    Vec3 euler;        // the beam's own rotation
    float parentYaw;   // the beam's parent turned too
    float timeScale;
    float degrees;     // expected turn after 0.9 s of frames
  } cases[] = {
      {"upright", {0, 0, 0}, 0, 1, 90},
      {"tilted on a turned parent", {30, 45, 10}, 60, 1, 90},
      {"game time frozen", {0, 0, 0}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine().time().timeScale = c.timeScale;
    auto* parent = engine().CreateObject("Turret");
    parent->SetEulerAngles({0, c.parentYaw, 0});
    auto* beam = engine().CreateObject("Beam", parent);
    beam->SetLocalRotation(engine::math::Euler(c.euler.x, c.euler.y, c.euler.z));
    beam->AddComponent<ironrace::Lazer>();
    Step();  // starts; the spin begins with the next frame
    const Vec3 forward = beam->forward(), up = beam->up(), right = beam->right();
    Step(54);
    EXPECT_LT(engine::math::Distance(beam->forward(), forward), 1e-3f) << "the beam's axis stays put";
    const float rad = c.degrees * 3.14159265f / 180.0f;
    // A turn about forward moves up within the plane of up and right.
    const float cosUp = engine::math::Dot(beam->up(), up), sinUp = engine::math::Dot(beam->up(), right);
    EXPECT_NEAR(cosUp, std::cos(rad), 2e-3f);
    EXPECT_NEAR(std::abs(sinUp), std::sin(rad), 2e-3f);
    EXPECT_EQ(beam->position(), parent->position());
    engine().Destroy(parent);
    Step();
  }
}

}  // namespace
