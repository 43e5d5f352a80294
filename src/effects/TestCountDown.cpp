/*
 * Deactivates and reactivates its object on the frame Space goes down.
 */
#include "effects/TestCountDown.h"

#include "platform/core/engine.h"

namespace ironrace {

void TestCountDown::Update() {
  if (!engine().input().GetKeyDown("space")) return;
  object().SetActive(false);
  object().SetActive(true);
}

}  // namespace ironrace
