// The canvas batch: what each widget turns into (fills, tints, button states, glyphs, sprites), in the
// order the interface stacks them.
#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>

#include "canvas_fixture.h"
#include <nlohmann/json.hpp>

#include "platform/render/render_world.h"

namespace canvastest {
namespace {

// The label is added to each message because the callers run this in loops over table rows or
// glyphs.
void ExpectColor(Color got, Color want, const std::string& what) {
  EXPECT_NEAR(got.r, want.r, 1e-4f) << what;
  EXPECT_NEAR(got.g, want.g, 1e-4f) << what;
  EXPECT_NEAR(got.b, want.b, 1e-4f) << what;
  EXPECT_NEAR(got.a, want.a, 1e-4f) << what;
}

// Lower-left and upper-right corners of a set of vertices.
std::pair<Vec2, Vec2> Bounds(const std::vector<CanvasVertex>& vs) {
  // Starts with the corners inside out, so the first vertex replaces both. An empty set returns
  // them unchanged, with lo above hi.
  Vec2 lo(1e9f), hi(-1e9f);
  for (const auto& v : vs) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  return {lo, hi};
}

using FillTest = CanvasTest;

// A 200 x 100 image centred on the screen: its rectangle is (860, 490) to (1060, 590).
TEST_F(FillTest, FilledImagesShowTheirShareFromTheirOrigin) {
  struct Case {
    const char* what;
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    double share;  // of the rectangle's area
    // Needed beside the area, which is the same for a fill from the left and one from the right.
    Vec2 centre;   // of what is drawn
  };
  // Positions have y pointing up. A quarter from the left covers x 860 to 910, so its centre is at
  // 885. Three quarters clockwise from the top leave out only the upper-left quarter, which moves
  // the centre to x (4 x 960 - 910) / 3 = 976.667. An eighth ends exactly at the upper-right
  // corner, giving a triangle of 100 x 50 / 2 = 2500, an eighth of 20000: the sweep is measured on
  // a square stretched to the rectangle, not in true screen degrees.
  const Case cases[] = {
      {"horizontal from the left", FillMethod::Horizontal, 0, true, 0.25f, 0.25, {885, 540}},
      {"horizontal from the right", FillMethod::Horizontal, 1, true, 0.25f, 0.25, {1035, 540}},
      {"vertical from the bottom", FillMethod::Vertical, 0, true, 0.5f, 0.5, {960, 515}},
      {"vertical from the top", FillMethod::Vertical, 1, true, 0.5f, 0.5, {960, 565}},
      {"clock from the top, clockwise", FillMethod::Radial360, 2, true, 0.25f, 0.25, {1010, 565}},
      {"clock from the top, counter-clockwise", FillMethod::Radial360, 2, false, 0.25f, 0.25, {910, 565}},
      {"clock from the bottom, half", FillMethod::Radial360, 0, true, 0.5f, 0.5, {910, 540}},
      {"clock three quarters", FillMethod::Radial360, 2, true, 0.75f, 0.75, {976.667f, 531.667f}},
      {"clock an eighth", FillMethod::Radial360, 2, true, 0.125f, 0.125, {993.333f, 573.333f}},
      {"half dial on the bottom edge", FillMethod::Radial180, 0, true, 0.5f, 0.5, {910, 540}},
      {"half dial on the left edge", FillMethod::Radial180, 1, true, 0.5f, 0.5, {960, 565}},
      {"quarter dial from the lower-left, clockwise", FillMethod::Radial90, 0, true, 0.5f, 0.5, {926.667f, 556.667f}},
      {"quarter dial from the lower-left, counter-clockwise", FillMethod::Radial90, 0, false, 0.5f, 0.5, {993.333f, 523.333f}},
      {"over 1 is drawn whole", FillMethod::Horizontal, 0, true, 1.5f, 1, {960, 540}},
  };
  Image* img = ImageWidget("Bar", {0, 0}, {200, 100});
  img->type = ImageType::Filled;
  for (const Case& c : cases) {
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->fillClockwise = c.clockwise;
    img->fillAmount = c.amount;
    Build();
    Vec2 centre;
    // The tolerance is one square pixel out of 20000, enough for rounding but not for a wrong
    // edge.
    EXPECT_NEAR(AreaOf(img, &centre), c.share * 200 * 100, 1) << c.what;
    EXPECT_NEAR(centre.x, c.centre.x, 0.05f) << c.what;
    EXPECT_NEAR(centre.y, c.centre.y, 0.05f) << c.what;
  }
  // Nothing to draw means no span at all. NaN is listed because it fails a plain "amount <= 0"
  // test.
  for (float nothing : {0.0f, -1.0f, std::nanf("")}) {
    img->fillAmount = nothing;
    Build();
    EXPECT_EQ(mesh_.SpanOf(img), nullptr) << "fill " << nothing << " draws nothing";
  }
  // The low fill amount stays set on a Simple image, which must ignore it and cover its full
  // rectangle.
  img->type = ImageType::Simple;
  img->fillAmount = 0.2f;
  Build();
  EXPECT_NEAR(AreaOf(img), 200 * 100, 1) << "only a Filled image is cut by its fill";
}

TEST_F(FillTest, TexturesFollowTheFilledPart) {
  WriteSvg("Bar", SolidSvg(64, 32, "#00ff00"));
  Image* img = ImageWidget("Bar", {0, 0}, {200, 100});
  img->sprite = {"Sprites/Bar"};
  img->type = ImageType::Filled;
  img->fillAmount = 0.5f;
  Build();
  const auto vs = VerticesOf(img);
  ASSERT_FALSE(vs.empty());
  // The ranges start inverted so that the first vertex sets them.
  float uMin = 1, uMax = 0, xMax = 0;
  for (const auto& v : vs) {
    uMin = std::min(uMin, v.uv.x);
    uMax = std::max(uMax, v.uv.x);
    xMax = std::max(xMax, v.position.x);
  }
  // The image begins at x 860, and half of its 200 pixels ends at 960.
  EXPECT_NEAR(xMax, 960, 1e-3f);
  // Samples the middle of the drawn part. The sprite is solid green, so channel 1 must be full; a
  // UV outside the sprite's region would pick up other pixels.
  const uint8_t* px = SpritePixel(0, (uMin + uMax) / 2, vs[0].uv.y * 0.5f + vs[1].uv.y * 0.5f);
  EXPECT_EQ(px[1], 255) << "the sprite's own pixels are under the fill";
  // Half of the image shows half of the sprite, not all of it squeezed.
  const SpriteAtlas::Entry& e = sprites_.Get(*RenderWorld::Of(engine()).LoadSprite("Sprites/Bar"), 200.0f / 64);
  // Compares with the region of the raster made for the same scale, 200 pixels from a 64-pixel
  // sprite. If the whole sprite were squeezed into the filled half, the UV range would be twice as
  // wide.
  EXPECT_NEAR(uMax - uMin, (e.region.u1 - e.region.u0) / 2, 1e-5f);
}

using TintTest = CanvasTest;

TEST_F(TintTest, ColourTimesTintShowsTheButtonsState) {
  Image* img = ImageWidget("Attack", {0, 0}, {200, 200});
  // Not white, so the result shows that the image's own colour and the button's tint are
  // multiplied: green when pressed is 0.5 x 0.5 = 0.25.
  img->color = {1, 0.5f, 0.5f, 1};
  auto* button = img->object().AddComponent<Button>();
  button->colors.normal = {1, 1, 1, 1};
  button->colors.highlighted = {0.9f, 0.9f, 0.9f, 1};
  button->colors.pressed = {0.5f, 0.5f, 0.5f, 1};
  button->colors.disabled = {0.4f, 0.4f, 0.4f, 0.5f};

  struct Step {
    const char* what;
    bool press, interactable;
    Vec2 pointer;
    Color want;
  };
  // The order matters, because each step starts from the button state the one before left behind:
  // the release needs the press before it. A pointer at x 600 is well outside the image, which
  // reaches 100 to each side of the centre.
  const Step steps[] = {
      {"normal", false, true, {600, 0}, {1, 0.5f, 0.5f, 1}},
      {"pressed", true, true, {0, 0}, {0.5f, 0.25f, 0.25f, 1}},
      {"released over it: highlighted", false, true, {0, 0}, {0.9f, 0.45f, 0.45f, 1}},
      {"disabled", false, false, {600, 0}, {0.4f, 0.2f, 0.2f, 0.5f}},
  };
  for (const Step& s : steps) {
    // Set before the pointer input, so that the input is handled with the step's own setting.
    button->interactable = s.interactable;
    Pointer(s.press, s.pointer);
    Build();
    const auto vs = VerticesOf(img);
    ASSERT_EQ(vs.size(), 4u) << s.what;
    for (const auto& v : vs) ExpectColor(v.color, s.want, s.what);
  }
  // No tint can bring it back: the button multiplies alpha, and zero stays zero.
  img->color.a = 0;
  Build();
  EXPECT_EQ(mesh_.SpanOf(img), nullptr) << "a fully transparent graphic is skipped";
}

using OrderTest = CanvasTest;

TEST_F(OrderTest, LaterSiblingsAndHigherCanvasesDrawOnTopAndHiddenWidgetsNot) {
  SceneObject* top = MakeCanvas("Top", 5);  // made before the widgets below, drawn after them
  Image* overlay = ImageWidget("Overlay", {0, 0}, {50, 50}, top);
  Image* back = ImageWidget("Back", {0, 0}, {400, 400});
  Image* child = ImageWidget("Child", {0, 0}, {100, 100}, &back->object());
  Image* front = ImageWidget("Front", {50, 0}, {100, 100});
  Image* inactive = ImageWidget("Inactive", {0, 0}, {100, 100});
  // This also hides UnderInactive, a child that is active itself but has an inactive parent.
  inactive->object().SetActive(false);
  Image* disabled = ImageWidget("Disabled", {0, 0}, {100, 100});
  disabled->SetEnabled(false);
  Image* underInactive = ImageWidget("UnderInactive", {0, 0}, {10, 10}, &inactive->object());

  Build();
  std::vector<const Graphic*> order;
  for (const auto& s : mesh_.spans) order.push_back(s.graphic);
  // Back is followed by its own child before its later sibling Front. Overlay comes last because
  // its canvas has the higher order, although it was created first.
  EXPECT_THAT(order, testing::ElementsAre(back, child, front, overlay));
  (void)underInactive;
  // Draw commands cover every triangle, in order.
  uint32_t next = 0;
  // Each command must begin where the previous one ended, which rules out gaps and overlaps. The
  // check after the loop makes sure the last command reaches the end of the indices.
  for (const auto& c : mesh_.commands) {
    EXPECT_EQ(c.firstIndex, next);
    next += c.indexCount;
  }
  EXPECT_EQ(next, mesh_.indices.size());
}

using TextTest = CanvasTest;

TEST_F(TextTest, GlyphsSitWhereTheLayoutPutThemInTheirColours) {
  auto* text = Widget("Label", {0, 0}, {600, 120})->AddComponent<Text>();
  // The tag colours the letters "one", which are glyphs 4 to 6 after the four of "Tank". The tag
  // itself produces no glyphs.
  text->text = "Tank <color=#FF0000>one</color>\nwins";
  text->fontSize = 40;
  text->color = {1, 1, 1, 0.5f};
  Build();
  const TextLayout& layout = text->layout();
  ASSERT_EQ(layout.glyphs.size(), 11u);  // spaces and the line break have no glyph
  const auto vs = VerticesOf(text);
  // Four vertices per glyph in layout order, which is why glyph i is found at i x 4 below.
  ASSERT_EQ(vs.size(), layout.glyphs.size() * 4);
  for (std::size_t i = 0; i < layout.glyphs.size(); ++i) {
    const TextGlyph& g = layout.glyphs[i];
    const std::string what = "glyph " + std::to_string(i);
    // Asks for the raster at size 40, the font size itself. That matches the drawn one only while
    // the canvas scale is 1; at another scale the sizes would differ.
    const GlyphAtlas::Glyph* a = glyphs_.Get(*layout.font, g.glyphIndex, 40, false);
    ASSERT_NE(a, nullptr) << what;
    // The pen in screen pixels, on a whole pixel; the bitmap hangs from it by its own offsets.
    const Vec3 pen = text->object().TransformPoint(Vec3(g.position, 0));
    const auto [lo, hi] = Bounds({vs.begin() + static_cast<long>(i * 4), vs.begin() + static_cast<long>(i * 4 + 4)});
    EXPECT_NEAR(lo.x, std::round(pen.x) + static_cast<float>(a->left), 1e-3f) << what;
    EXPECT_NEAR(hi.y, std::round(pen.y) + static_cast<float>(a->top), 1e-3f) << what;
    EXPECT_NEAR(hi.x - lo.x, static_cast<float>(a->width), 1e-3f) << what;
    EXPECT_NEAR(hi.y - lo.y, static_cast<float>(a->height), 1e-3f) << what;
    EXPECT_EQ(vs[i * 4].glyph, 1) << what;
    const bool red = i >= 4 && i < 7;
    // The tag replaces red, green and blue but keeps the widget's alpha of 0.5.
    ExpectColor(vs[i * 4].color, red ? Color(1, 0, 0, 0.5f) : Color(1, 1, 1, 0.5f), what);
  }
  // The second line lies below the first.
  EXPECT_LT(vs[10 * 4].position.y, vs[0].position.y - 30);
}

TEST_F(TextTest, GlyphsAreRasterisedAtTheScreensSizeAndHaveInk) {
  engine().SetScreenSize(3840, 2160);  // the canvas scales by 2
  auto* text = Widget("Label", {0, 0}, {600, 120})->AddComponent<Text>();
  text->text = "H";
  text->fontSize = 40;
  Build(3840, 2160);
  const auto vs = VerticesOf(text);
  ASSERT_EQ(vs.size(), 4u);
  const auto [lo, hi] = Bounds(vs);
  // An H has no part below the baseline or above cap height, so the height of its quad is the cap
  // height.
  const float capHeight = hi.y - lo.y;
  EXPECT_NEAR(capHeight, 0.73f * 80, 3) << "an H of 40 units is about 58 pixels tall at scale 2";
  // The atlas holds real coverage under the quad.
  const AtlasPage& page = glyphs_.pages()[0];
  // Vertices 0 and 2 are opposite corners, so their midpoint is the centre of the quad, where the
  // crossbar of the H lies.
  int x = static_cast<int>((vs[0].uv.x + vs[2].uv.x) / 2 * page.size());
  int y = static_cast<int>((vs[0].uv.y + vs[2].uv.y) / 2 * page.size());
  // A glyph page has one coverage byte per pixel, so the index has no factor of 4 as sprite pages
  // need.
  EXPECT_GT(page.pixels()[static_cast<std::size_t>(y) * page.size() + x], 200) << "the bar of the H";
}

TEST_F(TextTest, ArabicLettersAndTheirPresentationFormsAreDrawn) {
  auto* text = Widget("Label", {0, 0}, {800, 120})->AddComponent<Text>();
  text->fontSize = 48;
  // As typed, and shaped into presentation forms (what right-to-left display hands the widget).
  for (const char* s : {"\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7", "\xef\xba\x8e\xef\xba\x92\xef\xba\xa3\xef\xba\xae\xef\xbb\xa3"}) {
    text->text = s;
    Build();
    const TextLayout& layout = text->layout();
    ASSERT_EQ(layout.glyphs.size(), 5u) << s;
    // Glyph index 0 is what a font uses for a character it does not have. A count of five glyphs
    // alone would also pass with five empty boxes.
    for (const TextGlyph& g : layout.glyphs) EXPECT_NE(g.glyphIndex, 0u) << "the font has U+" << std::hex << uint32_t(g.codePoint);
    EXPECT_EQ(VerticesOf(text).size(), 20u) << s;
  }
}

TEST_F(TextTest, TheFieldBeingTypedIntoBlinksACaretAfterItsText) {
  Image* box = ImageWidget("NameField", {0, 0}, {600, 80});
  auto* field = box->object().AddComponent<TextField>();
  auto* text = Widget("Text", {0, 0}, {580, 70}, &box->object())->AddComponent<Text>();
  text->fontSize = 40;
  text->alignment = TextAnchor::MiddleLeft;
  // Lets the click below reach the field on the box instead of stopping at the text that covers
  // it.
  text->raycastTarget = false;
  field->textComponent = text;
  field->SetText("Ace");
  Build();
  // "Ace" has three glyphs of four vertices each. The caret adds one more quad, which makes 16.
  EXPECT_EQ(VerticesOf(text).size(), 12u) << "no caret before the field has the keyboard";

  // A press and a release at the same spot make the click that gives the field its focus.
  Pointer(true, {0, 0});
  Pointer(false, {0, 0});
  ASSERT_TRUE(field->isFocused());
  bool on = false, off = false;
  // The phase of the blink is not fixed, so the loop accepts either state in a frame and only
  // requires that both turn up.
  for (int frame = 0; frame < 70; ++frame) {  // over a second of real time
    Build();
    const auto vs = VerticesOf(text);
    if (vs.size() == 16u) {
      on = true;
      const auto [lo, hi] = Bounds({vs.begin() + 12, vs.end()});
      const TextGlyph& e = text->layout().glyphs.back();
      // The caret belongs where the next letter would start: the pen position of the last glyph
      // plus its advance. The 4 pixels leave room for the caret's own offset and rounding.
      EXPECT_NEAR(lo.x, text->object().TransformPoint(Vec3(e.position.x + e.advance, 0, 0)).x, 4) << "after the e";
      EXPECT_GT(hi.y - lo.y, 30);
      // Letters carry 1 here; the caret is a plain rectangle and not a glyph.
      EXPECT_EQ(vs[12].glyph, 0);
    } else {
      off = off || vs.size() == 12u;
    }
    // Moves time on between builds. Without it the caret would stay in one phase.
    Step();
  }
  EXPECT_TRUE(on);
  EXPECT_TRUE(off) << "the caret blinks";
}

using SpriteTest = CanvasTest;

TEST_F(SpriteTest, SvgSpritesAreRasterisedAtTheirDrawnSize) {
  WriteSvg("Red", SolidSvg(64, 64, "#ff0000"));
  Image* small = ImageWidget("Small", {-300, 0}, {32, 32});
  Image* big = ImageWidget("Big", {300, 0}, {200, 200});
  small->sprite = big->sprite = {"Sprites/Red"};  // the resource folder is content/sprites
  Build();
  for (Image* img : {small, big}) {
    const auto vs = VerticesOf(img);
    ASSERT_EQ(vs.size(), 4u);
    // The UV width times the page size gives the number of atlas pixels under the quad, to be
    // compared with its width on screen.
    const float texels = (vs[2].uv.x - vs[0].uv.x) * static_cast<float>(sprites_.pages()[0].size());
    const float pixels = vs[2].position.x - vs[0].position.x;
    EXPECT_GE(texels, pixels) << img->object().name << " is never stretched up";
    // Together the two limits allow 32 to 64 texels for the small image and 200 to 400 for the big
    // one. These ranges do not meet, so the same SVG needs a separate raster for each size.
    EXPECT_LE(texels, pixels * 2) << img->object().name << " is shrunk at most twice";
    const uint8_t* px = SpritePixel(0, (vs[0].uv.x + vs[2].uv.x) / 2, (vs[0].uv.y + vs[2].uv.y) / 2);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[3], 255);
  }
  // A sprite that loads properly must not leave a message behind.
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SpriteTest, MissingOrBrokenSpritesArePlainRectanglesWithOneWarning) {
  WriteSvg("Broken", "<svg this is not");
  Image* missing = ImageWidget("Missing", {-300, 0}, {100, 100});
  missing->sprite = {"Sprites/NoSuchIcon"};
  missing->color = {0.2f, 0.4f, 0.6f, 1};
  Image* broken = ImageWidget("Broken", {300, 0}, {100, 100});
  broken->sprite = {"Sprites/Broken"};
  Build();
  // Built a second time on purpose: a warning repeated in each build would flood the log, and the
  // count below would be 2.
  Build();
  for (Image* img : {missing, broken}) {
    const auto vs = VerticesOf(img);
    ASSERT_EQ(vs.size(), 4u);
    for (const auto& v : vs) {
      // All four corners share the one white texel, so the quad shows the image's colour with
      // nothing from another sprite mixed in.
      EXPECT_FLOAT_EQ(v.uv.x, sprites_.White().region.u0);
      EXPECT_FLOAT_EQ(v.uv.y, sprites_.White().region.v0);
    }
    EXPECT_EQ(log_.Count(img->sprite.path), 1) << "warned once for " << img->sprite.path;
  }
  ExpectColor(VerticesOf(missing)[0].color, missing->color, "the placeholder keeps the image's colour");
  EXPECT_TRUE(log_.Contains("placeholder"));
}

TEST_F(SpriteTest, SlicedImagesKeepTheirBordersAndTiledImagesRepeat) {
  WriteSvg("Panel", SolidSvg(64, 64, "#ffffff"));
  WriteSvg("Track", SolidSvg(64, 32, "#ffffff"));
  // Borders come either as a bare array or as an object with a repeat. Bad and Odd are faulty and
  // stand beside good entries, which must still work. The temporary stream closes at the end of
  // the statement, so the file is complete before the build reads it.
  std::ofstream(content_.path() / "sprites" / "slices.json")
      << R"({"Panel": [16, 16, 16, 16], "Bad": [1, "x"], "Track": {"border": [16, 8, 28, 8], "repeat": "x"},
            "Odd": {"border": [1, 1, 1, 1], "repeat": "z"}})";
  Image* panel = ImageWidget("Panel", {0, 0}, {300, 100});
  panel->sprite = {"Sprites/Panel"};
  panel->type = ImageType::Sliced;
  Image* tiny = ImageWidget("Tiny", {0, 300}, {20, 20});
  tiny->sprite = {"Sprites/Panel"};
  tiny->type = ImageType::Sliced;
  // 244 x 32 is chosen for whole copies: the side borders take 16 + 28 = 44 of the width and leave
  // 200, while the sprite's own middle is 64 - 44 = 20 wide.
  Image* track = ImageWidget("Track", {300, 300}, {244, 32});
  track->sprite = {"Sprites/Track"};
  track->type = ImageType::Sliced;
  Image* tiled = ImageWidget("Tiled", {0, -300}, {150, 100});
  tiled->sprite = {"Sprites/Panel"};
  tiled->type = ImageType::Tiled;
  Build();

  // Splits a graphic's vertices into quads of four and returns their corners, in drawing order.
  auto quads = [&](const Graphic* g) {
    const auto vs = VerticesOf(g);
    std::vector<std::pair<Vec2, Vec2>> out;
    for (std::size_t i = 0; i + 3 < vs.size(); i += 4) out.push_back(Bounds({vs.begin() + static_cast<long>(i), vs.begin() + static_cast<long>(i + 4)}));
    return out;
  };
  const auto p = quads(panel);
  ASSERT_EQ(p.size(), 9u);
  EXPECT_NEAR(p[0].second.x - p[0].first.x, 16, 1e-3f) << "a corner keeps its size";
  // Quad 4 is the centre of the three by three grid, so it takes what the two 16-pixel borders
  // leave: 268.
  EXPECT_NEAR(p[4].second.x - p[4].first.x, 300 - 32, 1e-3f) << "the centre stretches";
  const auto t = quads(tiny);
  // The borders need 16 + 16 = 32 but only 20 is there, so they shrink to 10 each and the corners
  // alone fill the rectangle.
  ASSERT_EQ(t.size(), 4u) << "a rectangle smaller than the borders has no middle row or column";
  EXPECT_NEAR(t[0].second.x - t[0].first.x, 10, 1e-3f);
  // A middle that repeats: 200 across for a middle of 20 is ten whole copies in each row, each with the
  // whole middle of the picture; the ends keep their size.
  const auto r = quads(track);
  // Three rows, each with a left end, ten copies and a right end, 36 quads in all. Only x repeats,
  // so the rows are not multiplied.
  ASSERT_EQ(r.size(), 3u * (1 + 10 + 1));
  const auto rv = VerticesOf(track);
  EXPECT_NEAR(r[0].second.x - r[0].first.x, 16, 1e-3f);
  for (std::size_t k = 1; k <= 10; ++k) {
    EXPECT_NEAR(r[k].second.x - r[k].first.x, 20, 1e-3f) << "copy " << k;
    // Comparing the left UV with that of the first copy catches a middle that runs on across the
    // copies instead of starting again.
    EXPECT_FLOAT_EQ(rv[4 * k].uv.x, rv[4].uv.x) << "every copy shows the same middle";
  }
  EXPECT_NEAR(r[11].second.x - r[11].first.x, 28, 1e-3f);
  EXPECT_TRUE(log_.Contains("'Odd'")) << "an unknown repeat is reported";
  const auto tiles = quads(tiled);
  // The sprite's slice borders play no part when tiling. The last column is cut to 150 - 128 = 22
  // and the second row to 100 - 64 = 36, rather than being squeezed.
  ASSERT_EQ(tiles.size(), 6u);  // 3 columns (64, 64, 22) by 2 rows (64, 36)
  EXPECT_NEAR(tiles[2].second.x - tiles[2].first.x, 22, 1e-3f);
  EXPECT_NEAR(tiles[3].second.y - tiles[3].first.y, 36, 1e-3f);
  EXPECT_TRUE(log_.Contains("'Bad'")) << "bad borders are reported";

  // A filled bar of a sliced sprite draws its filled part sliced: both ends keep their corners.
  tiled->type = ImageType::Filled;
  tiled->fillAmount = 0.5f;
  Build();
  const auto bar = quads(tiled);
  // Still nine quads: the grid is laid out over the filled 75 pixels. Cutting the full-width grid
  // at the middle would lose the far corners.
  ASSERT_EQ(bar.size(), 9u);
  EXPECT_NEAR(bar[0].second.x - bar[0].first.x, 16, 1e-3f);
  EXPECT_NEAR(bar[8].second.x - bar[0].first.x, 75, 1e-3f) << "half of 150";
  EXPECT_NEAR(bar[8].second.x - bar[8].first.x, 16, 1e-3f) << "the far end is a corner too";
}

TEST_F(SpriteTest, ViewportOfAnotherSizeStretchesTheScreenOntoIt) {
  Image* img = ImageWidget("Corner", {-860, -440}, {200, 200});  // lower-left corner of the screen
  // The image covers (0, 0) to (200, 200) on the screen. The viewport is half as large each way,
  // so the corner at 200 is drawn at 100, with the layout itself unchanged.
  Build(960, 540);
  const auto [lo, hi] = Bounds(VerticesOf(img));
  EXPECT_NEAR(lo.x, 0, 1e-3f);
  EXPECT_NEAR(lo.y, 0, 1e-3f);
  EXPECT_NEAR(hi.x, 100, 1e-3f);
  EXPECT_NEAR(hi.y, 100, 1e-3f);
}

TEST_F(SpriteTest, JoystickKnobIsDrawnWhereTheStickPoints) {
  Image* base = ImageWidget("Stick", {0, 0}, {200, 200});
  auto* stick = base->object().AddComponent<Joystick>();
  Image* knob = ImageWidget("Knob", {0, 0}, {80, 80}, &base->object());
  // The knob covers the middle of the stick and would otherwise catch pointer input meant for the
  // base.
  knob->raycastTarget = false;
  stick->handle = &knob->rectTransform();
  Pointer(true, {100, 0});
  Build();
  Vec2 centre;
  AreaOf(knob, &centre);
  // The pointer is 100 right of the screen centre at 960, and the knob follows it to 1060.
  EXPECT_NEAR(centre.x, 1060, 1e-2f);
  EXPECT_NEAR(centre.y, 540, 1e-2f);
  // The release happens away from the centre, so the knob returns because of the release and not
  // because of where the pointer is.
  Pointer(false, {100, 0});
  Build();
  AreaOf(knob, &centre);
  EXPECT_NEAR(centre.x, 960, 1e-2f) << "back in the middle on release";
}

TEST_F(SpriteTest, AWholeHudIsOneDrawCommand) {
  WriteSvg("A", SolidSvg(64, 64, "#ff0000"));
  WriteSvg("B", SolidSvg(32, 64, "#0000ff"));
  for (int i = 0; i < 20; ++i) {
    Image* img = ImageWidget("I" + std::to_string(i), {i * 40.0f - 400, 0}, {60, 60});
    img->sprite = {i % 2 ? "Sprites/A" : "Sprites/B"};
    auto* text = Widget("T" + std::to_string(i), {i * 40.0f - 400, 100}, {200, 40})->AddComponent<Text>();
    text->text = "Energy " + std::to_string(i);
    text->fontSize = 24;
  }
  Build();
  // Two sprites and text alternate through the whole stack, yet nothing may split the batch: 20
  // images and 20 labels still give 40 spans under one command.
  EXPECT_EQ(mesh_.commands.size(), 1u);
  EXPECT_EQ(mesh_.spans.size(), 40u);
}

TEST_F(SpriteTest, FullPagesOpenNewOnesAndDrawCommandsFollowThePages) {
  // Pages of 64 pixels hold one 40-pixel picture each (the first shares with the white texel).
  SpriteAtlas small(64);
  CanvasBuilder builder(small, glyphs_);
  std::vector<Image*> images;
  for (int i = 0; i < 10; ++i) {
    WriteSvg("P" + std::to_string(i), SolidSvg(40, 40, "#ff0000"));
    Image* img = ImageWidget("I" + std::to_string(i), {i * 50.0f - 250, 0}, {40, 40});
    img->sprite = {"Sprites/P" + std::to_string(i)};
    images.push_back(img);
  }
  builder.Build(engine(), 1920, 1080, mesh_);
  // Ten sprites want ten pages, so the last two find no room.
  EXPECT_EQ(small.pages().size(), 8u) << "at most eight pages";
  for (int i = 0; i < 10; ++i) {
    const CanvasSpan* span = mesh_.SpanOf(images[static_cast<std::size_t>(i)]);
    ASSERT_NE(span, nullptr);
    const CanvasCommand* cmd = nullptr;
    // Finds the command whose index range contains the start of the image's span.
    for (const auto& c : mesh_.commands)
      if (span->firstIndex >= c.firstIndex && span->firstIndex < c.firstIndex + c.indexCount) cmd = &c;
    ASSERT_NE(cmd, nullptr);
    // Images 8 and 9 fall back to the white texel, which lies on page 0.
    EXPECT_EQ(cmd->spritePage, i < 8 ? i : 0) << "image " << i << " is drawn with the page that holds it";
  }
  EXPECT_EQ(log_.Count("the sprite atlas is full"), 2) << "the two that found no room are placeholders";
}

TEST_F(SpriteTest, AbsurdSizesNeverCrashAndStayBounded) {
  WriteSvg("Dot", SolidSvg(1, 1, "#ffffff"));
  // One tile per pixel would mean a million by a million tiles, far too many to build.
  Image* tiled = ImageWidget("Tiled", {0, 0}, {1e6f, 1e6f});
  tiled->sprite = {"Sprites/Dot"};
  tiled->type = ImageType::Tiled;
  Image* huge = ImageWidget("Huge", {0, 0}, {1e7f, 1e7f});
  huge->sprite = {"Sprites/Dot"};
  Image* nan = ImageWidget("NaN", {0, 0}, {std::nanf(""), 100});
  nan->type = ImageType::Sliced;
  auto* text = Widget("Giant", {0, 0}, {1e5f, 1e5f})->AddComponent<Text>();
  text->text = "W";
  text->fontSize = 100000;
  text->verticalOverflow = VerticalWrapMode::Overflow;
  Build();
  // Room for 4096 tiles of four vertices, plus 64 vertices for the other widgets in the scene.
  EXPECT_LE(mesh_.vertices.size(), 4u * 4096 + 64) << "tiles are bounded";
  const auto vs = VerticesOf(text);
  ASSERT_EQ(vs.size(), 4u) << "giant text is drawn scaled up from the largest raster";
  // Limiting the raster must not limit the drawn size: the letter still has to be more than 10000
  // pixels tall.
  EXPECT_GT(Bounds(vs).second.y - Bounds(vs).first.y, 10000);
  // A rectangle with a NaN width is dropped, so no NaN position gets into the mesh.
  EXPECT_EQ(mesh_.SpanOf(nan), nullptr);
}

// The shipped sprites: every SVG draws as a picture, and every sliced name is a sprite.
class ShippedSprites : public testsupport::EngineTest {};

TEST_F(ShippedSprites, EverySpriteRasterisesAndEverySliceNamesOne) {
  namespace fs = std::filesystem;
  const fs::path dir = ContentDirectory() / "sprites";
  // One atlas takes all the sprites, so the placeholder check below also shows that they fit into
  // it together.
  SpriteAtlas atlas;
  int count = 0;
  for (const auto& f : fs::directory_iterator(dir)) {
    if (f.path().extension() != ".svg") continue;
    ++count;
    const std::string name = f.path().stem().string();
    auto sprite = RenderWorld::Of(engine()).LoadSprite("Sprites/" + name);
    ASSERT_FALSE(sprite->isPlaceholder) << name;
    const SpriteAtlas::Entry& e = atlas.Get(*sprite, 1);
    ASSERT_FALSE(e.placeholder) << name;
    // Some opaque ink inside its region.
    const AtlasPage& page = atlas.pages()[static_cast<std::size_t>(e.region.page)];
    int opaque = 0;
    // Turns the region's UV edges back into pixels and counts nearly opaque ones. Sprite pages
    // hold four bytes per pixel, and the fourth is alpha.
    for (int y = static_cast<int>(e.region.v0 * page.size()); y < static_cast<int>(e.region.v1 * page.size()); ++y)
      for (int x = static_cast<int>(e.region.u0 * page.size()); x < static_cast<int>(e.region.u1 * page.size()); ++x)
        opaque += page.pixels()[(static_cast<std::size_t>(y) * page.size() + x) * 4 + 3] > 200;
    EXPECT_GT(opaque, 100) << name;
  }
  // Without a lower limit, an empty folder would pass, since the loop would check nothing.
  EXPECT_GE(count, 40);
  std::string text, error;
  ASSERT_TRUE(ReadTextFile(dir / "slices.json", text, error)) << error;
  const nlohmann::json slices = nlohmann::json::parse(text);
  for (const auto& [name, entry] : slices.items()) {
    EXPECT_TRUE(fs::exists(dir / (name + ".svg"))) << name;
    // Accepts both forms of an entry: the bare array and the object that holds its borders under
    // "border".
    const nlohmann::json& borders = entry.is_object() ? entry.at("border") : entry;
    auto sprite = RenderWorld::Of(engine()).LoadSprite("Sprites/" + name);
    // Left plus right must be less than the width, and the two vertical borders less than the
    // height, or no middle is left to stretch. With a width of 64, borders of 16 and 28 leave 20.
    EXPECT_LT(borders[0].get<float>() + borders[2].get<float>(), static_cast<float>(sprite->width)) << name;
    EXPECT_LT(borders[1].get<float>() + borders[3].get<float>(), static_cast<float>(sprite->height)) << name;
  }
  // Catches sprites and slice entries that load but cause a warning on the way.
  EXPECT_TRUE(log_.lines().empty());
}

}  // namespace
}  // namespace canvastest
