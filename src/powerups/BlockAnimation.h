// The wall of the Block power-up as it arrives: it falls from 50 units above its landing point at 100
// units per second, plays its spawn effect, and unfolds in 0.5 s (two side parts slide out, one part
// stretches in depth, one grows), then calls OnReady.
#pragma once

#include <array>
#include <functional>

#include "platform/core/object.h"

namespace engine {
class ParticleSystem;
}

namespace ironrace {

class BlockAnimation : public engine::Component {
 public:
  static constexpr float kDropHeight = 50;
  static constexpr float kFallSpeed = 100;  // units per second
  static constexpr float kSlide = 2.4f;     // how far the side parts slide out

  std::array<engine::SceneObject*, 4> BodyParts{};
  float timer = 0;
  engine::Vec3 position{0};
  bool isFallin = false;
  std::function<void()> OnReady;
  engine::ParticleSystem* Spawn = nullptr;

  // Drops the wall onto `position`, facing `direction`; a wall already up only calls `ready`.
  void Show(const engine::Vec3& position, const engine::Vec3& direction, std::function<void()> ready);
  // Stands the wall at `position` facing `direction` at once, unfolded (the copy of a wall that stands on
  // the other peer's route).
  void Place(const engine::Vec3& position, const engine::Vec3& direction);
  void Hide();
  bool Standing() const { return object().activeSelf(); }

  void Update() override;

 private:
  void Pose(float t);
  void Face(const engine::Vec3& direction);
};

}  // namespace ironrace
