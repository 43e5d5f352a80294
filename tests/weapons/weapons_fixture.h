// A battle-like physics world for projectile and enemy tests: the battle's layers, a ground, a session,
// the projectile pool, and probes that record the hits they take.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "battle/core/Damagable.h"
#include "battle/core/Layers.h"
#include "platform/physics/physics.h"
#include "platform/services/fake_backend.h"
#include "profile/GameManager.h"
#include "profile/Player.h"
#include "support/engine_fixture.h"
#include "weapons/ProjectileBuilder.h"
#include "weapons/WeaponsPool.h"

namespace weaponstest {

// Runs a piece of a test inside a frame tick, where the game's own calls happen (a destroyed object
// then lives to the end of the frame, as it does in a battle).
class DuringFrame : public engine::Component {
 public:
  std::function<void()> body;
  void Update() override {
    if (body) std::exchange(body, nullptr)();
  }
};

// Something damageable that only counts.
class Probe : public ironrace::Damagable {
 public:
  int deaths = 0;
  int hits = 0;
  using Damagable::TakeHit;
  void TakeHit(float amount) override {
    ++hits;
    Damagable::TakeHit(amount);
  }
  void Die() override { ++deaths; }
};

class BattleWorld : public testsupport::EngineTest {
 public:
  BattleWorld() {
    ironrace::layers::ConfigureBattlePhysics(world());
    auto* ground = engine().CreateObject("Ground");
    ground->layer = ironrace::layers::Ground;
    ground->AddComponent<engine::BoxCollider>(engine::Vec3(400, 0.2f, 400))->center = engine::Vec3(0, -0.1f, 0);
  }
  ~BattleWorld() override {
    engine_.reset();  // the session may still hold the backend
    ironrace::ArenaRankTable::Set({});
  }

  engine::PhysicsWorld& world() { return engine::PhysicsWorld::Of(engine()); }

  // A session without a backend: a battle scene started on its own.
  ironrace::GameManager* Session() {
    if (!ironrace::GameManager::Instance) ironrace::GameManager::Create(engine());
    return ironrace::GameManager::Instance;
  }
  // A session with a backend, the player standing in an arena whose enemy multiplier is `multiplier`.
  ironrace::GameManager* SessionInArena(int multiplier) {
    backend_ = std::make_unique<testsupport::FakeBackend>();
    auto* game = ironrace::GameManager::Create(engine(), backend_.get());
    ironrace::ArenaRank rank;
    rank.RankName = "Arena";
    rank.RankRange = 1000;
    rank.EnemyPowerMultiplier = multiplier;
    ironrace::ArenaRankTable::Set({rank});
    game->Me.RankIndex = 0;
    return game;
  }

  // The battle's projectile pool, started.
  ironrace::WeaponsPool* Pool() {
    if (pool_) return pool_;
    auto* obj = engine().CreateObject("WeaponsPool");
    pool_ = obj->AddComponent<ironrace::WeaponsPool>();
    ironrace::SetPoolTemplates(*pool_);
    Step();
    return pool_;
  }

  // A damageable box standing on the ground at `position`.
  Probe* MakeProbe(engine::Vec3 position, engine::Vec3 size = {2, 2, 2}, const char* tag = "Untagged") {
    auto* obj = engine().CreateObject("Probe");
    obj->tag = tag;
    obj->SetPosition(position);
    obj->AddComponent<engine::BoxCollider>(size);
    return obj->AddComponent<Probe>();
  }

  // Places `b` at `from`, facing `toward`, and launches it.
  static void Launch(ironrace::Bullet* b, engine::Vec3 from, engine::Vec3 toward) {
    b->object().SetPositionAndRotation(from, engine::math::LookRotation(toward - from));
    b->Fire(1);
  }

  // Runs `body` in the frame tick of the next frame.
  void InFrame(std::function<void()> body) {
    auto* obj = engine().CreateObject("DuringFrame");
    obj->AddComponent<DuringFrame>()->body = std::move(body);
    Step();
    engine().Destroy(obj);
  }

  // Steps frames until `done` holds or `seconds` have passed; whether it held.
  template <class F>
  bool StepUntil(F done, float seconds) {
    const int frames = static_cast<int>(seconds * 60.0f) + 1;
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  std::unique_ptr<testsupport::FakeBackend> backend_;
  ironrace::WeaponsPool* pool_ = nullptr;
};

}  // namespace weaponstest
