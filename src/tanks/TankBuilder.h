// Builders of the tank object trees and of routes, shared by the battle scene and the tests.
//
// A tank tree: the root carries the tank component and a box collider tagged "Tank" (it meets the turn
// points and the finish line through their triggers); children "Model" (the renderers), "UpperBody"
// (the turret) with "Head" (the gun head) and the charge ball "Charge", the aiming line "AimLine", the
// wheels, and one object per particle effect and sound.
#pragma once

#include <string>
#include <vector>

#include "battle/core/Layers.h"
#include "platform/core/engine.h"
#include "tanks/Route.h"

namespace ironrace {

class PlayerTank;
class TankAI;
class GhostTankScript;
class Routes;

struct TankOptions {
  std::string name = "Tank";
  int layer = 0;                              // physics layer of the tank; 0: the kind's own layer
  engine::Vec3 colliderSize{2.5f, 1.6f, 3.6f};  // the hull
  engine::Color color{0.3f, 0.45f, 0.25f, 1};   // model colour
  float MoveSpeed = 7;
  float rotSpeed = 90;
  int BulletDamage = 20;
};

// Builds the player's tank under `root` (the object gets its components and children) and returns it.
PlayerTank* BuildPlayerTank(engine::SceneObject& root, const TankOptions& options = {});
// The AI opponent's tank.
TankAI* BuildAITank(engine::SceneObject& root, const TankOptions& options = {});
// The ghost tank of the remote opponent (no route logic, no weapons).
GhostTankScript* BuildGhostTank(engine::SceneObject& root, const TankOptions& options = {});

struct RouteOptions {
  std::string name = "Route";
  engine::Vec3 start{0, 0, 0};
  float startYaw = 0;                            // degrees
  std::vector<engine::Vec3> points;              // turn points in driving order
  engine::Vec3 triggerSize{14, 4, 2};            // each turn point's trigger box (local x across the road)
  int layer = layers::Trigger;                    // physics layer of the turn-point triggers
};

// Creates the start point and the turn points (trigger boxes tagged "Section", named "<name>_<i>", each
// turned across the road) under `parent` and returns the route (not yet measured).
Route BuildRoute(engine::SceneObject& parent, const RouteOptions& options);
// Creates the finish line object (a trigger tagged "Finish") under `parent`.
engine::SceneObject* BuildFinishLine(engine::SceneObject& parent, engine::Vec3 size = {16, 4, 2},
                                     int layer = layers::Trigger);

}  // namespace ironrace
