// Text layout: breaks a UTF-8 text into lines inside a rectangle with real glyph metrics, places each
// glyph, and finds the largest size that fits when best fit is on. Used by the Text widget and usable on
// its own (no engine needed).
//
// Line breaking: a line breaks at "\n", or, when wrapping, before the first word that would cross the
// right edge; the spaces before that word stay at the end of the line (they never wrap on their own). A
// word wider than the whole line is broken between characters. Every line records the character (code
// point) index it starts at, so "\n" and the last space before a wrap are the last character of the line
// they end.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/font.h"
#include "platform/ui/ui_rect.h"

namespace engine {

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextSettings {
  std::shared_ptr<const Font> font;  // none: the default font
  int fontSize = 14;                 // pixels per em; used when best fit is off
  float lineSpacing = 1;             // multiple of the font's line height
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  // Best fit: the largest whole size in [minSize, maxSize] at which every line lies inside the rectangle
  // and no word had to be broken; minSize when none does. It ignores the overflow modes for the test but
  // lays out with them.
  bool bestFit = false;
  int minSize = 10;
  int maxSize = 40;
  // Rich text: <b>, <i> and <color=#RRGGBB[AA] or a name> with their closing tags style the text and take
  // no room; anything else in angle brackets is shown as typed.
  bool richText = true;
  Color color = Color::White();      // colour of glyphs outside colour tags
};

struct TextLine {
  int startCharIdx = 0;  // code point index of the line's first character
  int charCount = 0;     // characters up to the next line's start (the break character included)
  float width = 0;       // drawn width, trailing spaces excluded
  float top = 0;         // y of the line's top edge, in the rectangle's space
  float height = 0;      // line advance (font line height × line spacing)
};

struct TextGlyph {
  char32_t codePoint = 0;
  uint32_t glyphIndex = 0;  // in the font's face
  int charIdx = 0;          // code point index in the text
  Vec2 position{0, 0};      // pen position on the baseline, in the rectangle's space
  float advance = 0;
  Color color;
  bool bold = false;
  bool italic = false;
};

struct TextLayout {
  std::shared_ptr<const Font> font;  // the font laid out with
  int fontSize = 0;                  // the size used (the best-fit choice when best fit is on)
  std::vector<TextLine> lines;       // visible lines, top to bottom; at least one unless truncated away
  std::vector<TextGlyph> glyphs;     // visible glyphs, spaces and line breaks left out
  float width = 0;                   // widest line
  float height = 0;                  // visible lines × line height
  int totalLines = 0;                // lines before vertical truncation
  bool fits = true;                  // every line inside the rectangle and no word broken
};

// Lays out `text` inside `rect` (rect coordinates: lower-left origin, y up).
TextLayout LayoutText(std::string_view text, const TextSettings& settings, const UiRect& rect);

// Width and height the text needs at its size without wrapping (widest "\n"-separated line).
Vec2 PreferredTextSize(std::string_view text, const TextSettings& settings);

}  // namespace engine
