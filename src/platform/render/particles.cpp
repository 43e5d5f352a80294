#include "platform/render/particles.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/render/render_world.h"

namespace engine {

namespace {
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Calls OnParticleCollision(arg) on every live, active component of `target`.
void Deliver(SceneObject& target, SceneObject& arg) {
  std::vector<std::pair<Component*, std::weak_ptr<char>>> list;
  for (const auto& c : target.components()) list.emplace_back(c.get(), c->Alive());
  const std::weak_ptr<char> argAlive = arg.Alive();
  for (auto& [c, alive] : list) {
    if (argAlive.expired()) return;
    if (!alive.expired() && !c->IsDestroyed() && c->IsActiveAndEnabled()) c->OnParticleCollision(arg);
  }
}
}  // namespace

void ParticleSystem::Awake() {
  // Seeded by name, so the look of a replayed battle does not depend on how many effects came before.
  rng_.Seed(std::hash<std::string>{}(object().name));
}

ParticleSystem::~ParticleSystem() {
  if (world_) world_->Remove(this);
}

void ParticleSystem::OnEnable() {
  RenderWorld::Of(engine()).Add(this);
  if (playOnAwake) PlaySelf();
}

void ParticleSystem::OnDisable() {
  StopSelf(StopBehavior::StopEmittingAndClear);
  if (world_) world_->Remove(this);
}

namespace {
// Every other particle system on this object and below it, active ones only, without collecting them:
// effects play and stop often and must not allocate.
template <class F>
void ForEachOtherSystem(const SceneObject& o, const ParticleSystem* self, F&& f) {
  if (!o.activeInHierarchy()) return;
  for (std::size_t i = 0; i < o.components().size(); ++i)
    if (auto* p = dynamic_cast<ParticleSystem*>(o.components()[i].get()); p && p != self && !p->IsDestroyed()) f(p);
  for (std::size_t i = 0; i < o.children().size(); ++i) ForEachOtherSystem(*o.children()[i], self, f);
}
}  // namespace

void ParticleSystem::Play(bool withChildren) {
  PlaySelf();
  if (withChildren) ForEachOtherSystem(object(), this, [](ParticleSystem* c) { c->PlaySelf(); });
}

void ParticleSystem::Stop(bool withChildren, StopBehavior behavior) {
  StopSelf(behavior);
  if (withChildren) ForEachOtherSystem(object(), this, [&](ParticleSystem* c) { c->StopSelf(behavior); });
}

void ParticleSystem::Clear(bool withChildren) {
  particles_.clear();
  if (withChildren) ForEachOtherSystem(object(), this, [](ParticleSystem* c) { c->particles_.clear(); });
}

void ParticleSystem::PlaySelf() {
  // Only an active system can run; a call on an inactive one is a no-op, as it would never advance.
  if (!IsActiveAndEnabled()) return;
  if (particles_.capacity() == 0) Reserve();
  playing_ = true;
  emitting_ = true;
  time_ = 0;
  emit_debt_ = 0;
  SetLight(true);
  FireBursts(0, 0, true);
}

void ParticleSystem::Reserve() {
  // A cycle's peak (the stream's live particles and every burst), four times over: a pooled system
  // played again before its last particles die holds several cycles at once (a machine bullet's sparks,
  // fired again quickly from a busy pool, went past two).
  float peak = std::max(Finite(emissionRate, 0), 0.0f) * std::max(Finite(startLifetime, 0), 0.0f) + 1;
  for (const Burst& b : bursts) peak += static_cast<float>(std::max(b.count, 0));
  const float room = std::clamp(4 * peak, 1.0f, static_cast<float>(std::max(maxParticles, 1)));
  if (particles_.capacity() < static_cast<std::size_t>(room)) particles_.reserve(static_cast<std::size_t>(room));
}

void ParticleSystem::ReserveIn(SceneObject& root) {
  for (const auto& c : root.components())
    if (auto* p = dynamic_cast<ParticleSystem*>(c.get()); p && !p->IsDestroyed()) p->Reserve();
  for (SceneObject* child : root.children()) ReserveIn(*child);
}

void ParticleSystem::ReserveAll(Engine& engine) {
  std::size_t systems = 0;
  engine.ForEachObject([&](SceneObject& o) {
    for (const auto& c : o.components())
      if (auto* p = dynamic_cast<ParticleSystem*>(c.get()); p && !p->IsDestroyed()) {
        p->Reserve();
        ++systems;
      }
  });
  // The drawer's list of playing systems has room for all of them at once, and as many again for those
  // the scene's start makes.
  auto& list = RenderWorld::Of(engine).particles_;
  if (list.capacity() < 2 * systems) list.reserve(2 * systems);
}

void ParticleSystem::StopSelf(StopBehavior behavior) {
  playing_ = false;
  emitting_ = false;
  emit_debt_ = 0;
  SetLight(false);
  if (behavior == StopBehavior::StopEmittingAndClear) particles_.clear();
}

void ParticleSystem::SetLight(bool on) {
  if (Light* l = light.get()) l->SetEnabled(on);
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) SpawnOne();
}

void ParticleSystem::FireBursts(float from, float to, bool cycleStart) {
  for (const Burst& b : bursts)
    if ((cycleStart && b.time <= from) || (b.time > from && b.time <= to)) Emit(b.count);
}

void ParticleSystem::SpawnOne() {
  const float spread = math::Clamp(Finite(spreadAngle, 0), 0, 180) * math::kDeg2Rad;
  Vec3 local;
  if (ring) {
    const float yaw = rng_.Range(0.0f, 2 * math::kPi);
    const float tilt = rng_.Range(-spread, spread);
    local = Vec3{std::cos(tilt) * std::sin(yaw), std::sin(tilt), std::cos(tilt) * std::cos(yaw)};
  } else {
    const float theta = rng_.Range(0.0f, spread);
    const float phi = rng_.Range(0.0f, 2 * math::kPi);
    local = Vec3{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
  }
  Particle p;
  p.position = object().position();
  p.velocity = math::Rotate(object().rotation(), local) * Finite(startSpeed, 0);
  p.lifetime = std::max(Finite(startLifetime, 0), 0.0f);
  p.size = Finite(startSize, 1);
  p.color = startColor;
  particles_.push_back(p);
}

void ParticleSystem::Update() {
  if (!playing_ && particles_.empty()) return;
  const float dt = DeltaTime();

  for (Particle& p : particles_) {
    p.age += dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

  const float cycle = std::max(Finite(duration, 0), 1e-3f);
  const float rate = std::max(Finite(emissionRate, 0), 0.0f);
  float remaining = dt;
  while (emitting_ && remaining > 0) {
    const bool cycleEnds = remaining >= cycle - time_;
    const float step = cycleEnds ? cycle - time_ : remaining;
    emit_debt_ += rate * step;
    const int n = static_cast<int>(emit_debt_);
    emit_debt_ -= static_cast<float>(n);
    Emit(n);
    FireBursts(time_, time_ + step, false);
    time_ = cycleEnds ? cycle : time_ + step;
    remaining -= step;
    if (cycleEnds) {
      if (loop) {
        time_ = 0;
        FireBursts(0, 0, true);
      } else {
        time_ = cycle;
        emitting_ = false;
      }
    }
  }
  // A finished cycle of a system that does not loop ends with its last particle.
  if (playing_ && !emitting_ && particles_.empty()) {
    playing_ = false;
    SetLight(false);
  }
}

bool ParticleSystem::EmitCollision(SceneObject& other) {
  if (!IsActiveAndEnabled() || !IsAlive() || other.IsDestroyed()) return false;
  SceneObject& self = object();
  const std::weak_ptr<char> selfAlive = self.Alive();
  Deliver(other, self);
  if (&other != &self && !selfAlive.expired()) Deliver(self, other);
  return true;
}

}  // namespace engine
