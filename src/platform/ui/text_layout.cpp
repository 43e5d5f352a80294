/*
 * Lays out text in three stages. Prepare decodes it into one item per code point with the style in
 * force, BreakLines cuts the items into lines by measured advances, and LayoutText picks the size,
 * truncates, aligns and places the glyphs. Best fit repeats the line breaking at trial sizes on
 * the same items. Indices mean the same thing in each stage, because tag characters stay in the
 * item list and are merely skipped when measuring and placing.
 */
#include "platform/ui/text_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/ui/utf8.h"

namespace engine {

namespace {

// Slack in the size comparisons, so that rounding in summed advances does not wrap or reject text
// that exactly fits.
constexpr float kEps = 1e-3f;

// One character of the text with the rich-text style in force there; tags take no room.
struct Item {
  char32_t cp;
  bool tag;
  bool bold;
  bool italic;
  Color color;
};

bool IsBreakingSpace(char32_t cp) { return cp == U' ' || cp == U'\t' || cp == 0x3000; }

std::string AsciiLower(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) {
    if (c >= 0x80) return {};  // tags are ASCII; anything else is not a tag
    out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Expects lower-case input, which Prepare provides through AsciiLower; HexDigit knows no capitals.
// One pair of matching quotes is removed first.
bool ParseColor(std::string v, Color& out) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  if (!v.empty() && v[0] == '#') {
    if (v.size() != 7 && v.size() != 9) return false;
    float ch[4] = {1, 1, 1, 1};
    // Each step reads one pair of digits: "#ff8000" gives 255, 128 and 0 over 255, and alpha keeps
    // its preset 1. Nine characters add a fourth pair for alpha.
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
      int hi = HexDigit(v[i + 1]), lo = i + 2 < v.size() ? HexDigit(v[i + 2]) : -1;
      if (hi < 0 || lo < 0) return false;
      ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = Color(ch[0], ch[1], ch[2], ch[3]);
    return true;
  }
  struct Named {
    const char* name;
    uint32_t rgb;
  };
  static constexpr Named kNames[] = {
      {"aqua", 0x00FFFF},      {"black", 0x000000},  {"blue", 0x0000FF},   {"brown", 0xA52A2A},
      {"cyan", 0x00FFFF},      {"darkblue", 0x0000A0}, {"fuchsia", 0xFF00FF}, {"green", 0x008000},
      {"grey", 0x808080},      {"gray", 0x808080},   {"lightblue", 0xADD8E6}, {"lime", 0x00FF00},
      {"magenta", 0xFF00FF},   {"maroon", 0x800000}, {"navy", 0x000080},   {"olive", 0x808000},
      {"orange", 0xFFA500},    {"purple", 0x800080}, {"red", 0xFF0000},    {"silver", 0xC0C0C0},
      {"teal", 0x008080},      {"white", 0xFFFFFF},  {"yellow", 0xFFFF00},
  };
  for (const auto& n : kNames) {
    if (v == n.name) {
      out = Color(static_cast<float>((n.rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((n.rgb >> 8) & 0xFF) / 255.0f,
                  static_cast<float>(n.rgb & 0xFF) / 255.0f, 1);
      return true;
    }
  }
  return false;
}

std::vector<Item> Prepare(std::string_view text, const TextSettings& s) {
  const std::u32string cps = utf8::Decode(text);
  std::vector<Item> items;
  items.reserve(cps.size());
  int bold = 0, italic = 0;
  // A stack whose bottom is the default colour. A closing colour tag pops only above it, so back()
  // is always valid and nested colours return to the enclosing one.
  std::vector<Color> colors{s.color};
  for (std::size_t i = 0; i < cps.size(); ++i) {
    if (s.richText && cps[i] == U'<') {
      const std::size_t close = cps.find(U'>', i + 1);
      // Beyond this distance, or without a closing bracket, the "<" is ordinary text.
      if (close != std::u32string::npos && close - i <= 64) {
        const std::string tag = AsciiLower(std::u32string_view(cps).substr(i + 1, close - i - 1));
        bool known = true;
        Color c;
        if (tag == "b") ++bold;
        else if (tag == "i") ++italic;
        else if (tag == "/b" && bold > 0) --bold;
        else if (tag == "/i" && italic > 0) --italic;
        else if (tag == "/color" && colors.size() > 1) colors.pop_back();
        else if (tag.rfind("color=", 0) == 0 && ParseColor(tag.substr(6), c)) colors.push_back(c);
        else known = false;
        if (known) {
          // The tag's characters are kept as marked items, so an item's index stays its code point
          // index in the decoded text.
          for (std::size_t k = i; k <= close; ++k) items.push_back({cps[k], true, false, false, colors.back()});
          i = close;
          continue;
        }
      }
    }
    items.push_back({cps[i], false, bold > 0, italic > 0, colors.back()});
  }
  return items;
}

struct RawLine {
  int start = 0, end = 0;  // [start, end): end is the next line's start
  float width = 0;
  bool brokeWord = false;
};

struct Breaks {
  std::vector<RawLine> lines;
  float widest = 0;
  bool brokeWord = false;
};

class Measure {
 public:
  // A tab is a fixed four spaces wide, not a jump to the next tab stop.
  Measure(const Font& f, float size) : font_(f), size_(size), tab_(f.Advance(U' ', size) * 4) {}
  // Advance of `cp` after `prev` (0 at a line start), kerning included.
  float Advance(char32_t prev, char32_t cp) const {
    if (cp == U'\t') return tab_;
    float a = font_.Advance(cp, size_);
    if (prev) a += font_.Kerning(prev, cp, size_);
    return a;
  }

 private:
  const Font& font_;
  float size_;
  float tab_;
};

// `pen` includes spaces, while `content` stops at the last visible glyph, so trailing spaces never
// widen a line. With glyphs 10 wide, no kerning and maxWidth 55, "ab cde fg" becomes "ab " (width
// 20), "cde " (30) and "fg" (20): "e" would reach 60, so the line ends after the space before "c".
Breaks BreakLines(const std::vector<Item>& items, const Font& font, float size, float maxWidth) {
  Breaks out;
  const Measure m(font, size);
  const int n = static_cast<int>(items.size());
  int lineStart = 0;
  for (;;) {
    float pen = 0, content = 0, contentAtBreak = 0;
    char32_t prev = 0;
    int breakAt = -1;
    bool placed = false;  // a visible glyph is on this line
    RawLine line;
    line.start = lineStart;
    int j = lineStart;
    bool ended = false;
    while (j < n) {
      const Item& it = items[j];
      if (it.tag || it.cp == U'\r') {
        ++j;
        continue;
      }
      if (it.cp == U'\n') {
        line.end = j + 1;
        line.width = content;
        ended = true;
        break;
      }
      const float adv = m.Advance(prev, it.cp);
      if (IsBreakingSpace(it.cp)) {
        if (breakAt != j) contentAtBreak = content;  // first space of a run
        pen += adv;
        prev = it.cp;
        breakAt = j + 1;
        ++j;
        continue;
      }
      // The first glyph of a line is placed even when it is wider than the line. Each line
      // therefore takes at least one item and the outer loop ends, even at width zero.
      if (placed || breakAt > lineStart) {
        if (pen + adv > maxWidth + kEps) {
          if (breakAt > lineStart) {
            line.end = breakAt;
            line.width = contentAtBreak;
          } else {
            // No space to break at: the word is cut before this character. The flag makes Fits
            // reject this size.
            line.end = j;
            line.width = content;
            line.brokeWord = true;
          }
          ended = true;
          break;
        }
      }
      pen += adv;
      content = pen;
      prev = it.cp;
      placed = true;
      ++j;
    }
    if (!ended) {
      line.end = n;
      line.width = content;
    }
    out.widest = std::max(out.widest, line.width);
    out.brokeWord = out.brokeWord || line.brokeWord;
    out.lines.push_back(line);
    if (!ended || line.end >= n) {
      // A text ending in "\n" has one more, empty line after it.
      if (ended && line.end == n && n > 0 && items[n - 1].cp == U'\n' && !items[n - 1].tag)
        out.lines.push_back({n, n, 0, false});
      break;
    }
    lineStart = line.end;
  }
  return out;
}

// An unusable spacing (negative, zero or not finite) becomes 0, which callers must test before
// dividing by it.
float LineAdvance(const Font& font, float size, float spacing) {
  const float lh = font.LineHeight(size) * spacing;
  return std::isfinite(lh) && lh > 0 ? lh : 0;
}

bool Fits(const Breaks& b, float lineAdvance, const UiRect& rect) {
  // The width is tested even when wrapping is off and BreakLines had no limit, so best fit also
  // shrinks overflowing lines.
  return !b.brokeWord && b.widest <= rect.width + kEps &&
         static_cast<float>(b.lines.size()) * lineAdvance <= rect.height + kEps;
}

float MaxWidthFor(const TextSettings& s, const UiRect& rect) {
  // With an infinite width the wrap test never succeeds, so only "\n" ends a line.
  return s.horizontalOverflow == HorizontalWrapMode::Wrap ? rect.width : std::numeric_limits<float>::infinity();
}

}  // namespace

TextLayout LayoutText(std::string_view text, const TextSettings& s, const UiRect& rect) {
  TextLayout out;
  out.font = s.font ? s.font : Font::Default();
  const Font& font = *out.font;
  const std::vector<Item> items = Prepare(text, s);
  const float maxWidth = MaxWidthFor(s, rect);

  int size = std::max(1, s.fontSize);
  if (s.bestFit) {
    // Swapped bounds are accepted, and sizes below 1 are raised to 1.
    int lo = std::max(1, std::min(s.minSize, s.maxSize));
    int hi = std::max(lo, std::max(s.minSize, s.maxSize));
    auto fitsAt = [&](int sz) {
      const float f = static_cast<float>(sz);
      return Fits(BreakLines(items, font, f, maxWidth), LineAdvance(font, f, s.lineSpacing), rect);
    };
    // Widths grow linearly with the size, so fitting is monotonic: search for the last size that fits.
    if (fitsAt(hi)) {
      size = hi;
    } else {
      int best = lo;
      // For bounds 10 and 40 where 20 is the last size that fits, 40 fails, then the search tries
      // 24, 16, 20, 22 and 21 and keeps 20. If nothing fits, `best` stays at the lower bound.
      int a = lo, b = hi - 1;
      while (a <= b) {
        const int mid = a + (b - a) / 2;
        if (fitsAt(mid)) {
          best = mid;
          a = mid + 1;
        } else {
          b = mid - 1;
        }
      }
      size = best;
    }
  }
  out.fontSize = size;
  const float fsize = static_cast<float>(size);
  const Breaks breaks = BreakLines(items, font, fsize, maxWidth);
  const float lh = LineAdvance(font, fsize, s.lineSpacing);
  out.totalLines = static_cast<int>(breaks.lines.size());
  out.fits = Fits(breaks, lh, rect);

  std::size_t visible = breaks.lines.size();
  if (s.verticalOverflow == VerticalWrapMode::Truncate && lh > 0) {
    // Only whole lines count: a height of 50 with lines of 20 shows two. A room that is not
    // positive or not finite shows none and is caught before the cast to an unsigned count.
    const float room = std::floor((rect.height + kEps) / lh);
    visible = room <= 0 || !std::isfinite(room) ? 0 : std::min(visible, static_cast<std::size_t>(room));
  }
  out.height = static_cast<float>(visible) * lh;

  // Relies on TextAnchor listing its values in rows of three: MiddleRight is 5, which gives row 1
  // and column 2.
  const int v = static_cast<int>(s.alignment) / 3;  // 0 upper, 1 middle, 2 lower
  const int h = static_cast<int>(s.alignment) % 3;  // 0 left, 1 centre, 2 right
  // Uses the height after truncation, so the lines that remain are the ones centred or set on the
  // bottom edge.
  float top = v == 0 ? rect.yMax() : v == 1 ? rect.center().y + out.height * 0.5f : rect.yMin() + out.height;
  // Extra line spacing is split evenly above and below the text: a line height of 20 at spacing
  // 1.5 puts 5 above the ascender.
  const float baselineDrop = font.Ascender(fsize) + (lh - font.LineHeight(fsize)) * 0.5f;
  const Measure m(font, fsize);

  for (std::size_t k = 0; k < visible; ++k) {
    const RawLine& r = breaks.lines[k];
    TextLine line;
    line.startCharIdx = r.start;
    line.charCount = r.end - r.start;
    line.width = r.width;
    line.top = top - static_cast<float>(k) * lh;
    line.height = lh;
    out.width = std::max(out.width, r.width);
    out.lines.push_back(line);

    // The width leaves out trailing spaces, so a right-aligned line ends at its last visible
    // glyph.
    float x = h == 0 ? rect.xMin() : h == 1 ? rect.center().x - r.width * 0.5f : rect.xMax() - r.width;
    const float baseline = line.top - baselineDrop;
    char32_t prev = 0;
    for (int i = r.start; i < r.end; ++i) {
      const Item& it = items[i];
      if (it.tag || it.cp == U'\r' || it.cp == U'\n') continue;
      const float adv = m.Advance(prev, it.cp);
      // The difference is the kerning alone, applied before the glyph is placed; the plain advance
      // follows below. Together they move x as far as BreakLines moved its pen, so drawn and
      // measured widths agree.
      if (prev) x += adv - m.Advance(0, it.cp);  // kerning pulls this glyph toward the previous one
      prev = it.cp;
      const float plain = m.Advance(0, it.cp);
      // Spaces make no glyph but still move x and take part in kerning.
      if (!IsBreakingSpace(it.cp)) {
        TextGlyph g;
        g.codePoint = it.cp;
        g.glyphIndex = font.GlyphIndex(it.cp);
        g.charIdx = i;
        g.position = {x, baseline};
        g.advance = plain;
        g.color = it.color;
        g.bold = it.bold;
        g.italic = it.italic;
        out.glyphs.push_back(g);
      }
      x += plain;
    }
  }
  return out;
}

Vec2 PreferredTextSize(std::string_view text, const TextSettings& s) {
  const auto font = s.font ? s.font : Font::Default();
  const float size = static_cast<float>(std::max(1, s.fontSize));
  // Wrapping and best fit are ignored here, whatever the settings say; tags still take no room.
  const Breaks b = BreakLines(Prepare(text, s), *font, size, std::numeric_limits<float>::infinity());
  return {b.widest, static_cast<float>(b.lines.size()) * LineAdvance(*font, size, s.lineSpacing)};
}

}  // namespace engine
