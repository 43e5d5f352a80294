// Cost of one physics step: our world (records, pose sync, trigger bookkeeping and calls) beside the same
// bodies in a bare Bullet world. Goal: our step costs at most 30 % more than Bullet's own.
//
// The scene: 200 dynamic spheres without gravity gliding at 5 m/s in random directions through a field
// of 50 static trigger boxes, bumping into each other now and then. Every benchmark runs a fixed number
// of steps from the same start, so both worlds do the same work (the spheres never reach the edge).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <cstdlib>
#include <random>

#include "alloc_counter.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/physics/bullet_memory.h"

using namespace engine;

namespace {

constexpr int kBodies = 200;
constexpr int kTriggers = 50;
constexpr int kSteps = 500;
constexpr float kDt = 0.02f;

// Bullet allocates through btAlignedAlloc, not operator new: the physics module's allocator counts those
// (every request, and the ones the system heap had to serve). Both worlds run on it.
uint64_t BulletRequests() { return bullet_memory::Read().requests; }

// Heap allocations during the timed steps: through operator new (our code and the standard library) and
// through Bullet's allocator.
struct Allocs {
  uint64_t heap = 0, bullet = 0;
  static Allocs Now() { return {benchsupport::Allocations(), BulletRequests()}; }
  Allocs& operator+=(const Allocs& o) {
    heap += o.heap;
    bullet += o.bullet;
    return *this;
  }
  Allocs operator-(const Allocs& o) const { return {heap - o.heap, bullet - o.bullet}; }
};

void Report(benchmark::State& state, const Allocs& allocs) {
  const double steps = double(state.iterations()) * kSteps;
  state.counters["step_us"] = benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["new_per_step"] = double(allocs.heap) / steps;
  state.counters["bullet_allocs_per_step"] = double(allocs.bullet) / steps;
}

struct Layout {
  std::vector<Vec3> bodies, velocities, triggers;
};

Layout MakeLayout() {
  Layout l;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> angle(0, 2 * math::kPi);
  std::uniform_real_distribution<float> spot(-40, 40);
  for (int i = 0; i < kBodies; ++i) {
    l.bodies.push_back({-40 + 80.0f * float(i % 15) / 14, 0, -40 + 80.0f * float(i / 15) / 13});
    const float a = angle(rng);
    l.velocities.push_back({5 * std::cos(a), 0, 5 * std::sin(a)});
  }
  for (int i = 0; i < kTriggers; ++i) l.triggers.push_back({spot(rng), 0, spot(rng)});
  return l;
}

class Counter : public Component {
 public:
  int enters = 0, stays = 0, exits = 0;
  void OnTriggerEnter(Collider&) override { ++enters; }
  void OnTriggerStay(Collider&) override { ++stays; }
  void OnTriggerExit(Collider&) override { ++exits; }
};

void BuildOurs(Engine& e, const Layout& l, int parked) {
  for (int i = 0; i < kBodies; ++i) {
    SceneObject* o = e.CreateObject("Body");
    o->SetPosition(l.bodies[size_t(i)]);
    auto* rb = o->AddComponent<RigidBody>(1.0f);
    rb->useGravity = false;
    o->AddComponent<SphereCollider>(0.5f);
    rb->SetVelocity(l.velocities[size_t(i)]);
  }
  for (int i = 0; i < kTriggers; ++i) {
    SceneObject* o = e.CreateObject("Trigger");
    o->SetPosition(l.triggers[size_t(i)]);
    o->AddComponent<BoxCollider>(Vec3{4, 4, 4})->isTrigger = true;
    o->AddComponent<Counter>();
  }
  // A projectile pool waiting inactive far above the scene.
  for (int i = 0; i < parked; ++i) {
    SceneObject* o = e.CreateObject("Pooled");
    o->SetPosition({0, 100000, 0});
    o->AddComponent<RigidBody>(0.1f)->useGravity = false;
    o->AddComponent<SphereCollider>(0.1f)->isTrigger = true;
    o->SetActive(false);
  }
}

void StepOurs(benchmark::State& state, int parked) {
  log::SetConsole(false);
  const Layout layout = MakeLayout();
  Allocs allocations;
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<Engine>();
    BuildOurs(*e, layout, parked);
    PhysicsWorld& world = PhysicsWorld::Of(*e);
    world.PhysicsStep(kDt);  // builds everything
    const Allocs before = Allocs::Now();
    state.ResumeTiming();
    for (int s = 0; s < kSteps; ++s) world.PhysicsStep(kDt);
    state.PauseTiming();
    allocations += Allocs::Now() - before;
    e.reset();
    state.ResumeTiming();
  }
  Report(state, allocations);
}

void BM_OurWorldStep(benchmark::State& state) { StepOurs(state, 0); }
void BM_OurWorldStepWithParkedPool(benchmark::State& state) { StepOurs(state, 500); }

struct RawWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btSphereShape sphere{0.5f};
  btBoxShape box{btVector3(2, 2, 2)};
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btCollisionObject>> triggers;

  explicit RawWorld(const Layout& l) {
    world.setGravity(btVector3(0, 0, 0));
    btVector3 inertia;
    sphere.calculateLocalInertia(1, inertia);
    for (int i = 0; i < kBodies; ++i) {
      btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &sphere, inertia);
      auto b = std::make_unique<btRigidBody>(info);
      const Vec3& p = l.bodies[size_t(i)];
      const Vec3& v = l.velocities[size_t(i)];
      b->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
      b->setLinearVelocity(btVector3(v.x, v.y, v.z));
      world.addRigidBody(b.get());
      bodies.push_back(std::move(b));
    }
    for (int i = 0; i < kTriggers; ++i) {
      auto t = std::make_unique<btCollisionObject>();
      const Vec3& p = l.triggers[size_t(i)];
      t->setCollisionShape(&box);
      t->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
      t->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      world.addCollisionObject(t.get(), btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
      triggers.push_back(std::move(t));
    }
  }
  ~RawWorld() {
    for (auto& t : triggers) world.removeCollisionObject(t.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
};

void BM_BulletAloneStep(benchmark::State& state) {
  const Layout layout = MakeLayout();
  Allocs allocations;
  for (auto _ : state) {
    state.PauseTiming();
    auto raw = std::make_unique<RawWorld>(layout);
    raw->world.stepSimulation(kDt, 0, kDt);
    const Allocs before = Allocs::Now();
    state.ResumeTiming();
    for (int s = 0; s < kSteps; ++s) raw->world.stepSimulation(kDt, 0, kDt);
    state.PauseTiming();
    allocations += Allocs::Now() - before;
    raw.reset();
    state.ResumeTiming();
  }
  Report(state, allocations);
}

// Queries against the same scene at rest: a ray along the field and a sphere the size of an air strike.
void BM_Queries(benchmark::State& state) {
  log::SetConsole(false);
  const Layout layout = MakeLayout();
  Engine e;
  BuildOurs(e, layout, 0);
  PhysicsWorld& world = PhysicsWorld::Of(e);
  world.PhysicsStep(kDt);
  std::vector<Collider*> hits;
  hits.reserve(256);
  const int kind = int(state.range(0));
  for (auto _ : state) {
    if (kind == 2)
      world.SyncTransforms();
    else if (kind == 1)
      benchmark::DoNotOptimize(world.OverlapSphere({0, 0, 0}, 10.0f, layers::kAll, hits));
    else
      benchmark::DoNotOptimize(world.Raycast(Ray{{-45, 0, 0.3f}, {1, 0, 0}}, 90.0f));
  }
  state.SetLabel(kind == 2 ? "sync with nothing moved" : kind == 1 ? "OverlapSphere r=10" : "Raycast 90 m");
}

}  // namespace

BENCHMARK(BM_BulletAloneStep)->Iterations(8)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurWorldStep)->Iterations(8)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurWorldStepWithParkedPool)->Iterations(8)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Queries)->Arg(0)->Arg(1)->Arg(2);

BENCHMARK_MAIN();
