// The GL renderer on a small hand-built scene: what the camera sees lands where it projects, the sky lies
// above the horizon and the ground below it, and shader faults name their file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "platform/render/renderer.h"
#include "platform/render/shader.h"
#include "support/content_copy.h"
#include "support/engine_fixture.h"
#include "support/gl_picture.h"

namespace {

using testsupport::Picture;
using testsupport::Rgb;

class GlRendererTest : public testsupport::EngineTest {
 protected:
  static constexpr int kW = 320, kH = 180;

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(rig_.Open(engine(), kW, kH, error)) << error;
    // A wide sand ground under a camera two units up.
    auto* ground = engine().CreateObject("Ground");
    ground->SetLocalScale({400, 1, 400});
    auto* surface = ground->AddComponent<engine::MeshRenderer>(engine::PrimitiveType::Plane);
    surface->material().shader = "Ground";
    surface->material().color = {0.83f, 0.71f, 0.5f, 1};
    cameraObj_ = engine().CreateObject("MainCamera");
    cameraObj_->tag = "MainCamera";
    cameraObj_->SetPosition({0, 2, 0});
    camera_ = cameraObj_->AddComponent<engine::Camera>();
  }

  Picture Draw() {
    Step();
    return rig_.Read();
  }
  // The picture row (from the top) where the camera puts the far horizon straight ahead.
  float HorizonRow() const {
    engine::Vec3 ahead = engine::math::Forward(cameraObj_->rotation());
    ahead.y = 0;
    const engine::Vec3 far = cameraObj_->position() + engine::math::Normalized(ahead) * 900.0f;
    return static_cast<float>(kH) - camera_->WorldToScreenPoint(far).y;
  }

  testsupport::GlPictureRig rig_;
  engine::SceneObject* cameraObj_ = nullptr;
  engine::Camera* camera_ = nullptr;
};

bool Skyish(const Rgb& c) { return c.b > c.r + 0.05f && c.b > 0.6f; }

TEST_F(GlRendererTest, SkyLiesAboveTheHorizonTheCameraProjectsAndGroundBelow) {
  // Pitch in degrees: looking up, level, down a little; the horizon moves with it.
  for (float pitch : {-12.0f, 0.0f, 10.0f}) {
    SCOPED_TRACE("pitch " + std::to_string(pitch));
    cameraObj_->SetRotation(engine::math::Euler(pitch, 30, 0));
    const Picture p = Draw();
    const int horizon = static_cast<int>(HorizonRow());
    ASSERT_GT(horizon, 20);
    ASSERT_LT(horizon, kH - 20);
    for (int x : {10, kW / 2, kW - 10}) {
      EXPECT_TRUE(Skyish(p.At(x, horizon - 12))) << "above the horizon at x " << x;
      EXPECT_TRUE(Skyish(p.At(x, 2))) << "top row at x " << x;
      EXPECT_TRUE(testsupport::Sandy(p.At(x, kH - 3))) << "bottom row at x " << x;
    }
    // The sky deepens from the hazy horizon up to the zenith.
    EXPECT_GT(p.At(kW / 2, 2).b - p.At(kW / 2, 2).r, p.At(kW / 2, horizon - 12).b - p.At(kW / 2, horizon - 12).r);
  }
}

TEST_F(GlRendererTest, AMeshIsDrawnInItsColourWhereTheCameraProjectsIt) {
  cameraObj_->SetRotation(engine::math::Euler(15, 0, 0));
  auto* box = engine().CreateObject("Box");
  box->SetPosition({3, 1, 14});
  box->AddComponent<engine::MeshRenderer>(engine::PrimitiveType::Cube)->material().color = {0.1f, 0.3f, 1, 1};
  const Picture p = Draw();
  const engine::Vec3 s = camera_->WorldToScreenPoint(box->position());
  const int x = static_cast<int>(s.x), y = kH - static_cast<int>(s.y);
  EXPECT_GT(p.ShareNear(x, y, 2, testsupport::Bluish), 0.9f);
  // Elsewhere on the same row there is ground, not the box.
  EXPECT_FALSE(testsupport::Bluish(p.At(x - 60, y)));

  // Hidden renderers and renderers behind the camera draw nothing.
  box->GetComponent<engine::MeshRenderer>()->SetEnabled(false);
  EXPECT_EQ(Draw().ShareNear(x, y, 2, testsupport::Bluish), 0.0f);
}

TEST_F(GlRendererTest, ADissolvingMeshIsWholeAtZeroGoneAtThreeAndEatenAwayBetween) {
  cameraObj_->SetRotation(engine::math::Euler(10, 0, 0));
  auto* box = engine().CreateObject("Box");
  box->SetPosition({0, 0.6f, 8});
  box->SetLocalScale(engine::Vec3(1.2f));
  auto* r = box->AddComponent<engine::MeshRenderer>(engine::PrimitiveType::Cube);
  r->material().shader = "Dissolve";
  r->material().color = {0.1f, 0.3f, 1, 1};
  const engine::Vec3 s = camera_->WorldToScreenPoint(box->position());
  const int x = static_cast<int>(s.x), y = kH - static_cast<int>(s.y);
  auto share = [&](float amount) {
    r->material().SetFloat("_Amount", amount);
    return Draw().ShareNear(x, y, 6, testsupport::Bluish);
  };
  EXPECT_GT(share(0), 0.95f);
  EXPECT_EQ(share(3), 0.0f);
  const float half = share(1.5f);
  EXPECT_GT(half, 0.2f);
  EXPECT_LT(half, 0.8f);
}

TEST_F(GlRendererTest, ParticlesShowInTheirColourFacingTheCamera) {
  cameraObj_->SetRotation(engine::math::Euler(10, 0, 0));
  auto* fx = engine().CreateObject("Sparks");
  fx->SetPosition({0, 1.5f, 12});
  auto* ps = fx->AddComponent<engine::ParticleSystem>();
  ps->startSpeed = 0;
  ps->startSize = 2;
  ps->startLifetime = 5;
  ps->emissionRate = 0;
  ps->startColor = {0.2f, 1, 0.3f, 1};
  const engine::Vec3 s = camera_->WorldToScreenPoint(fx->position());
  const int x = static_cast<int>(s.x), y = kH - static_cast<int>(s.y);
  const Rgb before = Draw().At(x, y);
  ps->Emit(3);
  const Rgb lit = Draw().At(x, y);
  EXPECT_EQ(rig_.renderer().stats().particles, 3);
  // The sand turns the particles' own green.
  EXPECT_LT(before.g, before.r);
  EXPECT_GT(lit.g, lit.r + 0.2f);
}

TEST_F(GlRendererTest, TheCanvasDrawerRunsLastWithTheViewportSize) {
  struct Probe : engine::CanvasDrawer {
    int w = 0, h = 0, calls = 0;
    void Draw(int width, int height) override {
      w = width;
      h = height;
      ++calls;
      glClearColor(1, 0, 1, 1);  // over the whole picture, so it must come after the 3D passes
      glClear(GL_COLOR_BUFFER_BIT);
    }
  } probe;
  rig_.renderer().SetCanvasDrawer(&probe);
  const Picture p = Draw();
  EXPECT_EQ(probe.calls, 1);
  EXPECT_EQ(probe.w, kW);
  EXPECT_EQ(probe.h, kH);
  const Rgb c = p.At(kW / 2, kH / 2);
  EXPECT_GT(c.r, 0.99f);
  EXPECT_LT(c.g, 0.01f);
  rig_.renderer().SetCanvasDrawer(nullptr);
}

// Shader files with a fault: each case breaks one file of a copy of the content.
TEST(GlRendererShaders, AFaultyOrMissingShaderFileIsNamedWithItsLine) {
  REQUIRE_TEST_DISPLAY();
  struct Case {
    const char* file;
    const char* text;  // empty: the file is removed
    std::string expect;
  } cases[] = {
      {"shaders/mesh.frag", "#version 330 core\nout vec4 c;\nvoid main() {\n  c = vec4(1.0);\n  c.x = missing;\n}\n",
       "shaders/mesh.frag:5:"},
      {"shaders/sky.vert", "#version 330 core\nvoid main() {\n  gl_Position = vec4(0.0)\n}\n", "shaders/sky.vert:"},
      {"shaders/particle.frag", "", "shaders/particle.frag: no such shader file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testsupport::ContentCopy content;
    if (*c.text) content.Write(c.file, c.text);
    else std::filesystem::remove(content.Dir() / c.file);
    engine::SetContentDirectory(content.Dir());
    engine::Engine e;
    testsupport::GlPictureRig rig;
    std::string error;
    EXPECT_FALSE(rig.Open(e, 32, 32, error));
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    engine::SetContentDirectory({});
  }
}

TEST(GlRendererShaders, CompilerLogsOfEitherFormGetTheFileAndLine) {
  EXPECT_EQ(engine::FormatShaderLog("a.frag", "0:12(5): error: `x' undeclared\n"), "a.frag:12: error: `x' undeclared");
  EXPECT_EQ(engine::FormatShaderLog("a.frag", "0(7) : error C1008: undefined variable \"x\"\n"),
            "a.frag:7: error C1008: undefined variable \"x\"");
  EXPECT_EQ(engine::FormatShaderLog("a.frag", "link failed\n\n"), "a.frag: link failed");
  EXPECT_EQ(engine::FormatShaderLog("a.frag", ""), "a.frag: failed without a message");
}

}  // namespace
