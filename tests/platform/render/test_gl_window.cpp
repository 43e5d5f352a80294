// The GL window: a hidden window draws and reads back what it drew, top row first, and writes it as PNG.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <filesystem>

#include "platform/render/gl_window.h"
#include "support/engine_fixture.h"
#include "support/gl_display.h"

namespace {

TEST(GlWindow, HiddenWindowReadsBackTopRowFirstAndWritesPng) {
  REQUIRE_TEST_DISPLAY();
  std::string error;
  engine::GlWindowOptions o;
  o.visible = false;
  o.width = 64;
  o.height = 48;
  auto w = engine::GlWindow::Create(o, error);
  ASSERT_TRUE(w) << error;
  EXPECT_EQ(w->Size().width, 64);
  EXPECT_EQ(w->Size().height, 48);
  EXPECT_GE(epoxy_gl_version(), 33);

  // Red over the whole picture, green over its bottom quarter (GL's y runs up).
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 64, 12);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  const auto px = w->ReadPixels();
  ASSERT_EQ(px.size(), 64u * 48u * 4u);
  auto at = [&](int x, int y) { return &px[(static_cast<std::size_t>(y) * 64 + static_cast<std::size_t>(x)) * 4]; };
  EXPECT_EQ(at(10, 0)[0], 255);   // top row: red
  EXPECT_EQ(at(10, 0)[1], 0);
  EXPECT_EQ(at(10, 47)[1], 255);  // bottom row: green
  EXPECT_EQ(at(10, 47)[0], 0);

  testsupport::TempDir dir;
  const std::string file = (dir.path() / "shot.png").string();
  ASSERT_TRUE(w->WritePng(file, error)) << error;
  int width = 0, height = 0;
  std::vector<uint8_t> back;
  ASSERT_TRUE(engine::ReadPngFile(file, width, height, back, error)) << error;
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
  EXPECT_EQ(back, px);
}

TEST(GlWindow, PngErrorsNameTheFile) {
  std::string error;
  EXPECT_FALSE(engine::WritePngFile("/nonexistent-dir/x.png", 2, 2, std::vector<uint8_t>(16, 0), error));
  EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos) << error;
  EXPECT_FALSE(engine::WritePngFile("/tmp/x.png", 2, 2, std::vector<uint8_t>(3, 0), error));  // wrong size
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  EXPECT_FALSE(engine::ReadPngFile("/nonexistent-dir/x.png", w, h, px, error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

}  // namespace
