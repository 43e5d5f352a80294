/*
 * Hands the delay to the engine once, so nothing here has to tick.
 */
#include "effects/DestroyAfterSomeTime.h"

#include "platform/core/engine.h"

namespace ironrace {

void DestroyAfterSomeTime::Start() { engine().Destroy(&object(), timeToDestroy); }

}  // namespace ironrace
