// Models as data: a model is a file content/models/<name>.json that composes primitives with colours into
// named groups. A builder hangs a group on the object that moves it (a tank's hull on its body, the turret
// on the part that turns), so the shapes live in the file and the structure and behaviour in code.
//
//   {"groups": {"hull": [{"name": "Body", "shape": "box", "position": [0, 0.6, 0],
//                         "size": [2, 0.8, 3.6], "rotation": [0, 0, 0], "color": "team"}, ...]},
//    "anchors": {"head": [0, 0.25, 2]}}
//
// Anchors are named points a builder places its moving parts at (a turret's pivot, a gun's muzzle).
//
// shape: box, cylinder, cone, sphere, wedge, capsule. size: the part's extent in world units along x, y, z
// (a cylinder of size [1, 2, 1] is the unit cylinder). rotation: Euler degrees. color: [r, g, b(, a)],
// "#rrggbb", "team" (the colour the builder passes) or "team-dark" (the same, darker). Optional
// "surface": the material's shader ("Unlit" for lamps and flames, see gl_renderer.h); "glow": 0 to 1.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/mesh_data.h"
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
  std::string surface = "Standard";  // the material's shader
  float glow = 0;                    // "_Glow" of the material

  // The local scale that gives the unit primitive this size.
  Vec3 Scale() const;
  Color ColorFor(const Color& team) const;
};

struct Model {
  std::string name;
  std::map<std::string, std::vector<ModelPart>, std::less<>> groups;
  std::map<std::string, Vec3, std::less<>> anchors;

  // The parts of a group; empty when the model has no such group.
  const std::vector<ModelPart>& Group(std::string_view group) const;
  // A named point, or `fallback` when the model has none of that name.
  Vec3 Anchor(std::string_view name, const Vec3& fallback) const;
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
// Adds one part as a child of `parent`.
MeshRenderer* AddModelPart(SceneObject& parent, const ModelPart& part, const Color& team = Color::White());

// The parts of `groups` merged into one mesh with the parts' colours in its vertices, each group moved by
// its offset: for effects that draw a whole model with one material (the dissolve of a tank).
struct ModelGroupAt {
  std::string group;
  Vec3 offset{0, 0, 0};
};
MeshData MakeModelMesh(const Model& model, const std::vector<ModelGroupAt>& groups, const Color& team);

}  // namespace engine
