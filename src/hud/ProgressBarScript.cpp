/*
 * Routes race-bar updates by tank index to the icon, the health fill and the status widget of that
 * tank. Progress and health are stored even when there is no picture to show them. An index other
 * than 0 or 1 is ignored, and calls for a missing status widget do nothing.
 */
#include "hud/ProgressBarScript.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/graphic.h"

namespace ironrace {

ProgressTank* ProgressBarScript::Widget(int index) const {
  if (index < 0 || index > 1) return nullptr;
  return ProgressTank[static_cast<std::size_t>(index)];
}

void ProgressBarScript::SetTankPos(float Progress, int index) {
  if (index < 0 || index > 1) return;
  const auto i = static_cast<std::size_t>(index);
  progress_[i] = Progress;
  // The bar is centred on its own origin: with width 800, progress 0 is at -400, 0.25 at -200 and
  // 1 at 400. Progress is not clamped here.
  if (Tanks[i]) Tanks[i]->SetLocalPosition({width * Progress - width / 2, 0, 0});
}

float ProgressBarScript::Position(int index) const {
  return index < 0 || index > 1 ? 0.0f : progress_[static_cast<std::size_t>(index)];
}

void ProgressBarScript::SetHealth(float Value, int index) {
  if (index < 0 || index > 1) return;
  const auto i = static_cast<std::size_t>(index);
  // std::clamp would hand a NaN through, since its comparisons are false, so NaN is turned into an
  // empty bar first.
  Fill[i] = std::isnan(Value) ? 0.0f : std::clamp(Value, 0.0f, 1.0f);
  if (FillImages[i]) FillImages[i]->fillAmount = Fill[i];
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
