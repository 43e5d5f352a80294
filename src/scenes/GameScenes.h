// The game's scenes for a normal run: scene 0 brings up the session (content, the stand-in backend, the
// notification service, GameManager) and scene 2 is the battle. The menu and sign-in come later.
#pragma once

#include <memory>
#include <string>

#include "platform/core/engine.h"

namespace ironrace {

// Reads the content directory and registers scenes 0 and 2. False, with `error` naming the bad file,
// when the content cannot be read; nothing is registered then.
bool RegisterGameScenes(engine::Engine& engine, std::string& error);

}  // namespace ironrace
