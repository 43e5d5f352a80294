// The canvas drawn by GL in a hidden window under the test display: what lands on the pixels.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include "canvas_demo.h"
#include "canvas_fixture.h"
#include "platform/render/canvas/canvas_pass.h"
#include "platform/render/gl_window.h"
#include "support/gl_display.h"

namespace canvastest {
namespace {

class CanvasGlTest : public testsupport::EngineTest {
 protected:
  void Open(int w, int h) {
    REQUIRE_TEST_DISPLAY();
    std::string error;
    GlWindowOptions o;
    o.visible = false;
    o.width = w;
    o.height = h;
    window_ = GlWindow::Create(o, error);
    ASSERT_TRUE(window_) << error;
    engine().SetScreenSize(w, h);
    pass_ = CanvasPass::Create(engine(), error);
    ASSERT_TRUE(pass_) << error;
  }
  // Clears to `background`, draws every canvas, reads the picture back (top row first).
  void Draw(Color background) {
    const WindowSize s = window_->Size();
    glViewport(0, 0, s.width, s.height);
    glClearColor(background.r, background.g, background.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    pass_->Draw(s.width, s.height);
    pixels_ = window_->ReadPixels();
    width_ = s.width;
    height_ = s.height;
  }
  // The pixel at (x, y) counted from the lower left, as the canvas counts.
  std::array<int, 4> At(int x, int y) const {
    const auto* p = &pixels_[(static_cast<std::size_t>(height_ - 1 - y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // Warnings and errors of the log, one a line.
  std::string Complaints() const {
    std::string out;
    for (const auto& l : log_.lines())
      if (l.level != LogLevel::Info) out += l.text + "\n";
    return out;
  }
  ~CanvasGlTest() override {
    pass_.reset();
    window_.reset();
  }

  std::unique_ptr<GlWindow> window_;
  std::unique_ptr<CanvasPass> pass_;
  std::vector<uint8_t> pixels_;
  int width_ = 0, height_ = 0;
};

void ExpectRgb(std::array<int, 4> got, int r, int g, int b, const std::string& what, int tolerance = 6) {
  EXPECT_NEAR(got[0], r, tolerance) << what;
  EXPECT_NEAR(got[1], g, tolerance) << what;
  EXPECT_NEAR(got[2], b, tolerance) << what;
}

// A 480 x 270 window shows the 1920 x 1080 canvas at a quarter of its size.
TEST_F(CanvasGlTest, ImagesFillsTintsTextAndSpritesReachThePixels) {
  Open(480, 270);
  SceneObject* c = canvasdemo::MakeCanvas(engine(), "Canvas");
  using namespace canvasdemo;
  // Left: a red square half covered by a blue one at half alpha.
  Picture(engine(), "", c, kBottomLeft, kBottomLeft, {40, 40}, {400, 400}, {1, 0, 0, 1});
  Picture(engine(), "", c, kBottomLeft, kBottomLeft, {240, 40}, {400, 400}, {0, 0, 1, 0.5f});
  // Middle: a green bar filled to its middle from the left, tinted to half brightness.
  Image* bar = Picture(engine(), "", c, kBottomLeft, kBottomLeft, {760, 40}, {400, 400}, {0, 1, 0, 1}, ImageType::Filled);
  bar->fillAmount = 0.5f;
  bar->tint = {0.5f, 0.5f, 0.5f, 1};
  // Right: the heal card, whose cross is green on white.
  Picture(engine(), "Heal", c, kBottomLeft, kBottomLeft, {1400, 40}, {400, 400});
  // Top: a white bar of text.
  Label(engine(), "<b>IIIIIIII</b>", c, kTopLeft, kTopLeft, {40, -40}, {900, 300}, 240, TextAnchor::UpperLeft);
  Draw({0, 0, 0, 1});

  ExpectRgb(At(20, 50), 255, 0, 0, "red alone");
  ExpectRgb(At(80, 50), 128, 0, 127, "blue at half alpha over red", 8);
  ExpectRgb(At(140, 50), 0, 0, 128, "blue at half alpha over black", 8);
  ExpectRgb(At(215, 60), 0, 128, 0, "the filled half, tinted", 8);
  ExpectRgb(At(275, 60), 0, 0, 0, "the unfilled half");
  ExpectRgb(At(364, 60), 255, 255, 255, "the card's white ring", 20);
  // The cross sits in the card's middle: (1400 + 200) / 4 = 400, (40 + 200) / 4 = 60.
  const auto mid = At(400, 60);
  EXPECT_GT(mid[1], mid[0] + 60) << "green in the card's middle";
  // The text: some bright pixels inside its box, none far right of it.
  int bright = 0;
  for (int y = 200; y < 260; ++y)
    for (int x = 10; x < 230; ++x) bright += At(x, y)[0] > 200 && At(x, y)[1] > 200 ? 1 : 0;
  EXPECT_GT(bright, 400) << "the I's are drawn";
}

TEST_F(CanvasGlTest, BattleHudAndSpriteSheetAsPictures) {
  Open(1280, 720);
  canvasdemo::DemoHud hud = canvasdemo::BuildDemoHud(engine());
  Step();  // buttons tint themselves by their state
  Draw({0, 0, 0, 1});
  std::string error;
  ASSERT_TRUE(window_->WritePng("canvas_hud.png", error)) << error;
  EXPECT_EQ(Complaints(), "");

  // The stick at the lower left: the knob's white face right of the base's centre (60 + 165 + 54 units).
  const float k = 1280.0f / 1920;
  const auto knob = At(static_cast<int>((60 + 165 + 54) * k), static_cast<int>((50 + 165 + 36 + 40) * k));
  EXPECT_GT(knob[0], 180) << "the knob is light";
  // The attack button at the lower right is orange: red high, blue low.
  const auto attack = At(static_cast<int>(1280 - 190 * k - 60 * k), static_cast<int>(190 * k));
  EXPECT_GT(attack[0], 180);
  EXPECT_LT(attack[2], 120);

  hud.canvas->SetActive(false);
  canvasdemo::BuildSpriteSheet(engine());
  Draw({0, 0, 0, 1});
  ASSERT_TRUE(window_->WritePng("canvas_sprites.png", error)) << error;
  EXPECT_EQ(Complaints(), "") << "every sprite of the content draws";
}

}  // namespace
}  // namespace canvastest
