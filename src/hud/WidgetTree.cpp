/*
 * Turns a tree of UI objects into JSON, giving each one's name, state, rectangle, text and image
 * next to its children. WidgetTree finds the canvas scale once, and Node then walks down
 * recursively with it, so all rectangles share one unit.
 */
#include "hud/WidgetTree.h"

#include <cmath>

#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/joystick.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace ironrace {

namespace {

// One decimal, halves away from zero: 12.34 becomes 12.3.
double Round1(float v) { return std::round(static_cast<double>(v) * 10) / 10; }

nlohmann::ordered_json Node(engine::SceneObject& o, float pixelsPerUnit) {
  nlohmann::ordered_json j;
  j["name"] = o.name;
  j["active"] = o.activeInHierarchy();
  if (auto* rt = o.GetComponent<engine::RectTransform>()) {
    const engine::UiRect r = rt->screenRect();
    // Pixels to canvas units: at scale 1.5, 150 pixels become 100. A scale of zero or less leaves
    // pixels as they are.
    const float k = pixelsPerUnit > 0 ? 1 / pixelsPerUnit : 1;
    j["rect"] = {Round1(r.xMin() * k), Round1(r.yMin() * k), Round1(r.width * k), Round1(r.height * k)};
  }
  if (auto* t = o.GetComponent<engine::Text>()) j["text"] = t->text;
  if (auto* img = o.GetComponent<engine::Image>()) {
    if (!img->sprite.empty()) j["sprite"] = img->sprite.path;
    // Keeps three decimals: 0.33333 goes through 33.3 to 0.333.
    if (img->type == engine::ImageType::Filled) j["fill"] = Round1(img->fill() * 100) / 100;
  }
  bool interactable = false;
  if (auto* s = o.GetComponent<engine::Selectable>()) interactable = s->IsInteractable();
  // A joystick's answer replaces that of a Selectable on the same object.
  if (auto* stick = o.GetComponent<engine::Joystick>()) interactable = stick->IsActiveAndEnabled();
  j["interactable"] = interactable;
  auto children = nlohmann::ordered_json::array();
  for (engine::SceneObject* c : o.children())
    if (c && !c->IsDestroyed()) children.push_back(Node(*c, pixelsPerUnit));
  if (!children.empty()) j["children"] = std::move(children);
  return j;
}

}  // namespace

nlohmann::ordered_json WidgetTree(engine::SceneObject& root) {
  float ppu = 1;
  if (auto* rt = root.GetComponent<engine::RectTransform>())
    if (engine::Canvas* c = rt->rootCanvas()) ppu = c->scaleFactor();
  // A canvas on the root itself overrides the one found through its rectangle.
  if (auto* c = root.GetComponent<engine::Canvas>()) ppu = c->scaleFactor();
  return Node(root, ppu);
}

}  // namespace ironrace
