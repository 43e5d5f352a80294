// Text layout on the real font: metrics, line breaks and their start indices, best fit, overflow,
// alignment, rich text; and the UTF-8 helpers the line indices are used with.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/ui/font.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/utf8.h"

namespace engine {
namespace {

// Checks text layout against the real font, mostly by measuring with the same font what the layout
// should give, so that few pixel sizes are written down. The settings built here carry a font size
// and otherwise the defaults, and the tests change the one or two fields they are about.
// LayoutText turns text, settings and a rectangle into lines and glyphs, whose indices count code
// points of the source text, tags included. The UTF-8 helpers are tested here too because they
// must count characters in the same way.
TextSettings At(int size) {
  TextSettings s;
  s.fontSize = size;
  return s;
}

float WidthOf(const std::string& text, int size) { return PreferredTextSize(text, At(size)).x; }

std::vector<int> Starts(const TextLayout& l) {
  std::vector<int> out;
  for (const auto& line : l.lines) out.push_back(line.startCharIdx);
  return out;
}

TEST(FontTest, DefaultFontHasDejaVuMetricsWithKerning) {
  auto font = Font::Default();
  ASSERT_TRUE(font->hasFace());
  EXPECT_EQ(font->family(), "DejaVu Sans");
  // At 2048 px per em one font unit is one pixel: these are the face's own numbers.
  EXPECT_FLOAT_EQ(font->Advance(U'A', 2048), 1401);
  EXPECT_FLOAT_EQ(font->Advance(U' ', 2048), 651);
  // At size 32 this is 131 * 32 / 2048, about 2.05 pixels, which is why the layout check below can
  // ask for at least 1.5 pixels less than the two advances.
  EXPECT_FLOAT_EQ(font->Kerning(U'A', U'V', 2048), -131);
  EXPECT_FLOAT_EQ(font->LineHeight(2048), 2384);
  EXPECT_TRUE(font->HasGlyph(U'\u0628'));  // Arabic beh
  // Kerning reaches the layout: "AV" is narrower than its two advances.
  EXPECT_LT(WidthOf("AV", 32), font->Advance(U'A', 32) + font->Advance(U'V', 32) - 1.5f);
  EXPECT_EQ(Font::Find("dejavu sans"), font);  // cached, case-insensitively
}

TEST(FontTest, UnknownFamilyFallsBackWithAWarning) {
  // The capture has to exist before the lookup, or the warning would be missed.
  LogCapture log;
  auto font = Font::Find("No Such Family Ironrace");
  ASSERT_TRUE(font);
  EXPECT_TRUE(font->hasFace());
  EXPECT_TRUE(log.Contains("No Such Family Ironrace"));
  EXPECT_GT(WidthOf("abc", 20), 0);
}

struct BreakCase {
  const char* name;
  std::string text;
  std::string firstLine;  // the rectangle is as wide as this text (plus half a pixel)
  std::vector<int> starts;
};

class LineBreaks : public ::testing::TestWithParam<BreakCase> {};

TEST_P(LineBreaks, StartIndicesOnTheRealFont) {
  const BreakCase& c = GetParam();
  constexpr int kSize = 32;
  // The half pixel keeps rounding from pushing the measured text onto a second line. Cases with no
  // firstLine get 1000 pixels, so that only hard breaks can split them.
  const float width = c.firstLine.empty() ? 1000 : WidthOf(c.firstLine, kSize) + 0.5f;
  TextSettings s = At(kSize);
  // A line at size 32 is about 37 pixels high, so the three lines that some cases expect need
  // about 112 and would not all fit in the height of 100. Truncation would drop the last start
  // index.
  s.verticalOverflow = VerticalWrapMode::Overflow;
  const TextLayout l = LayoutText(c.text, s, {0, 0, width, 100});
  EXPECT_EQ(Starts(l), c.starts);
  int chars = 0;
  for (const auto& line : l.lines) {
    // Spaces at the end of a line do not count in its width: in "ab   cd" the first line keeps
    // three spaces in a rectangle that has room for "ab" alone.
    EXPECT_LE(line.width, width) << "line at " << line.startCharIdx;
    chars += line.charCount;
  }
  // Spaces, newlines and tags belong to some line as well, so no character is lost or counted
  // twice.
  EXPECT_EQ(chars, static_cast<int>(utf8::Length(c.text)));
}

// Start indices point into the source text. In "<b>bb</b> aa" the tags take 3 and 4 characters,
// the letters 2 and the space 1, so the second line starts at 10. Eight narrow letters with room
// for three break at 3 and 6.
INSTANTIATE_TEST_SUITE_P(
    Text, LineBreaks,
    ::testing::Values(
        BreakCase{"WrapsAfterTheLastSpaceThatFits", "one two three", "one two", {0, 8}},
        BreakCase{"HardBreak", "ab\ncd", "", {0, 3}},
        BreakCase{"HardBreakThenWrap", "ab cd\nef", "ab", {0, 3, 6}},
        BreakCase{"WordWiderThanTheLineBreaksBetweenLetters", "iiiiiiii", "iii", {0, 3, 6}},
        BreakCase{"SpacesStayAtTheEndOfTheLine", "ab   cd", "ab", {0, 5}},
        BreakCase{"NarrowLettersFitMoreThanWideOnes", "iiii iiii WW WW", "iiii iiii", {0, 10, 13}},
        BreakCase{"ArabicCountsCodePointsNotBytes", "مرحبا بالعالم يا صديقي", "مرحبا بالعالم", {0, 14}},
        BreakCase{"EmptyTextHasOneLine", "", "", {0}},
        BreakCase{"TrailingNewlineStartsAnEmptyLine", "ab\n", "", {0, 3}},
        BreakCase{"RichTextTagsTakeNoRoom", "<b>bb</b> aa", "bb", {0, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FitCase {
  const char* name;
  UiRect rect;
};

class BestFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(BestFit, PicksTheLargestSizeThatFits) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  const UiRect rect = GetParam().rect;
  TextSettings s = At(14);
  s.bestFit = true;
  s.minSize = 10;
  s.maxSize = 60;
  const TextLayout chosen = LayoutText(text, s, rect);

  // Every size from the top down, laid out at that fixed size.
  int expected = s.minSize;
  // A plain search from the top serves as the reference for the best-fit result. When no size
  // fits, expected keeps the minimum it started with, as in the 5 by 5 rectangle.
  for (int size = s.maxSize; size >= s.minSize; --size) {
    if (LayoutText(text, At(size), rect).fits) {
      expected = size;
      break;
    }
  }
  EXPECT_EQ(chosen.fontSize, expected);
  if (chosen.fontSize < s.maxSize) {
    EXPECT_FALSE(LayoutText(text, At(chosen.fontSize + 1), rect).fits);
  }
}

INSTANTIATE_TEST_SUITE_P(Text, BestFit,
                         ::testing::Values(FitCase{"ShrinksToWrapIntoABox", {0, 0, 300, 120}},
                                           FitCase{"OneWideLine", {0, 0, 900, 30}},
                                           FitCase{"NothingFitsGivesMinimum", {0, 0, 5, 5}},
                                           FitCase{"RoomyBoxGivesMaximum", {0, 0, 4000, 4000}}),
                         [](const auto& info) { return std::string(info.param.name); });

// If this box gave the minimum or the maximum, the comparison with the plain search would hold
// even for a best fit that returned one of its limits.
TEST(TextLayoutTest, BestFitInTheMiddleOfTheRange) {
  TextSettings s = At(14);
  s.bestFit = true;
  s.minSize = 10;
  s.maxSize = 60;
  const int size = LayoutText("The quick brown fox jumps over the lazy dog", s, {0, 0, 300, 120}).fontSize;
  EXPECT_GT(size, 10);  // the box case above really searched
  EXPECT_LT(size, 60);
}

TEST(TextLayoutTest, OverflowModes) {
  const std::string text = "one two three four";
  TextSettings s = At(24);
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  TextLayout one = LayoutText(text, s, {0, 0, 100, 500});
  EXPECT_EQ(one.lines.size(), 1u);
  EXPECT_GT(one.width, 100);
  EXPECT_FALSE(one.fits);

  const std::string four = "a\nb\nc\nd";
  const float lh = Font::Default()->LineHeight(24);
  TextSettings t = At(24);
  // Room for two and a half lines shows that a line is dropped unless it fits whole. Each line is
  // a letter and a newline, so the kept ones start at 0 and 2, and the first dropped character is
  // 4. The total still counts the dropped lines.
  TextLayout cut = LayoutText(four, t, {0, 0, 100, lh * 2.5f});
  EXPECT_EQ(Starts(cut), (std::vector<int>{0, 2}));
  EXPECT_EQ(cut.totalLines, 4);
  for (const auto& g : cut.glyphs) EXPECT_LT(g.charIdx, 4) << "a glyph of a truncated line is drawn";

  t.verticalOverflow = VerticalWrapMode::Overflow;
  EXPECT_EQ(Starts(LayoutText(four, t, {0, 0, 100, lh * 2.5f})), (std::vector<int>{0, 2, 4, 6}));
}

// The y axis points up: the rectangle runs from -50 to 50, so an upper line has its top at 50 and
// a lower one at -50 plus the line height.
TEST(TextLayoutTest, AlignmentPlacesLinesInTheRectangle) {
  const UiRect rect{-100, -50, 200, 100};
  const float lh = Font::Default()->LineHeight(20);
  struct Case {
    TextAnchor anchor;
    float left;  // expected x of the line's first glyph, given the line width w
    float top;
  };
  const float w = WidthOf("Hi", 20);
  for (const Case& c : {Case{TextAnchor::UpperLeft, -100, 50}, Case{TextAnchor::MiddleCenter, -w / 2, lh / 2},
                        Case{TextAnchor::LowerRight, 100 - w, -50 + lh}}) {
    TextSettings s = At(20);
    s.alignment = c.anchor;
    const TextLayout l = LayoutText("Hi", s, rect);
    ASSERT_EQ(l.lines.size(), 1u);
    ASSERT_FALSE(l.glyphs.empty());
    EXPECT_NEAR(l.glyphs[0].position.x, c.left, 1e-3f) << static_cast<int>(c.anchor);
    EXPECT_NEAR(l.lines[0].top, c.top, 1e-3f) << static_cast<int>(c.anchor);
  }
}

TEST(TextLayoutTest, RichTextColoursAndLiteralUnknownTags) {
  TextSettings s = At(20);
  s.color = Color::White();
  const TextLayout l = LayoutText("a<color=#FF0000>b</color>c<x>", s, {0, 0, 1000, 100});
  std::string drawn;
  for (const auto& g : l.glyphs) utf8::Append(drawn, g.codePoint);
  EXPECT_EQ(drawn, "abc<x>");
  EXPECT_EQ(l.glyphs[1].color, Color(1, 0, 0, 1));
  EXPECT_EQ(l.glyphs[2].color, Color::White());
  // The a is at 0 and the opening tag fills 1 to 15, so the b is at 16 although it is the second
  // glyph.
  EXPECT_EQ(l.glyphs[1].charIdx, 16);

  s.richText = false;
  // WidthOf builds its own settings, so turning rich text off in s does not reach it.
  EXPECT_GT(WidthOf("<b>x</b>", 20), 0);
  EXPECT_EQ(LayoutText("<b>x</b>", s, {0, 0, 1000, 100}).glyphs.size(), 8u);
}

TEST(TextLayoutTest, DegenerateInputDoesNotBreakLayout) {
  TextSettings s = At(0);
  s.lineSpacing = -3;
  for (const UiRect& r : {UiRect{0, 0, 0, 0}, UiRect{0, 0, -10, -10}}) {
    const TextLayout l = LayoutText("abc def\xff\xfe", s, r);
    EXPECT_GE(l.fontSize, 1);
  }
  s.bestFit = true;
  s.minSize = 50;
  s.maxSize = 5;  // reversed range
  const int size = LayoutText("abc", s, {0, 0, 1000, 1000}).fontSize;
  // With the range reversed the minimum wins, even in a box with plenty of room.
  EXPECT_EQ(size, 50);
}

// Length, Decode and PopBack have to agree on what one character is. In "a\xe2\x82" the sequence
// lacks its last byte, so its two bytes count one each, the length is 3 and PopBack removes a
// single byte.
TEST(Utf8Test, MalformedBytesCountAsOneCharacterEach) {
  struct Case {
    std::string text;
    std::size_t length;
    std::string afterPopBack;
  };
  const Case cases[] = {
      {"", 0, ""},
      {"abc", 3, "ab"},
      {"h\xc3\xa9", 2, "h"},                  // é
      {"\xf0\x9f\x98\x80", 1, ""},            // an emoji: four bytes, one character
      {"a\xff", 2, "a"},                      // stray byte
      {"a\xe2\x82", 3, "a\xe2"},              // truncated sequence: two stray bytes
      {"\xc0\xaf", 2, "\xc0"},                // overlong form of '/'
      {"\xed\xa0\x80", 3, "\xed\xa0"},        // surrogate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8::Length(c.text), c.length) << c.text;
    EXPECT_EQ(utf8::Decode(c.text).size(), c.length) << c.text;
    std::string s = c.text;
    utf8::PopBack(s);
    EXPECT_EQ(s, c.afterPopBack) << c.text;
  }
  // Position and count are in characters. The first word has five letters and a space follows, so
  // 6 is the first letter of the second word; as a byte offset it would fall inside the first
  // word.
  EXPECT_EQ(utf8::Substr("مرحبا بك", 6, 2), "بك");
  EXPECT_EQ(utf8::Substr("abc", 2, 10), "c");
  EXPECT_EQ(utf8::Substr("abc", 5), "");
  EXPECT_EQ(utf8::Encode(U"a\U0001F600"), "a\xf0\x9f\x98\x80");
  // With true the malformed byte is left out, whereas the table above has Decode give one
  // character for it.
  EXPECT_EQ(utf8::Decode("a\xffz", true), U"az");
}

}  // namespace
}  // namespace engine
