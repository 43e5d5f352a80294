/*
 * Plays the barrel recoil and the dissolve on a stepped engine and compares pose, material and
 * callback count with the timing they should keep.
 */
#include <gtest/gtest.h>

#include "effects/DisolveEffect.h"
#include "effects/RepoundEffect.h"
#include "platform/render/renderer.h"
#include "support/engine_fixture.h"

using namespace engine;
using ironrace::DisolveEffect;
using ironrace::RepoundEffect;

namespace {

class Effects : public testsupport::EngineTest {};

TEST_F(Effects, RecoilKicksBackAndReturnsWithinATenthOfPi) {
  SceneObject* barrel = engine().CreateObject("barrel");
  barrel->SetLocalPosition({0, 1, 2});
  auto* kick = barrel->AddComponent<RepoundEffect>();
  Step();
  kick->Play();
  Step(3);  // 0.05 s in: sin(0.5) of the way back
  // The angle is 10 times the elapsed time: 0.05 s gives sin(0.5) * 0.25 = 0.12, so z is about
  // 1.88.
  EXPECT_NEAR(barrel->localPosition().z, 2 - std::sin(0.5f) * 0.25f, 1e-3);
  kick->Play();  // a second kick restarts from the rest pose
  EXPECT_NEAR(barrel->localPosition().z, 2, 1e-6);
  Step(19);  // 19/60 s > pi/10 s
  EXPECT_FALSE(kick->start);
  EXPECT_NEAR(barrel->localPosition().z, 2, 1e-6);
}

TEST_F(Effects, DissolveRunsThreeSecondsThenHidesAndCallsBack) {
  SceneObject* model = engine().CreateObject("model");
  auto* renderer = model->AddComponent<MeshRenderer>();
  auto* dissolve = model->AddComponent<DisolveEffect>();
  model->SetActive(false);
  int calls = 0;
  dissolve->Play([&] { ++calls; });
  EXPECT_TRUE(model->activeSelf());
  StepSeconds(2.9f);
  EXPECT_EQ(calls, 0);
  EXPECT_LT(renderer->material().GetFloat("_Amount"), 0.2f);
  // The amount is close to 0 by now; 2.9 + 0.2 s crosses the 3 s end, where the model is hidden
  // and the amount goes back to 1.
  StepSeconds(0.2f);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(model->activeSelf());
  EXPECT_EQ(renderer->material().GetFloat("_Amount"), 1);
}

}  // namespace
