/*
 * Carries one tank's state between two peers: the owner's copy writes five values to the stream,
 * and the other copy stores them and steers the ghost from them. Awake fetches the level's two
 * tanks, and both directions stay idle until the battle is Started. Received states arrive at
 * their own pace, so the physics step moves the ghost between them by prediction from the last
 * one.
 */
#include "battle/NetworkData.h"

#include "battle/LevelManager.h"
#include "battle/core/HudSink.h"
#include "tanks/GhostTankScript.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

void NetworkData::Awake() {
  view = object().GetComponent<engine::NetworkView>();
  level = LevelManager::Instance();
  if (!level) return;
  PlayerTank = level->PlayerTank;
  PlayerTransform = PlayerTank ? &PlayerTank->object() : nullptr;
  ghostTank = level->GhostTank;
  GhostTransform = ghostTank ? &ghostTank->object() : nullptr;
}

bool NetworkData::Started() const { return level && level->currentState == GameState::Started; }

void NetworkData::OnSerializeView(engine::RoomStream& stream) {
  if (!Started()) return;
  if (stream.isWriting()) {
    if (!PlayerTank) return;
    // The order and number of these five values are the wire format; the reader takes them in the
    // same order and accepts exactly five.
    stream.SendNext(PlayerTransform->position());
    stream.SendNext(PlayerTransform->rotation());
    stream.SendNext(PlayerTank->CurrentSpeed);
    stream.SendNext(PlayerTank->MaxHealth > 0 ? PlayerTank->Health / PlayerTank->MaxHealth : 0.0f);
    stream.SendNext(PlayerTank->Location);
    return;
  }
  // All five or nothing: a state of another shape leaves the last good one in place.
  engine::Vec3 pos;
  engine::Quat rot;
  float speed = 0, health = 0, progress = 0;
  if (stream.Count() != 5 || !stream.Receive(pos) || !stream.Receive(rot) || !stream.Receive(speed) ||
      !stream.Receive(health) || !stream.Receive(progress))
    return;
  currentPosition = pos;
  currentRotation = rot;
  currentSpeed = speed;
  currentHealth = health;
  location = progress;
  updateTime = static_cast<float>(engine().time().time);
  ++statesRead;
}

void NetworkData::FixedUpdate() {
  if (!Started() || (view && view->IsMine())) return;
  DriveGhost(engine().time().fixedDeltaTime);
}

void NetworkData::DriveGhost(float dt) {
  // Nothing received yet: the ghost waits on the start point rather than jump to the origin.
  if (!GhostTransform || statesRead == 0) return;
  engine::SceneObject& ghost = *GhostTransform;
  const float since = static_cast<float>(engine().time().time) - updateTime;
  // Extrapolates along the ghost's present heading: at speed 10, 0.1 s after the last state, the
  // target lies 1 unit past the received position.
  const engine::Vec3 predicted = currentPosition + ghost.forward() * currentSpeed * since;
  if (engine::math::Distance(ghost.position(), currentPosition) < kSnapDistance) {
    ghost.SetPosition(engine::math::Lerp(ghost.position(), predicted, kGlideRate * dt));
    ghost.SetRotation(engine::math::Slerp(ghost.rotation(), currentRotation, 0.5f));
  } else {
    ghost.SetPosition(currentPosition);
    ghost.SetRotation(currentRotation);
  }
  if (ghostTank) ghostTank->SetHealth(currentHealth);
  // Runs after either branch has set the rotation, so this step follows the new heading.
  ghost.SetPosition(ghost.position() + ghost.forward() * currentSpeed * dt);
  if (auto* hud = HudSink::Instance()) hud->SetOtherData(location, currentHealth);
}

}  // namespace ironrace
