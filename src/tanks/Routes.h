// The battle scene's routes: prepares the route of the battle, places the finish line, draws the route.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "tanks/Route.h"

namespace engine {
class LineRenderer;
}

namespace ironrace {

class Routes : public engine::SceneSingleton<Routes> {
 public:
  // Every route of the scene by index: 0 the tutorial route, 1 to 6 the ordinary ones.
  std::vector<Route> AllRoutes;
  // The finish line; its trigger collider is tagged "Finish".
  engine::SceneObject* Target = nullptr;
  // Draws the battle's route on the ground; may be absent.
  engine::LineRenderer* Line = nullptr;
  // Authoring aids: the route shown and the turn-point slot AddWayPoint replaces.
  int GizmoIndex = 0;
  int ChangeIndex = 0;

  // Prepares route `Index`: measures it, puts the finish line on its last turn point facing the one
  // before, switches that turn point's collider off (the finish ends the race there) and draws the route.
  // False, with an error in the log and nothing changed, for an unknown index or an unusable route.
  bool SetRoute(int Index);
  // The route by index, or null (with an error in the log) for an unknown index.
  Route* GetRoute(int Index);
  // The first route with this name (exact comparison), or null.
  Route* GetRoute(std::string_view name);
  // The start point of route `Index`, or null.
  engine::SceneObject* GetStartPoint(int Index);
  // Draws route `index` with `Line`: the start point, then every turn point, each raised by 0.05.
  void LoadLineRenderer(int index);
  // The points LoadLineRenderer last drew (also kept without a line renderer).
  const std::vector<engine::Vec3>& linePoints() const { return line_points_; }

  // Scene-authoring aids.
  void ChangeRouteGizmo(int index);
  void AddWayPoint(engine::SceneObject* point);
  // Pairs of points the editor joins with blue lines for route GizmoIndex (each end raised by 0.2).
  std::vector<std::pair<engine::Vec3, engine::Vec3>> GizmoLines() const;

  void Start() override;

 private:
  engine::Routine HideLineInTutorial();
  std::vector<engine::Vec3> line_points_;
};

}  // namespace ironrace
