#include "hud/ProgressBarScript.h"

#include <algorithm>

namespace ironrace {

void ProgressTank::Awake() {
  RegisterCall("returnToNormal", [this] { returnToNormal(); });
}

void ProgressTank::ShowFire() { ++fireBursts; }

void ProgressTank::ShowZap() {
  zapped = true;
  if (ZapEffect) ZapEffect->SetActive(true);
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
  Schedule("returnToNormal", 4.0f);
}

void ProgressTank::returnToNormal() { damaged = false; }

ProgressTank* ProgressBarScript::Widget(int index) const {
  if (index < 0 || index > 1) return nullptr;
  return ProgressTank[static_cast<std::size_t>(index)];
}

void ProgressBarScript::SetTankPos(float Progress, int index) {
  if (index < 0 || index > 1) return;
  const auto i = static_cast<std::size_t>(index);
  progress_[i] = Progress;
  if (Tanks[i]) Tanks[i]->SetLocalPosition({width * Progress - width / 2, 0, 0});
}

float ProgressBarScript::Position(int index) const {
  return index < 0 || index > 1 ? 0.0f : progress_[static_cast<std::size_t>(index)];
}

void ProgressBarScript::SetHealth(float Value, int index) {
  if (index < 0 || index > 1) return;
  Fill[static_cast<std::size_t>(index)] = std::clamp(Value, 0.0f, 1.0f);
}

void ProgressBarScript::ShowPlayerFire() { if (auto* w = Widget(0)) w->ShowFire(); }
void ProgressBarScript::ShowEnemyFire() { if (auto* w = Widget(1)) w->ShowFire(); }
void ProgressBarScript::ShowPlayerZapped() { if (auto* w = Widget(0)) w->ShowZap(); }
void ProgressBarScript::ShowEnemyZapped() { if (auto* w = Widget(1)) w->ShowZap(); }
void ProgressBarScript::ShowPlayerSlowDown(float time) { if (auto* w = Widget(0)) w->ShowSlowDown(time); }
void ProgressBarScript::ShowEnemySlowDown(float time) { if (auto* w = Widget(1)) w->ShowSlowDown(time); }
void ProgressBarScript::ShowPlayerBlock() { if (auto* w = Widget(0)) w->ShowBlock(); }
void ProgressBarScript::HidePlayerBlock() { if (auto* w = Widget(0)) w->HideBlock(); }
void ProgressBarScript::ShowEnemyBlock() { if (auto* w = Widget(1)) w->ShowBlock(); }
void ProgressBarScript::HideEnemyBlock() { if (auto* w = Widget(1)) w->HideBlock(); }
void ProgressBarScript::ShowPlayerDamaged() { if (auto* w = Widget(0)) w->Damaged(); }
void ProgressBarScript::ShowEnemyDamaged() { if (auto* w = Widget(1)) w->Damaged(); }

}  // namespace ironrace
