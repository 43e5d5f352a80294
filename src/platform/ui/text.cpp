#include "platform/ui/text.h"

#include "platform/ui/rect_transform.h"

namespace engine {

TextSettings Text::Settings() const {
  TextSettings s;
  s.font = font ? font : Font::Default();
  s.fontSize = fontSize;
  s.lineSpacing = lineSpacing;
  s.alignment = alignment;
  s.horizontalOverflow = horizontalOverflow;
  s.verticalOverflow = verticalOverflow;
  s.bestFit = bestFit;
  s.minSize = minSize;
  s.maxSize = maxSize;
  s.richText = richText;
  // Glyphs carry only their colour tags; the widget's colour multiplies them when drawn, so a colour
  // tween does not lay the text out again.
  s.color = Color::White();
  return s;
}

const TextLayout& Text::layout() {
  const UiRect r = rectTransform().rect();
  const TextSettings s = Settings();
  Key key{text, s.font.get(), fontSize, lineSpacing, alignment, horizontalOverflow, verticalOverflow,
          bestFit, minSize, maxSize, richText, r};
  if (!cached_ || !(key == cached_key_)) {
    cached_layout_ = LayoutText(text, s, r);
    cached_key_ = std::move(key);
    cached_ = true;
  }
  return cached_layout_;
}

Vec2 Text::preferredSize() { return PreferredTextSize(text, Settings()); }

}  // namespace engine
