// Canvas and CanvasScaler: the root of a screen interface.
//
// A root canvas (a Canvas with no Canvas above it) covers the screen: its object is placed at the
// screen's centre and scaled by the scaler's factor, so its rectangle measures screen / factor interface
// units and every widget under it has screen pixels as world coordinates. Keep root canvases as root
// scene objects. Canvases draw in order of `sortOrder` (higher on top; equal orders in the order they
// woke); inside a canvas, in tree order, later siblings and children on top of earlier ones. A nested
// canvas draws inside its parent canvas unless it sets `overrideSorting`.
#pragma once

#include "platform/core/object.h"

namespace engine {

class RectTransform;

enum class ScaleMode {
  ConstantPixelSize,    // one interface unit is `scaleFactor` pixels
  ScaleWithScreenSize,  // scale to the reference resolution, matching width or height
};

class CanvasScaler : public Component {
 public:
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  float scaleFactor = 1;                  // ConstantPixelSize only
  Vec2 referenceResolution{1920, 1080};   // interface units the layout is authored for
  // 0 matches the width, 1 the height; in between the two scale factors are blended in log space, so
  // 0.5 on a screen twice as wide but as high as the reference scales by sqrt(2).
  float matchWidthOrHeight = 0;

  // Pixels per interface unit on a screen of `screen` pixels.
  float ScaleFor(Vec2 screen) const;
};

class Canvas : public Component {
 public:
  int sortOrder = 0;
  bool overrideSorting = false;

  void Awake() override;

  bool isRootCanvas() const;
  // Pixels per interface unit: the scaler's factor on this object, 1 without one.
  float scaleFactor() const;
  Vec2 screenSize() const;
  // The canvas rectangle in interface units.
  Vec2 size() const;

 private:
  friend class RectTransform;
  // Places a root canvas over the screen (called whenever its rectangle is read).
  void Drive(RectTransform& rt);
};

}  // namespace engine
