// Models as data: a model is a file content/models/<name>.json that composes primitives with colours into
// named groups. A builder hangs a group on the object that moves it (a tank's hull on its body, the turret
// on the part that turns), so the shapes live in the file and the structure and behaviour in code.
//
//   {"groups": {"hull": [{"name": "Body", "shape": "box", "position": [0, 0.6, 0],
//                         "size": [2, 0.8, 3.6], "rotation": [0, 0, 0], "color": "team"}, ...]}}
//
// shape: box, cylinder, cone, sphere, wedge, capsule. size: the part's extent in world units along x, y, z
// (a cylinder of size [1, 2, 1] is the unit cylinder). rotation: Euler degrees. color: [r, g, b(, a)],
// "#rrggbb", "team" (the colour the builder passes) or "team-dark" (the same, darker).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/renderer.h"

namespace engine {

class SceneObject;

struct ModelPart {
  enum class Paint { Fixed, Team, TeamDark };
  std::string name;
  PrimitiveType shape = PrimitiveType::Cube;
  Vec3 position{0, 0, 0};
  Vec3 rotation{0, 0, 0};  // Euler degrees
  Vec3 size{1, 1, 1};      // world units
  Paint paint = Paint::Fixed;
  Color color = Color::White();

  // The local scale that gives the unit primitive this size.
  Vec3 Scale() const;
  Color ColorFor(const Color& team) const;
};

struct Model {
  std::string name;
  std::map<std::string, std::vector<ModelPart>, std::less<>> groups;

  // The parts of a group; empty when the model has no such group.
  const std::vector<ModelPart>& Group(std::string_view group) const;
};

// Parses a model file. Null with `error` naming the file and what is wrong.
std::shared_ptr<const Model> ReadModelFile(const std::filesystem::path& file, std::string& error);

// The model content/models/<name>.json, read once per process. A model that cannot be read logs its error
// once and comes back empty, so the object is built without a look but behaves as it would with one.
std::shared_ptr<const Model> FindModel(std::string_view name);
// Forgets what FindModel read (for tests that change the content directory).
void ClearModelCache();

// Adds one child object per part of `group` under `parent`, each with a MeshRenderer on the parent's layer.
// Returns the renderers in the order of the file.
std::vector<MeshRenderer*> AddModelGroup(SceneObject& parent, const Model& model, std::string_view group,
                                         const Color& team = Color::White());

}  // namespace engine
