// InGameTutorial: a page-turning panel of the battle tutorial. Its owner queues one action per page turn;
// each tap (the primary pointer going down) while the panel is active runs the next one.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "platform/core/engine.h"

namespace ironrace {

class InGameTutorial : public engine::Component {
 public:
  std::vector<engine::SceneObject*> Pages;
  std::deque<std::function<void()>> actions;  // first in, first out

  void AddAction(std::function<void()> action) { actions.push_back(std::move(action)); }
  // Runs the first queued action, if any.
  void FlipPage();
  // Shows page `index` alone (bounds-checked; a panel without that page shows none).
  void ShowPage(std::size_t index);
  void HidePage(std::size_t index);

  // Taps this panel answered, for the pilot and tests.
  int flips = 0;

  void Update() override;
};

}  // namespace ironrace
