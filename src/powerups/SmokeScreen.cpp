/*
 * Schedules the removal of its own object as it starts.
 */
#include "powerups/SmokeScreen.h"

#include "platform/core/engine.h"

namespace ironrace {

void SmokeScreen::Start() { engine().Destroy(&object(), timeForSmokeScreen); }

}  // namespace ironrace
