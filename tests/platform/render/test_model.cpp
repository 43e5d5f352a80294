// Models as data: a model file builds the parts it lists, every fault in a file is refused naming the
// file and the part, and a model that is missing gives one clear error and an object without a look.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/content.h"
#include "platform/render/model.h"
#include "support/engine_fixture.h"

namespace {

class ModelTest : public testsupport::EngineTest {
 protected:
  // The temporary stream closes at the end of its statement, so the text is on disk before the
  // path is returned. A repeated name overwrites the earlier file.
  std::string Write(const std::string& name, const std::string& text) {
    const auto file = data_.path() / (name + ".json");
    std::ofstream(file) << text;
    return file.string();
  }
};

TEST_F(ModelTest, PartsBecomeChildObjectsWithTheirShapeSizeAndColours) {
  const std::string file = Write("m", R"({"anchors": {"head": [0, 1, 2]}, "groups": {"body": [
      {"name": "Hull", "shape": "box", "position": [0, 0.5, 0], "size": [2, 1, 3], "color": "team"},
      {"name": "Trim", "shape": "box", "size": [1, 1, 1], "color": "team-dark"},
      {"name": "Lamp", "shape": "sphere", "size": [0.2, 0.2, 0.2], "color": "#ff8000", "surface": "Unlit"},
      {"name": "Gun", "shape": "cylinder", "rotation": [90, 0, 0], "size": [0.2, 1.6, 0.2], "color": [0.1, 0.2, 0.3]}]}})");
  std::string error;
  auto model = engine::ReadModelFile(file, error);
  ASSERT_TRUE(model) << error;
  EXPECT_EQ(model->Anchor("head", {}), engine::Vec3(0, 1, 2));
  // An anchor the file does not list yields the caller's fallback instead of an error.
  EXPECT_EQ(model->Anchor("none", {7, 7, 7}), engine::Vec3(7, 7, 7));

  auto* parent = engine().CreateObject("Tank");
  parent->layer = 9;
  const engine::Color team{0.2f, 0.4f, 1, 1};
  // The parts come back in file order, which the indices below rely on. "team" takes the colour
  // passed here, and "team-dark" a darker shade of it.
  auto parts = engine::AddModelGroup(*parent, *model, "body", team);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0]->object().name, "Hull");
  EXPECT_EQ(parts[0]->object().layer, 9);
  EXPECT_EQ(parts[0]->material().color, team);
  EXPECT_EQ(parts[0]->bounds().size(), engine::Vec3(2, 1, 3));
  EXPECT_LT(parts[1]->material().color.b, team.b);  // darker
  // The hex pair 80 is 128, so green is 128 / 255, about 0.502.
  EXPECT_NEAR(parts[2]->material().color.g, 128 / 255.0f, 1e-4);
  EXPECT_EQ(parts[2]->material().shader, "Unlit");
  // A cylinder's size is its extent: 1.6 long, laid along z by the rotation.
  EXPECT_NEAR(parts[3]->bounds().size().z, 1.6f, 1e-4);
  EXPECT_TRUE(engine::AddModelGroup(*parent, *model, "nothing").empty());

  // The same parts as one mesh with their colours in the vertices, a group moved by its offset.
  const auto mesh = engine::MakeModelMesh(*model, {{"body", {0, 5, 0}}}, team);
  ASSERT_FALSE(mesh.positions.empty());
  // Vertices and colours are parallel arrays, one colour for each position.
  EXPECT_EQ(mesh.colors.size(), mesh.positions.size());
  // Starts far above the model. Before the offset the hull's bottom is at 0, the lamp's and the
  // gun's at -0.1 and the trim's at -0.5, so the trim decides the minimum.
  float lowest = 1e9f;
  for (const auto& p : mesh.positions) lowest = std::min(lowest, p.y);
  EXPECT_NEAR(lowest, 4.5f, 1e-4);  // the trim's bottom at -0.5, moved up by 5
}

// Parts are numbered from 0 within their group. In the colour case the empty first part is
// accepted, so the fault is reported for part 1.
TEST_F(ModelTest, AFaultyFileIsRefusedNamingTheFileAndThePart) {
  struct Case {
    const char* text;
    // A fragment of the message, so the wording around it may change freely.
    const char* expect;
  } cases[] = {
      {"not json", "parse"},
      {R"({"parts": []})", "needs an object \"groups\""},
      {R"({"groups": {"a": {}}})", "group \"a\" must be a list"},
      {R"({"groups": {"a": [{"shape": "torus"}]}})", "group \"a\", part 0: unknown shape \"torus\""},
      {R"({"groups": {"a": [{}, {"color": "#12345"}]}})", "part 1: colour \"#12345\""},
      {R"({"groups": {"a": [{"color": [1, "x", 0]}]}})", "must hold numbers"},
      {R"({"groups": {"a": [{"size": [1, 0, 1]}]}})", "size must be above 0"},
      {R"({"groups": {"a": [{"position": [1, 2]}]}})", "position must be [x, y, z]"},
      {R"({"anchors": {"head": 3}, "groups": {}})", "anchor head must be [x, y, z]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = Write("bad", c.text);
    std::string error;
    EXPECT_FALSE(engine::ReadModelFile(file, error));
    EXPECT_NE(error.find(file), std::string::npos) << error;
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
  }
}

TEST_F(ModelTest, AMissingModelIsOneClearErrorAndAnEmptyLook) {
  // A lookup remembered from before would already have used up the single error counted below.
  engine::ClearModelCache();
  // The second lookup must be served from the remembered failure: still a non-null empty model,
  // but no second log line.
  for (int i = 0; i < 2; ++i) {
    auto model = engine::FindModel("no_such_model");
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->groups.empty());
  }
  EXPECT_EQ(log_.Count("Model 'no_such_model' cannot be loaded: "), 1);
  EXPECT_TRUE(log_.Contains("models/no_such_model.json: no such file"));
  // A name that climbs out of the content directory also gives an empty model, with a different
  // error.
  EXPECT_FALSE(engine::FindModel("../outside")->groups.size());
  EXPECT_TRUE(log_.Contains("leaves the content directory"));
  // Drops the remembered failures so that they do not reach later tests.
  engine::ClearModelCache();
}

TEST_F(ModelTest, EveryShippedModelReads) {
  int read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(engine::ContentDirectory() / "models")) {
    if (entry.path().extension() != ".json") continue;
    std::string error;
    EXPECT_TRUE(engine::ReadModelFile(entry.path(), error)) << error;
    ++read;
  }
  // Guards the loop itself: with no model files in the directory, it would check nothing and pass.
  EXPECT_GE(read, 9);
}

}  // namespace
