// Pictures by path: real files give their size; anything else gives a placeholder and one warning.
#include <gmock/gmock.h>

#include <fstream>

#include "platform/render/render.h"
#include "support/engine_fixture.h"

namespace {

namespace fs = std::filesystem;

class SpriteTest : public testsupport::EngineTest {
 protected:
  // Points the engine's content directory at this test's own temporary folder, so the sprite paths
  // below resolve to files written by Write.
  SpriteTest() {
    fs::create_directories(content_.path() / "Sprites");
    engine::SetContentDirectory(content_.path());
  }
  // The directory setting lives outside the fixture. It is reset here, in the destructor body,
  // which runs before content_ is destroyed.
  ~SpriteTest() override { engine::SetContentDirectory({}); }

  void Write(const std::string& relative, const std::vector<unsigned char>& bytes) {
    std::ofstream out(content_.path() / relative, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Builds the signature and the IHDR chunk and nothing after them, so a size has to come from the
  // header alone. Width and height go in big-endian: 128 becomes 0, 0, 0, 128. The last nine bytes
  // are five format fields and four zero bytes in place of the checksum.
  static std::vector<unsigned char> PngHeader(uint32_t w, uint32_t h) {
    std::vector<unsigned char> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {w, h})
      for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<unsigned char>(v >> shift));
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return b;
  }

  testsupport::TempDir content_;
};

TEST_F(SpriteTest, PicturesOfTheContentGiveTheirSize) {
  Write("Sprites/Napalm.png", PngHeader(128, 64));
  std::vector<unsigned char> bmp(54, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[18] = 32;                      // width 32
  // The bytes are little-endian: F0 FF FF FF is 0xFFFFFFF0, or -16 as a signed number. The sprite
  // must report 16, the magnitude without the sign.
  bmp[22] = 0xF0, bmp[23] = 0xFF, bmp[24] = 0xFF, bmp[25] = 0xFF;  // height -16: rows top-down
  Write("Sprites/Heal.bmp", bmp);
  // A four-byte APP0 segment comes first and has to be skipped by its length to reach the frame
  // header FF C0. There the height (0, 48) stands before the width (0, 96).
  Write("Sprites/Armor.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC0, 0, 11, 8, 0, 48, 0, 96, 3});

  struct Case {
    const char* path;
    int width, height;
  } cases[] = {{"Sprites/Napalm", 128, 64}, {"Sprites/Napalm.png", 128, 64}, {"Sprites/Heal", 32, 16},
               {"Sprites/Armor", 96, 48}};
  for (const auto& c : cases) {
    auto s = engine::LoadSprite(c.path);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isPlaceholder) << c.path;
    EXPECT_EQ(s->width, c.width) << c.path;
    EXPECT_EQ(s->height, c.height) << c.path;
    EXPECT_EQ(s->name, c.path);
  }
  // A real picture must load silently, with or without its extension in the path.
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SpriteTest, MissingUnreadableOrEscapingPathsGiveAPlaceholderAndOneWarning) {
  Write("Sprites/Broken.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
  // This header is well formed and the file exists, so "Sprites/../secret" is refused for its
  // "..", not for a missing or broken picture.
  Write("secret.png", PngHeader(8, 8));
  for (const char* path : {"Sprites/NoSuchCard", "Sprites/Broken", "Sprites/../secret", "/etc/hostname", ""}) {
    SCOPED_TRACE(path);
    // Clearing per path lets the line count below cover this path's two loads and nothing earlier.
    log_.Clear();
    auto first = engine::LoadSprite(path);
    // The placeholder is remembered like a real sprite: the second load returns the same pointer
    // and adds no second warning.
    auto again = engine::LoadSprite(path);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isPlaceholder);
    EXPECT_EQ(first, again) << "loaded once";
    ASSERT_EQ(log_.lines().size(), 1u);
    EXPECT_EQ(log_.lines()[0].level, engine::LogLevel::Warning);
    EXPECT_THAT(log_.lines()[0].text, testing::HasSubstr("placeholder"));
  }
}

TEST_F(SpriteTest, ContentDirectoryFallsBackToTheEnvironment) {
  // Drops the directory set by the fixture, since the environment is consulted when none is set.
  engine::SetContentDirectory({});
  const char* env = std::getenv("IRONRACE_CONTENT_DIR");
  // Copied because setenv may invalidate the text getenv returned. Afterwards env itself serves
  // just to tell whether the variable existed.
  const std::string saved = env ? env : "";
  setenv("IRONRACE_CONTENT_DIR", content_.path().c_str(), 1);
  EXPECT_EQ(engine::ContentDirectory(), content_.path());
  if (env)
    setenv("IRONRACE_CONTENT_DIR", saved.c_str(), 1);
  else
    unsetenv("IRONRACE_CONTENT_DIR");
}

}  // namespace
