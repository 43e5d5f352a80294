// Cameras: screen mapping both ways, and which renderers any active camera sees.
#include <gmock/gmock.h>

#include "platform/render/render.h"
#include "support/engine_fixture.h"

namespace {

using engine::Camera;
using engine::MeshRenderer;
using engine::Vec3;

// The expected pixels rest on a 1920 x 1080 screen and a 60 degree vertical field of view. Both
// are defaults the fixture leaves alone, so changing either breaks the numbers below.
class CameraTest : public testsupport::EngineTest {
 protected:
  // Angles are in degrees, x for pitch and y for yaw. The default tag keeps a camera from counting
  // as a tagged main camera.
  Camera* MakeCamera(Vec3 position, Vec3 euler, std::string tag = "Untagged") {
    auto* o = engine().CreateObject("Camera");
    o->tag = std::move(tag);
    o->SetPosition(position);
    o->SetEulerAngles(euler);
    return o->AddComponent<Camera>();
  }
  // The cube reaches half its scale to each side: scale 50 at x -30 covers x from -55 to -5.
  MeshRenderer* MakeCube(Vec3 position, Vec3 scale = {1, 1, 1}) {
    auto* o = engine().CreateObject("Cube");
    o->SetPosition(position);
    o->SetLocalScale(scale);
    return o->AddComponent<MeshRenderer>(engine::PrimitiveType::Cube);
  }
};

// Removes the part of d along the ray and measures the rest. This needs a unit direction and
// treats the ray as an endless line, so a point behind the origin can also give 0.
float DistanceToRay(const engine::Ray& r, const Vec3& p) {
  Vec3 d = p - r.origin;
  return engine::math::Magnitude(d - r.direction * engine::math::Dot(d, r.direction));
}

TEST_F(CameraTest, ScreenMappingRoundTripsForPointsInView) {
  Camera* cam = MakeCamera({3, 5, -10}, {20, 30, 0});
  const Vec3 points[] = {
      cam->object().position() + cam->object().forward() * 10.0f,
      {3, 2, 8}, {-4, 0, 20}, {10, 6, 15}, {3.5f, 4.9f, -9}, {0, 0, 200},
  };
  for (const Vec3& p : points) {
    SCOPED_TRACE(testing::Message() << "point " << p.x << "," << p.y << "," << p.z);
    Vec3 s = cam->WorldToScreenPoint(p);
    ASSERT_GT(s.z, 0);
    Vec3 back = cam->ScreenToWorldPoint(s);
    // The tolerance grows with depth as float error does: 0.01 at depth 9, 0.2 at depth 199.
    EXPECT_NEAR(engine::math::Distance(back, p), 0, 1e-3f * (1 + s.z));
    engine::Ray ray = cam->ScreenPointToRay(engine::Vec2(s.x, s.y));
    EXPECT_NEAR(engine::math::Magnitude(ray.direction), 1, 1e-5f);
    EXPECT_NEAR(DistanceToRay(ray, p), 0, 1e-3f * (1 + s.z));
    // DistanceToRay cannot tell forward from backward, so the side is checked separately.
    EXPECT_GT(engine::math::Dot(p - ray.origin, ray.direction), 0) << "the ray points toward the scene";
  }
}

TEST_F(CameraTest, ScreenPointsOfKnownDirections) {
  // Looking along +z from the origin: the centre, the top edge at half the field of view, the right edge
  // at the aspect-widened half angle; a point behind has negative depth.
  Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 0});
  // Half the field of view as a slope: at depth 10 the view reaches 5.77 up and, times the aspect,
  // 10.26 sideways.
  const float t = std::tan(30 * engine::math::kDeg2Rad);
  const float aspect = 1920.0f / 1080.0f;
  struct Case {
    Vec3 world;
    Vec3 screen;
  } cases[] = {
      {{0, 0, 10}, {960, 540, 10}},
      {{0, t * 10, 10}, {960, 1080, 10}},
      {{t * aspect * 5, 0, 5}, {1920, 540, 5}},
      {{-t * aspect * 5, -t * 5, 5}, {0, 0, 5}},
  };
  for (const auto& c : cases) {
    Vec3 s = cam->WorldToScreenPoint(c.world);
    EXPECT_NEAR(s.x, c.screen.x, 0.05f);
    EXPECT_NEAR(s.y, c.screen.y, 0.05f);
    EXPECT_NEAR(s.z, c.screen.z, 1e-4f);
  }
  EXPECT_LT(cam->WorldToScreenPoint({0, 0, -4}).z, 0);
  // At the camera's own position the answer stays finite.
  Vec3 self = cam->WorldToScreenPoint({0, 0, 0});
  // Depth is 0 here, so a plain perspective divide would give infinity or NaN.
  EXPECT_TRUE(std::isfinite(self.x) && std::isfinite(self.y));
}

TEST_F(CameraTest, ViewportAndScreenSizeShapeThePixelRect) {
  Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 0});
  // The right half starts at x 960 and is 960 wide. Screen points count from the screen's left
  // edge, not the viewport's, so straight ahead is 960 + 480 = 1440.
  cam->rect = {0.5f, 0, 0.5f, 1};
  EXPECT_EQ(cam->pixelWidth(), 960);
  EXPECT_NEAR(cam->WorldToScreenPoint({0, 0, 10}).x, 1440, 0.05f);
  // The same camera must follow the new size: its half starts at 400, is 400 wide and has its
  // centre at 600.
  engine().SetScreenSize(800, 600);
  EXPECT_EQ(cam->pixelHeight(), 600);
  EXPECT_NEAR(cam->WorldToScreenPoint({0, 0, 10}).x, 600, 0.05f);
  // The texture's size replaces the screen's while rect still applies: 256 * 0.5 = 128 wide.
  cam->targetTexture = std::make_shared<engine::RenderTexture>(engine::RenderTexture{256, 128});
  EXPECT_EQ(cam->pixelWidth(), 128);
  EXPECT_EQ(cam->pixelHeight(), 128);
}

TEST_F(CameraTest, RendererVisibilityAgainstTheFrustum) {
  Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 0});
  cam->farClipPlane = 100;
  struct Case {
    const char* name;
    Vec3 position;
    Vec3 scale;
    bool visible;
  } cases[] = {
      {"in front", {0, 0, 10}, {1, 1, 1}, true},
      {"behind", {0, 0, -10}, {1, 1, 1}, false},
      {"left of the view", {-40, 0, 10}, {1, 1, 1}, false},
      {"above the view", {0, 30, 10}, {1, 1, 1}, false},
      {"beyond the far plane", {0, 0, 150}, {1, 1, 1}, false},
      {"reaching in from outside", {-30, 0, 20}, {50, 1, 1}, true},
      {"around the camera", {0, 0, 0}, {10, 10, 10}, true},
      {"straddling the near plane", {0, 0, 0.2f}, {1, 1, 1}, true},
      {"wholly nearer than the near plane", {0, 0, -0.25f}, {1, 1, 1}, false},
  };
  // The last two cases bracket the near plane: a cube reaching z 0.7 is seen, one reaching 0.25 is
  // not. No Step runs, so isVisible() must answer from the current poses.
  for (const auto& c : cases) {
    MeshRenderer* r = MakeCube(c.position, c.scale);
    EXPECT_EQ(r->isVisible(), c.visible) << c.name;
    engine().DestroyImmediate(&r->object());
  }
}

TEST_F(CameraTest, OnlyEnabledRenderersSeenByActiveCamerasCount) {
  Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 0});
  MeshRenderer* r = MakeCube({0, 0, 10});
  ASSERT_TRUE(r->isVisible());

  r->SetEnabled(false);
  EXPECT_FALSE(r->isVisible()) << "disabled renderer";
  r->SetEnabled(true);

  cam->object().SetActive(false);
  EXPECT_FALSE(r->isVisible()) << "inactive camera";
  Camera* back = MakeCamera({0, 0, 20}, {0, 180, 0});
  EXPECT_TRUE(r->isVisible()) << "a second camera looking back at it";
  back->SetEnabled(false);
  EXPECT_FALSE(r->isVisible()) << "disabled camera";
  // Without a working camera the culling mask check below would pass for the wrong reason.
  cam->object().SetActive(true);

  r->object().layer = 5;
  cam->cullingMask = ~(1u << 5);
  EXPECT_FALSE(r->isVisible()) << "layer outside the camera's culling mask";
}

// Active tagged cameras win, the earliest created first. With no tag, a lone camera serves, but
// two give null.
TEST_F(CameraTest, MainCameraIsTheTaggedOneOrTheOnlyOne) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* first = MakeCamera({0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(Camera::main(), first) << "the only camera";
  Camera* second = MakeCamera({0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(Camera::main(), nullptr) << "two untagged cameras: none is the main one";
  Camera* tagged = MakeCamera({0, 0, 0}, {0, 0, 0}, "MainCamera");
  Camera* laterTagged = MakeCamera({0, 0, 0}, {0, 0, 0}, "MainCamera");
  EXPECT_EQ(Camera::main(), tagged);
  tagged->object().SetActive(false);
  EXPECT_EQ(Camera::main(), laterTagged);
  EXPECT_THAT(Camera::allCameras(), testing::ElementsAre(first, second, laterTagged));
}

TEST_F(CameraTest, PreRenderCallsRunAtDrawingInDepthOrder) {
  Camera* front = MakeCamera({0, 0, 0}, {0, 0, 0});
  Camera* below = MakeCamera({0, 0, 0}, {0, 0, 0});
  // The depths run against the creation order, so drawing in creation order would fail the test.
  front->depth = 1;
  below->depth = 0;
  std::vector<std::string> order;
  front->AddPreRenderCallback([&](Camera&) { order.push_back("front"); });
  int id = below->AddPreRenderCallback([&](Camera&) { order.push_back("below"); });
  Step();
  EXPECT_THAT(order, testing::ElementsAre("below", "front"));
  // The second frame is silent for two reasons: this camera loses its callback, the other keeps
  // its own but is inactive.
  below->RemovePreRenderCallback(id);
  front->object().SetActive(false);
  order.clear();
  Step();
  EXPECT_TRUE(order.empty());
}

}  // namespace
