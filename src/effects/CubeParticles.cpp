/*
 * Throws debris from a fixed pool of child cubes. Emit takes the next cube in turn, places, tilts,
 * scales and pushes it, and starts a routine that hides it again after its life time. Start has to
 * gather the children first, since Emit does nothing with an empty pool. A request for more cubes
 * than the pool holds wraps round to cubes thrown earlier.
 */
#include "effects/CubeParticles.h"

#include <algorithm>

#include "platform/physics/physics.h"
#include "platform/render/renderer.h"

namespace ironrace {

void CubeParticles::Start() {
  cubes.clear();
  for (auto* c : object().children()) cubes.push_back(c);
}

void CubeParticles::Emit(const engine::Vec3& position, const engine::Vec3& direction, const CubeEffectParams& p) {
  if (cubes.empty()) return;
  auto& rng = engine::Rng();
  for (int n = 0; n < p.Numbers; ++n) {
    // The index is a public field, so a value outside the pool is pulled back before use: with 10
    // cubes, 12 becomes 9.
    currentIndex = std::clamp(currentIndex, 0, static_cast<int>(cubes.size()) - 1);
    const int index = currentIndex;
    engine::SceneObject* c = cubes[static_cast<std::size_t>(index)];
    c->SetActive(true);
    c->SetPositionAndRotation(position, engine::math::LookRotation(direction));
    // Two random tilts of up to 45 degrees spread the debris around `direction`. They must come
    // before the push, which follows the cube's own forward.
    c->SetRotation(c->rotation() * engine::math::AngleAxis(rng.Range(-45.0f, 45.0f), engine::math::kRight));
    c->SetRotation(c->rotation() * engine::math::AngleAxis(rng.Range(-45.0f, 45.0f), engine::math::kUp));
    const float size = rng.Range(p.MinSize, p.MaxSize);
    c->SetLocalScale(engine::Vec3{size});
    if (auto* body = c->GetComponent<engine::RigidBody>())
      body->AddForce(c->forward() * static_cast<float>(rng.Range(400, 1000)));
    if (!p.Colors.empty())
      if (auto* r = c->GetComponent<engine::MeshRenderer>())
        r->material().color = p.Colors[static_cast<std::size_t>(rng.Range(0, static_cast<int>(p.Colors.size())))];
    StartRoutine(RemoveParticles(index, rng.Range(p.MinLifeTime, p.MaxLifeTime)));
    currentIndex = (currentIndex + 1) % static_cast<int>(cubes.size());
  }
}

engine::Routine CubeParticles::RemoveParticles(int index, float time) {
  co_await engine::WaitSeconds(time);
  // The pool may have been gathered anew during the wait, so the index is checked again.
  if (index < 0 || index >= static_cast<int>(cubes.size())) co_return;
  engine::SceneObject* c = cubes[static_cast<std::size_t>(index)];
  c->SetLocalPosition(engine::Vec3{0});
  c->SetActive(false);
}

}  // namespace ironrace
