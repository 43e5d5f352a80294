/*
 * Moves the camera rig after the player's tank in physics steps, while shake and bob act on a
 * child transform in local space, so they do not disturb the rig's path. The start routine must
 * finish before FixedUpdate does anything. The state picks the target position, and the tank's
 * heading swings the offset used from the next step on.
 */
#include "tanks/CameraFollow.h"

#include <cmath>

#include "platform/render/camera.h"
#include "tanks/PlayerTank.h"
#include "tanks/Routes.h"

namespace ironrace {

namespace {
constexpr float kSwingLimit = 7;      // the side offset stays within +-7 (plus one step)
constexpr float kSwingRate = 10;      // units per second
constexpr float kSwingWindow = 30;    // degrees around a quarter turn from the starting heading
constexpr float kRestFieldOfView = 60;
constexpr float kAtTargetDistance = 0.5f;
}  // namespace

void CameraFollow::Start() { StartRoutine(StartRoutineBody()); }

engine::Routine CameraFollow::StartRoutineBody() {
  // The tank takes its place on the route in the battle driver's start step; follow it from there.
  co_await engine::WaitForPhysicsStep{};
  if (!targetTank) co_return;
  player = targetTank->GetComponent<PlayerTank>();
  if (!camera) camera = object().GetComponentInChildren<engine::Camera>();
  cameraRotOffset = CameraRotation.y;
  // In the tutorial the state stays as it is, so an Idle rig waits for GoToTarget or GoToTank.
  if (!IsTutorial) currentState = State::FollowTarget;
  object().SetEulerAngles(CameraRotation);
  if (!cameraTransform) {
    if (auto* main = engine::Camera::Main(engine())) cameraTransform = &main->object();
    else if (camera) cameraTransform = &camera->object();
  }
  realOffset = engine::math::Rotate(targetTank->rotation(), SideOffset);
  object().SetPosition(targetTank->position() + realOffset);
  originalRot = targetTank->eulerAngles().y;
  started_ = true;
}

void CameraFollow::FixedUpdate() {
  if (!started_ || !targetTank || currentState == State::Idle) return;
  const float dt = engine::DeltaTime();
  auto& rig = object();

  if (currentState == State::GoToTarget) {
    Routes* routes = Routes::Instance();
    targetPos = (routes && routes->Target ? routes->Target->position() : targetTank->position()) + SideOffset;
  } else {
    targetPos = targetTank->position() + realOffset;
  }
  // The rig turns before it moves, so the view direction comes from the position of the previous
  // step.
  if (currentState == State::FollowTarget) rig.LookAt(targetTank->position());
  rig.SetPosition(engine::math::MoveTowards(rig.position(), targetPos, Speed * dt));

  if (shakeScreen) {
    const float t = static_cast<float>(engine().time().time) * shakeSpeed;
    // Noise from 0 to 1 is mapped to -1 to 1 and scaled: a range of 3 shifts the camera by up to
    // about 3 units per axis.
    const engine::Vec3 shake{shakeRange * (2 * engine::math::PerlinNoise(t, 0) - 1),
                             shakeRange * (2 * engine::math::PerlinNoise(0, t) - 1), 0};
    if (cameraTransform) cameraTransform->SetLocalPosition(shake + FloatPos);
    shakeTimer += dt;
    if (shakeTimer > shakeTime) shakeScreen = false;
  } else if (player && player->IsMoving() && !player->IsStopped() && player->BattleStarted()) {
    // MovTimer stands still during a shake or a stop, so the bob resumes where it left off.
    FloatPos = {std::sin(1.5f * MovTimer), 0.5f * std::sin(MovTimer), 0};
    if (cameraTransform) cameraTransform->SetLocalPosition(FloatPos);
    MovTimer += dt;
  }

  if (currentState == State::FollowTarget) {
    const float y = targetTank->eulerAngles().y;
    bool swung = false;
    // With a starting yaw of 0, a tank at -90 gives 0 + 90 - 90 = 0 and swings right. Going from
    // -7 to 7 at 10 units per second takes about 1.4 seconds.
    if (std::fabs(engine::math::WrapAngle(originalRot - y - 90)) < kSwingWindow && SideOffset.x < kSwingLimit) {
      SideOffset.x += kSwingRate * dt;
      swung = true;
    } else if (std::fabs(engine::math::WrapAngle(originalRot - y + 90)) < kSwingWindow && SideOffset.x > -kSwingLimit) {
      SideOffset.x -= kSwingRate * dt;
      swung = true;
    }
    // The offset is turned by the starting yaw, not the current one, so the rig does not circle
    // with the tank.
    if (swung) realOffset = engine::math::Rotate(engine::math::Euler(0, originalRot, 0), SideOffset);
  }
  if (player) player->ShootAngel = engine::math::WrapAngle(rig.eulerAngles().y);
}

// A new shake replaces a running one and restarts its timer.
void CameraFollow::StartShake(float speed, float range, float time) {
  shakeScreen = true;
  shakeTimer = 0;
  shakeSpeed = speed;
  shakeRange = range;
  shakeTime = time;
}

void CameraFollow::ApplyScreenShake() {
  ++shakeCount;
  StartShake(4, 3, 0.3f);
}

void CameraFollow::ApplyMildScreenShake() {
  ++mildShakeCount;
  StartShake(1, 0.75f, 0.1f);
}

void CameraFollow::Vibrate(float intensity) {
  // The view oscillates around 60 degrees by at most the intensity.
  fieldOfView = kRestFieldOfView + std::sin(static_cast<float>(engine().time().time) * 100) * intensity;
  if (camera) camera->fieldOfView = fieldOfView;
}

void CameraFollow::GoToTarget() { currentState = State::GoToTarget; }

void CameraFollow::GoToTank() {
  currentState = State::FollowTarget;
  if (targetTank) object().SetPosition(targetTank->position() + SideOffset);
}

void CameraFollow::SnapToTarget() { object().SetPosition(targetPos); }

// Measured against the target of the last physics step.
bool CameraFollow::AtTarget() const { return engine::math::Distance(object().position(), targetPos) < kAtTargetDistance; }

}  // namespace ironrace
