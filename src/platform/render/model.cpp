/*
 * Reads models from JSON, caches them by name, and turns their parts into scene objects or into
 * one merged mesh. FindModel is the cached way in and calls ReadModelFile, which throws internally
 * on bad data and converts that into an error string. A model is made of named groups of parts
 * plus named anchor points. AddModelGroup creates a child object with its own material for each
 * part, while MakeModelMesh bakes position, normal and colour into shared arrays; both take size
 * and paint from ModelPart::Scale and ColorFor.
 */
#include "platform/render/model.h"

#include <mutex>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/content.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace engine {

namespace {
using json = nlohmann::json;

constexpr float kTeamDark = 0.6f;  // how much a "team-dark" part keeps of the team colour

struct ShapeName {
  const char* name;
  PrimitiveType type;
};
// The shape names a model file may use; a primitive without an entry here, such as Plane, is
// rejected as unknown.
constexpr ShapeName kShapes[] = {{"box", PrimitiveType::Cube},       {"cylinder", PrimitiveType::Cylinder},
                                 {"cone", PrimitiveType::Cone},      {"sphere", PrimitiveType::Sphere},
                                 {"wedge", PrimitiveType::Wedge},    {"capsule", PrimitiveType::Capsule}};

// `what` names the value in the error message. Nothing is converted: a string or null among the
// three entries is an error.
Vec3 ReadVec3(const json& j, const char* what) {
  if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
    throw std::runtime_error(std::string(what) + " must be [x, y, z], not " + j.dump());
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// Gives -1 for a character that is no hex digit, which ReadColor tests for.
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The team names set only the paint, the other forms only the colour. Array values are taken as
// they are, without clamping to 0..1.
void ReadColor(const json& j, ModelPart& part) {
  if (j.is_string()) {
    const auto s = j.get<std::string>();
    if (s == "team") { part.paint = ModelPart::Paint::Team; return; }
    if (s == "team-dark") { part.paint = ModelPart::Paint::TeamDark; return; }
    if (s.size() == 7 && s[0] == '#') {
      float c[3];
      for (int i = 0; i < 3; ++i) {
        // Digit pairs start at 1, 3 and 5: "#ff8000" gives 255, 128 and 0, stored as 1, about 0.5
        // and 0, with alpha 1.
        const int hi = Hex(s[1 + 2 * i]), lo = Hex(s[2 + 2 * i]);
        if (hi < 0 || lo < 0) throw std::runtime_error("colour \"" + s + "\" is not #rrggbb");
        c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      part.color = {c[0], c[1], c[2], 1};
      return;
    }
    throw std::runtime_error("colour \"" + s + "\" is none of #rrggbb, \"team\", \"team-dark\"");
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    for (const auto& v : j)
      if (!v.is_number()) throw std::runtime_error("colour " + j.dump() + " must hold numbers");
    part.color = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
    return;
  }
  throw std::runtime_error("colour " + j.dump() + " must be [r, g, b(, a)] or a name");
}

ModelPart ReadPart(const json& j) {
  if (!j.is_object()) throw std::runtime_error("a part must be an object, not " + j.dump());
  ModelPart p;
  if (auto it = j.find("name"); it != j.end() && it->is_string()) p.name = it->get<std::string>();
  // A missing shape means a box; a shape that is not a string makes value() throw, which ends up
  // as a load error like the other failures.
  const auto shape = j.value("shape", std::string("box"));
  bool known = false;
  for (const auto& s : kShapes)
    if (shape == s.name) { p.shape = s.type; known = true; }
  if (!known) throw std::runtime_error("unknown shape \"" + shape + "\"");
  if (auto it = j.find("position"); it != j.end()) p.position = ReadVec3(*it, "position");
  if (auto it = j.find("rotation"); it != j.end()) p.rotation = ReadVec3(*it, "rotation");
  if (auto it = j.find("size"); it != j.end()) p.size = ReadVec3(*it, "size");
  if (auto it = j.find("color"); it != j.end()) ReadColor(*it, p);
  if (auto it = j.find("surface"); it != j.end()) {
    if (!it->is_string()) throw std::runtime_error("surface must be a shader name, not " + it->dump());
    p.surface = it->get<std::string>();
  }
  if (auto it = j.find("glow"); it != j.end()) {
    if (!it->is_number()) throw std::runtime_error("glow must be a number, not " + it->dump());
    p.glow = it->get<float>();
  }
  // Written as a negated range so that NaN fails too. Sizes above zero also keep the scale matrix
  // invertible, which MakeModelMesh needs for its normals.
  for (float v : {p.size.x, p.size.y, p.size.z})
    if (!(v > 0 && v < 1e4f)) throw std::runtime_error("size must be above 0 and below 10000 on every axis");
  if (p.name.empty()) p.name = shape;
  return p;
}

// The mutex guards the map; both FindModel and ClearModelCache take it before touching the models.
struct Cache {
  std::mutex mu;
  std::unordered_map<std::string, std::shared_ptr<const Model>> models;
};
Cache& TheCache() {
  static Cache c;
  return c;
}
}  // namespace

Vec3 ModelPart::Scale() const {
  switch (shape) {
    case PrimitiveType::Cylinder:
    case PrimitiveType::Capsule:
    case PrimitiveType::Cone:
      // These primitives are 2 units high but 1 wide, so the height is halved: a size of 3 gives a
      // scale of 1.5, and 2 * 1.5 is 3 again. The others in a model file are 1 unit on each axis.
      return {size.x, size.y * 0.5f, size.z};
    default:
      return size;
  }
}

Color ModelPart::ColorFor(const Color& team) const {
  switch (paint) {
    case Paint::Team: return team;
    // Darkens the colour but keeps alpha: a team colour of (1, 0.5, 0) becomes (0.6, 0.3, 0).
    case Paint::TeamDark: return {team.r * kTeamDark, team.g * kTeamDark, team.b * kTeamDark, team.a};
    case Paint::Fixed: break;
  }
  return color;
}

Vec3 Model::Anchor(std::string_view name, const Vec3& fallback) const {
  auto it = anchors.find(name);
  return it == anchors.end() ? fallback : it->second;
}

// The result refers into the model, so it must not outlive it. An unknown group gives a static
// empty list, which makes the reference valid in that case too.
const std::vector<ModelPart>& Model::Group(std::string_view group) const {
  static const std::vector<ModelPart> kNone;
  auto it = groups.find(group);
  return it == groups.end() ? kNone : it->second;
}

std::shared_ptr<const Model> ReadModelFile(const std::filesystem::path& file, std::string& error) {
  std::string text;
  if (!ReadTextFile(file, text, error)) return nullptr;
  auto model = std::make_shared<Model>();
  model->name = file.stem().string();
  try {
    const json j = json::parse(text);
    // The order matters: indexing a const JSON object with a missing key is undefined, so
    // contains() has to come first. Groups are required, anchors are optional.
    if (!j.is_object() || !j.contains("groups") || !j["groups"].is_object())
      throw std::runtime_error("a model needs an object \"groups\"");
    if (auto a = j.find("anchors"); a != j.end()) {
      if (!a->is_object()) throw std::runtime_error("\"anchors\" must be an object of points");
      for (const auto& [name, point] : a->items()) model->anchors[name] = ReadVec3(point, ("anchor " + name).c_str());
    }
    for (const auto& [group, parts] : j["groups"].items()) {
      if (!parts.is_array()) throw std::runtime_error("group \"" + group + "\" must be a list of parts");
      auto& out = model->groups[group];
      for (std::size_t i = 0; i < parts.size(); ++i) {
        try {
          out.push_back(ReadPart(parts[i]));
        } catch (const std::exception& e) {
          // Adds the group and the part's index, counted from 0, to the reason; the outer handler
          // then puts the file in front. One bad part rejects the whole model.
          throw std::runtime_error("group \"" + group + "\", part " + std::to_string(i) + ": " + e.what());
        }
      }
    }
  } catch (const std::exception& e) {
    error = file.string() + ": " + e.what();
    return nullptr;
  }
  return model;
}

// Does not return null: a model that fails to load is replaced by an empty one, for which Group
// gives no parts and Anchor gives the fallback.
std::shared_ptr<const Model> FindModel(std::string_view name) {
  auto& cache = TheCache();
  // Held while the file is read, so threads asking for the same name load it once. The mutex is
  // not recursive, so nothing called below may come back to FindModel or ClearModelCache.
  std::lock_guard lock(cache.mu);
  const std::string key(name);
  if (auto it = cache.models.find(key); it != cache.models.end()) return it->second;
  std::string error;
  std::shared_ptr<const Model> model;
  const std::string relative = "models/" + key + ".json";
  // Checked before any file lookup, because the name becomes part of a path.
  if (!IsSafeContentPath(relative)) {
    error = "the name leaves the content directory";
  } else if (auto file = FindContentFile(relative)) {
    model = ReadModelFile(*file, error);
  } else {
    error = (ContentDirectory() / relative).string() + ": no such file";
  }
  if (!model) {
    log::Error("Model '" + key + "' cannot be loaded: " + error + "; it is built without a look");
    auto empty = std::make_shared<Model>();
    empty->name = key;
    model = empty;
  }
  // Failures are cached as well, so a missing model is logged once and not searched for again
  // until ClearModelCache.
  cache.models.emplace(key, model);
  return model;
}

// Models still held through a shared_ptr live on unchanged; only the next FindModel reads the file
// again.
void ClearModelCache() {
  auto& cache = TheCache();
  std::lock_guard lock(cache.mu);
  cache.models.clear();
}

// The part's size becomes the local scale of the new child, so anything attached below that child
// would be stretched with it.
MeshRenderer* AddModelPart(SceneObject& parent, const ModelPart& part, const Color& team) {
  SceneObject* o = parent.engine().CreateObject(part.name, &parent);
  o->layer = parent.layer;
  o->SetLocalPosition(part.position);
  if (part.rotation != Vec3(0)) o->SetLocalEulerAngles(part.rotation);
  o->SetLocalScale(part.Scale());
  auto* r = o->AddComponent<MeshRenderer>(part.shape);
  r->material().shader = part.surface;
  r->material().color = part.ColorFor(team);
  // Without glow the property is left unset, so HasFloat("_Glow") does not become true through
  // this call.
  if (part.glow > 0) r->material().SetFloat("_Glow", part.glow);
  return r;
}

// Keeps the order of the parts in the file; an unknown group gives an empty list.
std::vector<MeshRenderer*> AddModelGroup(SceneObject& parent, const Model& model, std::string_view group,
                                         const Color& team) {
  std::vector<MeshRenderer*> out;
  for (const ModelPart& part : model.Group(group)) out.push_back(AddModelPart(parent, part, team));
  return out;
}

// Only geometry and colour are baked in: a part's name, surface and glow are not carried over, and
// uvs stay empty.
MeshData MakeModelMesh(const Model& model, const std::vector<ModelGroupAt>& groups, const Color& team) {
  MeshData out;
  for (const ModelGroupAt& g : groups)
    for (const ModelPart& part : model.Group(g.group)) {
      const MeshData shape = MakePrimitive(part.shape);
      // Read from right to left: scale, rotate, then move. The group's offset only shifts the part
      // and is not rotated with it.
      const Mat4 m = glm::translate(Mat4(1), g.offset + part.position) * glm::mat4_cast(math::Euler(part.rotation)) *
                     glm::scale(Mat4(1), part.Scale());
      // Uneven scaling tilts normals, so they need the inverse transpose. A wedge stretched 4
      // times along z has its slope normal go from (0, 1, 1) to (0, 1, 0.25), still at right
      // angles to the slope; the plain matrix would give (0, 1, 4).
      const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(m)));
      const Color c = part.ColorFor(team);
      // Each shape counts its indices from 0, so they are shifted by the vertices already present:
      // after one box, which has 36, the next part starts at 36.
      const auto base = static_cast<uint32_t>(out.positions.size());
      for (std::size_t i = 0; i < shape.positions.size(); ++i) {
        out.positions.push_back(Vec3(m * Vec4(shape.positions[i], 1)));
        out.normals.push_back(math::Normalized(n * shape.normals[i]));
        out.colors.push_back(c);
      }
      for (uint32_t i : shape.indices) out.indices.push_back(base + i);
    }
  return out;
}

}  // namespace engine
