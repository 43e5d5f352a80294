// Text: a Graphic that shows UTF-8 text laid out in its rectangle (see text_layout.h for the rules).
//
// The layout is computed when asked for and kept until the text, a setting or the rectangle changes, so
// it is always current: lines() and layout().fontSize (the size best fit chose) can be read in the same
// frame the text was set. Glyph positions are in the object's own space (the RectTransform's rect, pivot
// at the origin), so the object's localToWorld() takes them to the screen. A glyph's colour is white, or
// the colour of its <color> tag; draw it with glyph colour × drawColor().
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/graphic.h"
#include "platform/ui/text_layout.h"

namespace engine {

class Text : public Graphic {
 public:
  std::string text;
  std::shared_ptr<const Font> font;  // none: the default font (DejaVu Sans)
  int fontSize = 14;
  float lineSpacing = 1;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool bestFit = false;  // resize for best fit between minSize and maxSize
  int minSize = 10;
  int maxSize = 40;
  bool richText = true;

  // Picks the font of a family by name through fontconfig.
  void SetFont(std::string_view family) { font = Font::Find(family); }

  const TextLayout& layout();
  const std::vector<TextLine>& lines() { return layout().lines; }
  // The size the text is drawn at: fontSize, or the best-fit choice.
  int fontSizeUsed() { return layout().fontSize; }
  // The size the text needs at fontSize without wrapping.
  Vec2 preferredSize();

 private:
  TextSettings Settings() const;
  struct Key {
    std::string text;
    const Font* font = nullptr;
    int fontSize = 0;
    float lineSpacing = 0;
    TextAnchor alignment{};
    HorizontalWrapMode h{};
    VerticalWrapMode v{};
    bool bestFit = false;
    int minSize = 0, maxSize = 0;
    bool richText = false;
    UiRect rect;
    bool operator==(const Key&) const = default;
  };
  Key cached_key_;
  bool cached_ = false;
  TextLayout cached_layout_;
};

}  // namespace engine
