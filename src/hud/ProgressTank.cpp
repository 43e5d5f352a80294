/*
 * Shows status markers on one tank's icon and takes them off again. Fire, zap and slow-down are
 * timed by routines, the damaged picture by the scheduled call returnToNormal, and the block
 * marker stays until HideBlock. TankSprite holds the picture that returnToNormal puts back, so it
 * has to be read before DamagedSprite replaces it.
 */
#include "hud/ProgressTank.h"

namespace ironrace {

ProgressTank::ProgressTank() {
  RegisterCall("returnToNormal", [this] { returnToNormal(); });
}

void ProgressTank::Start() {
  if (TankSprite.empty() && TankImage) TankSprite = TankImage->sprite;
}

void ProgressTank::ShowFire() {
  // Counts the request even when there is no effect object to show.
  ++fireBursts;
  if (FireEffect) StartRoutine(FireBurst());
}

engine::Routine ProgressTank::FireBurst() {
  FireEffect->SetActive(true);
  co_await engine::WaitSeconds(kFireSeconds);
  FireEffect->SetActive(false);
}

void ProgressTank::ShowZap() {
  zapped = true;
  if (!ZapEffect) return;
  ZapEffect->SetActive(true);
  // A second zap restarts the two seconds: zaps at 0 s and 1.5 s keep the marker until 3.5 s, not
  // 2 s.
  StopRoutine(zapRoutine_);
  zapRoutine_ = StartRoutine(ZapFades());
}

engine::Routine ProgressTank::ZapFades() {
  co_await engine::WaitSeconds(kZapSeconds);
  zapped = false;
  ZapEffect->SetActive(false);
}

void ProgressTank::ShowSlowDown(float time) {
  slowed = true;
  if (SlowDown) SlowDown->SetActive(true);
  StartRoutine(HideSlowDownAfter(time));
}

engine::Routine ProgressTank::HideSlowDownAfter(float time) {
  co_await engine::WaitSeconds(time);
  // The first of two overlapping slow-downs hides the marker already.
  slowed = false;
  if (SlowDown) SlowDown->SetActive(false);
}

void ProgressTank::ShowBlock() {
  blocked = true;
  if (Block) Block->SetActive(true);
}

void ProgressTank::HideBlock() {
  blocked = false;
  if (Block) Block->SetActive(false);
}

void ProgressTank::Damaged() {
  damaged = true;
  if (TankImage) {
    // An icon given after the widget started is its normal one too.
    if (TankSprite.empty() && TankImage->sprite != DamagedSprite) TankSprite = TankImage->sprite;
    TankImage->sprite = DamagedSprite;
  }
  Schedule("returnToNormal", 4.0f);
}

void ProgressTank::returnToNormal() {
  damaged = false;
  if (TankImage) TankImage->sprite = TankSprite;
}

}  // namespace ironrace
