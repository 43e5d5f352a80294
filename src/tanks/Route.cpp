/*
 * Measures a route once as running totals per turn point, so that progress can later be read from
 * a single distance.
 */
#include "tanks/Route.h"

#include <algorithm>

#include "platform/core/log.h"

namespace ironrace {

bool Route::IsValid() const {
  if (!StartPoint || WayPoints.size() < 2) return false;
  return std::none_of(WayPoints.begin(), WayPoints.end(), [](auto* p) { return p == nullptr; });
}

bool Route::Init() {
  if (!IsValid()) {
    engine::log::Error("Route \"" + Name + "\" needs a start point and at least two turn points");
    return false;
  }
  std::vector<float> legs(WayPoints.size());
  float sum = 0;
  engine::Vec3 from = StartPoint->position();
  for (std::size_t i = 0; i < WayPoints.size(); ++i) {
    engine::Vec3 to = WayPoints[i]->position();
    sum += engine::math::Distance(from, to);
    legs[i] = sum;
    from = to;
  }
  // Legs of 10 and 20 units are stored as 10 and 30, with a total of 30.
  distance = std::move(legs);
  TotalDistance = sum;
  return true;
}

float Route::GetLocation(int index, const engine::Vec3& postion) const {
  if (distance.empty() || distance.size() != WayPoints.size() || TotalDistance <= 0) return 0;
  index = std::clamp(index, 0, LastIndex());
  const float left = engine::math::Distance(postion, WayPoints[index]->position());
  // With those totals, a tank 5 units short of turn point 1 has covered (30 - 5) / 30, about 0.83.
  return (distance[index] - left) / TotalDistance;
}

}  // namespace ironrace
