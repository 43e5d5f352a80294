/*
 * Works through the queued page actions, one per tap, and switches pages on and off for them.
 */
#include "hud/InGameTutorial.h"

namespace ironrace {

void InGameTutorial::FlipPage() {
  if (actions.empty()) return;
  auto action = std::move(actions.front());
  // Taken off the queue before it runs, so an action may call FlipPage itself.
  actions.pop_front();
  ++flips;
  if (action) action();
}

void InGameTutorial::ShowPage(std::size_t index) {
  if (index < Pages.size() && Pages[index]) Pages[index]->SetActive(true);
}

void InGameTutorial::HidePage(std::size_t index) {
  if (index < Pages.size() && Pages[index]) Pages[index]->SetActive(false);
}

void InGameTutorial::Update() {
  if (engine().input().GetPointerDown()) FlipPage();
}

}  // namespace ironrace
