// The interface's widget tree as JSON, so a battle's HUD can be checked without pixels: per widget its
// name, whether it is shown, its rectangle on the 1920 x 1080 reference canvas ([x, y, width, height]
// from the lower-left corner), its text, picture and fill, whether it takes taps, and its children.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/core/object.h"

namespace ironrace {

// The tree under `root` (a root canvas, or any widget under one).
nlohmann::ordered_json WidgetTree(engine::SceneObject& root);

}  // namespace ironrace
