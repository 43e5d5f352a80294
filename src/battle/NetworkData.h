// NetworkData: the networked state object each peer of an online battle creates on "StartGame". The
// owner's copy streams its tank's position, rotation, speed, health fraction and route progress; the
// other peer's copy reads them and drives the ghost tank and the race bar's opponent.
#pragma once

#include "platform/core/object.h"
#include "platform/services/room.h"

namespace ironrace {

class GhostTankScript;
class LevelManager;
class PlayerTank;

class NetworkData : public engine::Component, public engine::RoomObserver {
 public:
  // Under this distance from the received position the ghost glides; from it on it jumps.
  static constexpr float kSnapDistance = 3.0f;
  // Share of the way to the predicted position the ghost covers per second of physics steps.
  static constexpr float kGlideRate = 5.0f;

  engine::SceneObject* PlayerTransform = nullptr;
  engine::SceneObject* GhostTransform = nullptr;
  ironrace::PlayerTank* PlayerTank = nullptr;
  engine::Vec3 currentPosition{0};
  engine::Quat currentRotation{0, 0, 0, 0};  // all zero until the first state arrives
  float currentSpeed = 0;
  float currentHealth = 0;
  float updateTime = 0;
  float location = 0;
  engine::NetworkView* view = nullptr;
  LevelManager* level = nullptr;
  GhostTankScript* ghostTank = nullptr;
  // States read since the object woke (a state that arrives before the battle is Started is not read).
  int statesRead = 0;

  void Awake() override;
  void FixedUpdate() override;
  void OnSerializeView(engine::RoomStream& stream) override;

  // One physics step of the ghost toward the last received state (the rules of the stream's reader).
  void DriveGhost(float dt);

 private:
  bool Started() const;
};

}  // namespace ironrace
