#include "tanks/Routes.h"

#include <string>

#include "battle/core/Battle.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"

namespace ironrace {

namespace {
constexpr float kLineRaise = 0.05f;   // the route line lies just above the ground
constexpr float kGizmoRaise = 0.2f;
}  // namespace

Route* Routes::GetRoute(int Index) {
  if (Index < 0 || Index >= static_cast<int>(AllRoutes.size())) {
    engine::log::Error("No route with index " + std::to_string(Index) + " (the scene has " +
                       std::to_string(AllRoutes.size()) + ")");
    return nullptr;
  }
  return &AllRoutes[Index];
}

Route* Routes::GetRoute(std::string_view name) {
  for (auto& r : AllRoutes)
    if (r.Name == name) return &r;
  return nullptr;
}

engine::SceneObject* Routes::GetStartPoint(int Index) {
  Route* r = GetRoute(Index);
  return r ? r->StartPoint : nullptr;
}

bool Routes::SetRoute(int Index) {
  Route* route = GetRoute(Index);
  if (!route || !route->Init()) return false;
  engine::SceneObject* last = route->WayPoints.back();
  engine::SceneObject* before = route->WayPoints[route->WayPoints.size() - 2];
  if (Target) {
    engine::Vec3 facing = before->position() - last->position();
    facing.y = 0;
    Target->SetPositionAndRotation(last->position(), engine::math::LookRotation(facing));
  }
  // The finish line's trigger ends the race at the last turn point, so no tank turns there; this also
  // keeps every tank's next-turn index inside the route.
  for (auto* c : last->GetComponents<engine::Collider>()) c->SetColliderEnabled(false);
  LoadLineRenderer(Index);
  return true;
}

void Routes::LoadLineRenderer(int index) {
  Route* route = GetRoute(index);
  if (!route || !route->IsValid()) return;
  line_points_.clear();
  line_points_.reserve(route->WayPoints.size() + 1);
  const engine::Vec3 raise{0, kLineRaise, 0};
  line_points_.push_back(route->StartPoint->position() + raise);
  for (auto* p : route->WayPoints) line_points_.push_back(p->position() + raise);
  if (Line) {
    Line->useWorldSpace = true;
    Line->SetPositions(line_points_);
  }
}

void Routes::ChangeRouteGizmo(int index) {
  if (!GetRoute(index)) return;
  GizmoIndex = index;
  LoadLineRenderer(index);
}

void Routes::AddWayPoint(engine::SceneObject* point) {
  Route* route = GetRoute(GizmoIndex);
  if (!route || !point) return;
  if (ChangeIndex < 0 || ChangeIndex >= static_cast<int>(route->WayPoints.size())) {
    engine::log::Error("AddWayPoint: route " + std::to_string(GizmoIndex) + " has no turn point " +
                       std::to_string(ChangeIndex));
    return;
  }
  route->WayPoints[ChangeIndex] = point;
}

std::vector<std::pair<engine::Vec3, engine::Vec3>> Routes::GizmoLines() const {
  std::vector<std::pair<engine::Vec3, engine::Vec3>> out;
  if (GizmoIndex < 0 || GizmoIndex >= static_cast<int>(AllRoutes.size())) return out;
  const auto& points = AllRoutes[GizmoIndex].WayPoints;
  const engine::Vec3 raise{0, kGizmoRaise, 0};
  for (std::size_t i = 1; i < points.size(); ++i)
    if (points[i - 1] && points[i]) out.emplace_back(points[i - 1]->position() + raise, points[i]->position() + raise);
  return out;
}

void Routes::Start() { StartRoutine(HideLineInTutorial()); }

engine::Routine Routes::HideLineInTutorial() {
  // Looked at a frame later: the battle driver and the test loader settle the tutorial flag in their
  // own start steps, which may run after this one.
  co_await engine::NextFrame{};
  if (auto* battle = Battle::Instance(); battle && battle->IsTutorial && Line) Line->object().SetActive(false);
}

}  // namespace ironrace
