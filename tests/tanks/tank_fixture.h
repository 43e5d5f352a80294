// A battle-less scene for the tank tests: the physics of the battle, a battle driver whose state the test
// sets by hand (its own start step is kept from running), the routes singleton, and builders of routes
// and tanks.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "battle/LevelManager.h"
#include "battle/core/Layers.h"
#include "platform/physics/physics.h"
#include "support/engine_fixture.h"
#include "tanks/PlayerTank.h"
#include "tanks/Routes.h"
#include "tanks/TankAI.h"
#include "tanks/TankBuilder.h"

namespace tanktest {

using engine::Vec3;

class TankScene : public testsupport::EngineTest {
 protected:
  TankScene() {
    ironrace::layers::ConfigureBattlePhysics(engine::PhysicsWorld::Of(engine()));
    auto* driver = engine().CreateObject("LevelManager");
    lm = driver->AddComponent<ironrace::LevelManager>();
    // The driver's start step sets a whole battle up; here the test plays its part.
    lm->SetEnabled(false);
    lm->currentState = ironrace::GameState::Started;
    routesObject = engine().CreateObject("Routes");
    routes = routesObject->AddComponent<ironrace::Routes>();
    routes->AllRoutes.reserve(8);  // tanks hold pointers into the list
  }

  // Adds a route (start facing `yaw`) and prepares it as the battle's route.
  ironrace::Route& AddRoute(std::vector<Vec3> points, Vec3 start = {0, 0, 0}, float yaw = 0) {
    ironrace::RouteOptions o;
    // Appended rather than "R" + to_string(...): GCC 12 at -O3 reports a false -Wrestrict on the latter.
    o.name = "R";
    o.name += std::to_string(routes->AllRoutes.size());
    o.start = start;
    o.startYaw = yaw;
    o.points = std::move(points);
    routes->AllRoutes.push_back(ironrace::BuildRoute(*routesObject, o));
    const int index = static_cast<int>(routes->AllRoutes.size()) - 1;
    EXPECT_TRUE(routes->SetRoute(index));
    return routes->AllRoutes.back();
  }

  // A tank of kind T on route `routeIndex`: a plain hull for the base classes, the real tree for the
  // player's tank and the AI.
  template <class T>
  T* AddTank(int routeIndex = 0) {
    auto* root = engine().CreateObject("Tank");
    T* tank = nullptr;
    if constexpr (std::is_same_v<T, ironrace::PlayerTank>) {
      tank = ironrace::BuildPlayerTank(*root);
    } else if constexpr (std::is_same_v<T, ironrace::TankAI>) {
      tank = ironrace::BuildAITank(*root);
    } else {
      root->tag = "Tank";
      root->layer = ironrace::layers::PlayerTank;
      root->AddComponent<engine::BoxCollider>(Vec3{2.5f, 1.6f, 3.6f})->center = {0, 0.8f, 0};
      tank = root->AddComponent<T>();
    }
    tank->levelManager = lm;
    EXPECT_TRUE(tank->SetRoute(routeIndex));
    return tank;
  }

  // Steps physics steps' worth of frames until `seconds` of game time have passed.
  void Run(float seconds) { StepSeconds(seconds); }

  ironrace::LevelManager* lm = nullptr;
  engine::SceneObject* routesObject = nullptr;
  ironrace::Routes* routes = nullptr;
};

}  // namespace tanktest
