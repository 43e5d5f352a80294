// The game's scenes for a normal run: scene 0 brings up the session (the backend client, the embedded
// backend service when no address is set, the notification service, GameManager and BackendManager) and
// signs in; scene 2 is the battle. The menu comes later.
#pragma once

#include <memory>
#include <string>

#include "platform/core/engine.h"

namespace ironrace {

struct GameSceneOptions {
  // The backend service to use ("http://host:port"); empty runs the same service inside the game on a
  // loopback port, over an SQLite file in the user's data directory.
  std::string backendUrl;
};

// Reads the content directory and registers scenes 0 and 2. False, with `error` naming the bad file,
// when the content cannot be read; nothing is registered then.
bool RegisterGameScenes(engine::Engine& engine, std::string& error, GameSceneOptions options = {});

}  // namespace ironrace
