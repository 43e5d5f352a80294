// CameraFollow: the rig that carries the battle camera behind and beside the player's tank. It follows the
// tank from an offset that swings across the road when the route turns, bobs while the tank drives, shakes
// on explosions, and tells the player's tank which way the screen faces (PlayerTank::ShootAngel).
#pragma once

#include "platform/core/object.h"

namespace engine {
class Camera;
}

namespace ironrace {

class PlayerTank;

class CameraFollow : public engine::Component {
 public:
  enum class State { Idle = 0, FollowTarget = 1, GoToTarget = 2 };

  engine::SceneObject* targetTank = nullptr;   // the player's tank
  engine::Vec3 SideOffset{-7, 12, -10};        // rig offset in the frame of the route's starting heading
  engine::Vec3 targetPos{0, 0, 0};
  float Speed = 30;                            // units per second
  engine::SceneObject* cameraTransform = nullptr;  // shaken and bobbed in its local space
  float cameraRotOffset = 0;
  State currentState = State::Idle;
  PlayerTank* player = nullptr;
  engine::Vec3 CameraRotation{60, 15, 0};      // rig Euler angles at start
  engine::Camera* camera = nullptr;
  float MovTimer = 0;
  bool IsTutorial = false;                     // stay Idle until the tutorial moves the rig
  bool shakeScreen = false;
  float shakeTimer = 0;
  float shakeSpeed = 5, shakeRange = 4, shakeTime = 0.4f;
  engine::Vec3 FloatPos{0, 0, 0};
  float originalRot = 0;                       // the tank's yaw at start
  engine::Vec3 realOffset{0, 0, 0};
  float fieldOfView = 60;                      // last field of view set (also kept without a camera)

  // Shakes are counted so tests and the battle's log can see them.
  int shakeCount = 0;
  int mildShakeCount = 0;

  void ApplyScreenShake();
  void ApplyMildScreenShake();
  void Vibrate(float intensity);
  void GoToTarget();
  void GoToTank();
  void SnapToTarget();
  bool AtTarget() const;

  void Start() override;
  void FixedUpdate() override;

 private:
  void StartShake(float speed, float range, float time);
  engine::Routine StartRoutineBody();
  bool started_ = false;
};

}  // namespace ironrace
