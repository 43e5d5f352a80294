// One route of the battle scene: a start point and the turn points a tank drives through, in order.
#pragma once

#include <string>
#include <vector>

#include "platform/core/object.h"

namespace ironrace {

struct Route {
  std::string Name;
  // Turn points in driving order, at least two. Each carries a trigger collider tagged "Section"; their
  // names are distinct within the route because a tank recognises its next turn point by name.
  std::vector<engine::SceneObject*> WayPoints;
  // Where (and facing which way) every tank of the battle starts.
  engine::SceneObject* StartPoint = nullptr;
  // Start point to the first turn point plus every leg after it, in units. Set by Init.
  float TotalDistance = 0;
  // distance[i]: units driven from the start point when turn point i is reached. Set by Init.
  std::vector<float> distance;

  // Measures the route. False (and nothing changed) when the route is unusable: no start point, fewer
  // than two turn points, or a missing turn point.
  bool Init();
  bool IsValid() const;
  // Fraction of the route covered by a tank at `postion` whose next turn point is `index`: 0 at the start
  // point, 1 at the last turn point. Not clamped: off the straight leg it reads a little low, behind the
  // start below 0. An index outside the route is held to the nearest turn point; 0 before Init.
  float GetLocation(int index, const engine::Vec3& postion) const;
  int LastIndex() const { return static_cast<int>(WayPoints.size()) - 1; }
};

}  // namespace ironrace
