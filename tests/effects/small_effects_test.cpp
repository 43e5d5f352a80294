// The small effect components that run on their own: flashes, blinking sequences, decorations, the
// tutorial's wheel and the frame-rate label.
#include <gmock/gmock.h>

#include "effects/AnimationController.h"
#include "effects/CubesEffect.h"
#include "effects/DestroyAfterSomeTime.h"
#include "effects/DetailedExplosion.h"
#include "effects/FPSDisplay.h"
#include "effects/Flicker.h"
#include "effects/GlitchControl.h"
#include "effects/MovingStripes.h"
#include "effects/RedEffect.h"
#include "effects/RotateRadomly.h"
#include "effects/Rotator.h"
#include "effects/SpriteAnimation.h"
#include "platform/render/light.h"
#include "platform/render/particles.h"
#include "platform/render/renderer.h"
#include "platform/ui/text.h"
#include "support/engine_fixture.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

// Adds nothing to the engine fixture; it gives these tests one suite name. They build objects by
// hand and move time on with Step and StepSeconds.
class SmallEffects : public testsupport::EngineTest {};

TEST_F(SmallEffects, TheRedFlashFadesFromItsShowAndStaysGoneBelowZero) {
  auto* o = engine().CreateObject("Red");
  auto* image = o->AddComponent<engine::Image>();
  auto* red = o->AddComponent<ironrace::RedEffect>();
  Step();
  red->Show();
  StepSeconds(0.2f);
  // A flash starts at about 0.35 and loses 1 of alpha per second, so 0.2 s later it is 0.35 - 0.2
  // = 0.15. The tolerance of 0.02 covers a frame's worth of fading.
  EXPECT_NEAR(image->color.a, 0.15f, 0.02f);
  EXPECT_EQ(image->color.r, 1);
  StepSeconds(1);
  // After 1.2 s alpha is near 0.35 - 1.2 = -0.85. The next Show has to set it back to the start
  // rather than add to it, or the second flash would stay invisible.
  EXPECT_LT(red->alpha, 0) << "it keeps falling";
  red->Show();
  Step();
  EXPECT_NEAR(image->color.a, 0.35f, 0.02f);
}

TEST_F(SmallEffects, ASpriteSequenceBlinksFrameByFrameThenHidesItself) {
  auto* o = engine().CreateObject("Blink");
  // Kept inactive until Seq is filled, because enabling the object is what starts the sequence and
  // its 1.5 s.
  o->SetActive(false);
  auto* image = o->AddComponent<engine::Image>();
  auto* anim = o->AddComponent<ironrace::SpriteAnimation>();
  anim->Seq = {{"a"}, {"b"}, {"c"}};
  o->SetActive(true);  // enabled: 1.5 s
  StepSeconds(0.3f);
  EXPECT_EQ(image->sprite.path, "a");
  EXPECT_EQ(image->color.a, 1);
  StepSeconds(0.1f);
  EXPECT_EQ(image->color.a, 0) << "0.1 s on, 0.1 s off";
  StepSeconds(0.1f);
  EXPECT_EQ(image->sprite.path, "b");
  // The steps add up to 0.3 + 0.1 + 0.1 + 1.4 = 1.9 s, well past the 1.5 s.
  StepSeconds(1.4f);
  EXPECT_FALSE(o->activeSelf()) << "hidden after 1.5 s of frames";
}

TEST_F(SmallEffects, DecorationsTurnBobAndGo) {
  auto* spin = engine().CreateObject("Spin");
  spin->AddComponent<ironrace::Rotator>();
  auto* stripe = engine().CreateObject("Stripe");
  stripe->SetLocalPosition({1, 2, 3});
  auto* bob = stripe->AddComponent<ironrace::MovingStripes>();
  auto* gone = engine().CreateObject("Gone");
  gone->AddComponent<ironrace::DestroyAfterSomeTime>()->timeToDestroy = 0.5f;
  // The raw pointer dangles once the object is destroyed. The Ref turns false instead, so the last
  // check can ask about it.
  engine::Ref<SceneObject> goneRef(gone);
  StepSeconds(1);
  // The absolute value accepts a reading of 70 or -70. The margin of 1.5 is a little more than one
  // frame's turn, 70 / 60 = 1.17 degrees.
  EXPECT_NEAR(std::fabs(spin->eulerAngles().y), 70, 1.5f) << "70 degrees a second";
  EXPECT_GE(bob->speed, 1);
  EXPECT_LE(bob->speed, 2);
  EXPECT_GE(bob->Distance, 50);
  EXPECT_LT(bob->Distance, 200);
  EXPECT_EQ(stripe->localPosition().x, 1);
  // The swing is measured from the height of 2 where the stripe was placed, so the bobbing must be
  // relative to that place and not to zero.
  EXPECT_LE(std::fabs(stripe->localPosition().y - 2), bob->Distance + 1e-3f);
  EXPECT_FALSE(goneRef);
}

TEST_F(SmallEffects, RisingCubesRiseNearTheMiddleMostThenSink) {
  auto* root = engine().CreateObject("Cubes");
  auto* near = engine().CreateObject("Near", root);
  auto* far = engine().CreateObject("Far", root);
  // Near stays at the parent's centre and Far stands 6 units out, so distance from the middle is
  // what tells their heights apart.
  far->SetLocalPosition({6, 0, 0});
  root->AddComponent<ironrace::CubesEffect>();
  StepSeconds(0.7f);
  EXPECT_GT(near->localScale().y, far->localScale().y);
  EXPECT_GT(far->localScale().y, 1);
  StepSeconds(3);
  // The comparison is exact: after 3.7 s the sinking must end on 0 itself and not merely come
  // close.
  EXPECT_EQ(near->localScale().y, 0);
  EXPECT_EQ(far->localScale().y, 0);
}

TEST_F(SmallEffects, AFlickeringImageBreathesAndAnExplosionLightsForItsTime) {
  auto* o = engine().CreateObject("Flicker");
  auto* image = o->AddComponent<engine::Image>();
  o->AddComponent<ironrace::Flicker>();
  Step(2);
  // Read after the steps, so that the expected wave uses the clock of the latest frame. The alpha
  // swings between 0.75 - 0.25 = 0.5 and 0.75 + 0.25 = 1.
  const float t = static_cast<float>(engine().time().time);
  EXPECT_NEAR(image->color.a, 0.75f + 0.25f * std::cos(2 * t), 0.01f);

  auto* boom = engine().CreateObject("Boom");
  auto* light = boom->AddComponent<engine::Light>();
  // Switched off beforehand, so that finding it on after Play shows that Play lit it.
  light->SetEnabled(false);
  auto* ps = engine().CreateObject("Sparks", boom)->AddComponent<engine::ParticleSystem>();
  auto* ex = boom->AddComponent<ironrace::DetailedExplosion>();
  ex->ps = {ps};
  ex->Play();
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_TRUE(light->enabled());
  StepSeconds(3.1f);
  EXPECT_FALSE(light->enabled());
}

TEST_F(SmallEffects, AGlitchDimsTheGlowAndGivesItBack) {
  auto* o = engine().CreateObject("Hologram");
  // Inactive while the glow and the chance are set: the checks right after activation, with no
  // frame between, expect the glitch to have begun from these values.
  o->SetActive(false);
  auto* r = o->AddComponent<engine::MeshRenderer>();
  r->material().SetFloat("_GlowIntensity", 2);
  auto* g = o->AddComponent<ironrace::GlitchControl>();
  g->glitchChance = 1;  // every draw glitches
  o->SetActive(true);
  EXPECT_GE(r->material().GetFloat("_GlitchIntensity"), 0.07f);
  EXPECT_LE(r->material().GetFloat("_GlitchIntensity"), 0.1f);
  // The glow drops to a share of its own value, between 0.14 and 0.44. For a glow of 2 that is
  // 0.28 to 0.88.
  EXPECT_LE(r->material().GetFloat("_GlowIntensity"), 2 * 0.44f);
  EXPECT_GE(r->material().GetFloat("_GlowIntensity"), 2 * 0.14f);
  // Counts the frames until the glitch ends. 0.1 s is 6 frames at 60 a second, and one more is
  // allowed for rounding. A glitch that does not end leaves the loop with 11 and fails the check.
  int frames = 0;
  while (r->material().GetFloat("_GlitchIntensity") != 0 && frames++ < 10) Step();
  EXPECT_LE(frames, 7) << "a glitch lasts 0.05 to 0.1 s";
  EXPECT_EQ(r->material().GetFloat("_GlowIntensity"), 2) << "the glow comes back as it was";
}

TEST_F(SmallEffects, TheWheelSpinsUntilStoppedThenRestsAtFortyFiveAndCallsBack) {
  auto* root = engine().CreateObject("Wheel");
  auto* disc = engine().CreateObject("Disc", root);
  auto* other = engine().CreateObject("Other", root);
  auto* wheel = root->AddComponent<ironrace::RotateRadomly>();
  wheel->ObjectsToRotate = {disc, other};
  StepSeconds(3);
  EXPECT_TRUE(wheel->IsRotating);
  EXPECT_FLOAT_EQ(disc->localEulerAngles().z, other->localEulerAngles().z) << "they turn together";
  int stopped = 0;
  // The request does not stop the wheel at once; it slows to its resting angle first, and the
  // counter shows that the callback then runs once, not per frame.
  wheel->StopRotating([&] { ++stopped; });
  StepSeconds(4);
  EXPECT_EQ(stopped, 1);
  EXPECT_NEAR(disc->localEulerAngles().z, 45, 1e-3f);
  // It turns in real time: a frozen game clock does not stop it.
  engine().time().timeScale = 0;
  auto* again = root->AddComponent<ironrace::RotateRadomly>();
  again->ObjectsToRotate = {other};
  again->target = 200;
  for (int i = 0; i < 30; ++i) Step();
  // The first wheel left this object at 45, so a distance of over 3 degrees shows that the second
  // one moved it. DeltaAngle measures the short way round, so a wrap past 360 does not distort it.
  EXPECT_GT(std::fabs(engine::math::DeltaAngle(other->localEulerAngles().z, 45)), 3);
}

TEST_F(SmallEffects, TheFrameRateLabelSmoothsAndFormats) {
  EXPECT_EQ(ironrace::FPSDisplay::Format(0.0166667f), "16.7 ms (60 fps)");
  // A frame time of zero has to give 0 fps and not the infinity of 1 / 0.
  EXPECT_EQ(ironrace::FPSDisplay::Format(0), "0.0 ms (0 fps)");
  auto* o = engine().CreateObject("FPS");
  auto* fps = o->AddComponent<ironrace::FPSDisplay>();
  fps->label = engine().CreateObject("Label")->AddComponent<engine::Text>();
  // Two seconds of frames let the smoothed time settle near 1 / 60.
  for (int i = 0; i < 120; ++i) Step();
  EXPECT_NEAR(fps->deltaTime, 1.0f / 60, 1e-3f);
  EXPECT_EQ(fps->label->text, fps->text);
  // The label is 4 percent of the screen height. The product comes first, since 4 / 100 alone is 0
  // in whole numbers.
  EXPECT_EQ(fps->label->fontSize, engine().screenHeight() * 4 / 100);
}

}  // namespace
