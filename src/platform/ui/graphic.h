// Graphics: the drawn parts of the interface. A Graphic is a rectangle (its object's RectTransform) with
// a colour; Image adds a picture and a fill, Text (text.h) adds laid-out text. The renderer draws every
// enabled Graphic of every active canvas in UiSystem::DrawList() order with colour × tint.
#pragma once

#include <string>

#include "platform/core/object.h"

namespace engine {

class RectTransform;
class Canvas;

// A picture by its path or id (for instance "Sprites/" + card id); empty: a plain rectangle.
struct SpriteHandle {
  std::string path;
  bool empty() const { return path.empty(); }
  bool operator==(const SpriteHandle&) const = default;
};

class Graphic : public Component {
 public:
  Color color = Color::White();
  // Whether the pointer can hit it. Transparent graphics still catch the pointer.
  bool raycastTarget = true;
  // Multiplies `color` when drawn; buttons and toggles set it to show their state, so the game's own
  // colour stays as it set it.
  Color tint = Color::White();

  RectTransform& rectTransform();
  Canvas* canvas();
  Color drawColor() const;
  // Whether a screen point hits this graphic as drawn.
  virtual bool Raycast(Vec2 screen);
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image : public Graphic {
 public:
  SpriteHandle sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;        // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; radial: start corner
  bool fillClockwise = true;
  bool preserveAspect = false;
  // Share of a Filled image shown, 0..1. Values outside are kept as set but drawn clamped (fill()).
  float fillAmount = 1;

  // fillAmount clamped to [0, 1]; not a number reads as 0.
  float fill() const;
};

}  // namespace engine
