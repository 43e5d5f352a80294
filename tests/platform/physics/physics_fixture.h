// A headless engine with a physics world, shape builders and a probe that writes down every physics call.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "support/engine_fixture.h"

namespace physicstest {

using namespace engine;

// Writes "<call>:<other object>@<physics step>" for each call its object hears.
class CallLog : public Component {
 public:
  std::vector<std::string> calls;
  std::function<void(const std::string& call, Collider& other)> onCall;

  void OnTriggerEnter(Collider& o) override { Note("enter", o); }
  void OnTriggerStay(Collider& o) override { Note("stay", o); }
  void OnTriggerExit(Collider& o) override { Note("exit", o); }
  void OnCollisionEnter(Collider& o) override { Note("hit", o); }

  // Calls of one kind ("stay") or of one kind about one object ("stay:Crate").
  int Count(const std::string& what) const {
    int n = 0;
    for (auto& c : calls)
      if (c.rfind(what, 0) == 0 && c.size() > what.size() && (c[what.size()] == ':' || c[what.size()] == '@')) ++n;
    return n;
  }
  // The calls without their step numbers.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (auto& c : calls) out.push_back(c.substr(0, c.find('@')));
    return out;
  }

 private:
  void Note(const char* call, Collider& o) {
    calls.push_back(std::string(call) + ":" + o.object().name + "@" +
                    std::to_string(engine().time().physicsStepCount));
    if (onCall) onCall(call, o);
  }
};

// Moves its object by `step` in every physics step, as the tanks do.
class Mover : public Component {
 public:
  Vec3 step{0};
  void FixedUpdate() override { object().Translate(step); }
};

class PhysicsTest : public testsupport::EngineTest {
 protected:
  PhysicsWorld& world() { return PhysicsWorld::Of(engine()); }
  uint64_t stepCount() { return engine().time().physicsStepCount; }

  // Runs frames until exactly `n` more physics steps have run (a 1/60 s frame holds at most one).
  void PhysicsSteps(int n) {
    const uint64_t target = stepCount() + static_cast<uint64_t>(n);
    while (stepCount() < target) engine().Frame();
  }

  SceneObject* Object(const std::string& name, Vec3 pos, int layer = 0) {
    SceneObject* o = engine().CreateObject(name);
    o->SetPosition(pos);
    o->layer = layer;
    return o;
  }
  BoxCollider* Box(SceneObject* o, Vec3 size, bool trigger = false) {
    auto* c = o->AddComponent<BoxCollider>(size);
    c->isTrigger = trigger;
    return c;
  }
  SphereCollider* Sphere(SceneObject* o, float radius, bool trigger = false) {
    auto* c = o->AddComponent<SphereCollider>(radius);
    c->isTrigger = trigger;
    return c;
  }
  CallLog* Log(SceneObject* o) { return o->AddComponent<CallLog>(); }
};

}  // namespace physicstest
