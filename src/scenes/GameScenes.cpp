/*
 * Loads the backend, game and battle content and the sounds first, and only then registers scene 0
 * and the battle, so a bad file stops the run before any scene is registered. Scene 0 creates one
 * object that survives scene loads, puts the services on it and hands their addresses to
 * GameManager.
 */
#include "scenes/GameScenes.h"

#include "platform/core/content.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/services/content_files.h"
#include "platform/services/desktop_notifications.h"
#include "platform/services/local_backend.h"
#include "profile/GameContent.h"
#include "profile/GameManager.h"
#include "audio/SoundTable.h"
#include "scenes/BattleContent.h"
#include "scenes/BattleScene.h"

namespace ironrace {

namespace {

// Keeps the session's services alive beside GameManager on the object that survives every load.
class SessionServices : public engine::Component {
 public:
  // The notifications file sits in the same directory as the settings file.
  SessionServices(engine::Engine& e, engine::BackendContent content)
      : backend(e, std::move(content)), notifications(engine::Settings::DefaultPath().parent_path() / "notifications.json") {}
  engine::LocalBackend backend;
  engine::DesktopNotifications notifications;
};

}  // namespace

bool RegisterGameScenes(engine::Engine& engine, std::string& error) {
  const auto dir = engine::ContentDirectory();
  auto backendContent = engine::LoadBackendContent(dir);
  if (!backendContent) {
    error = backendContent.error;
    return false;
  }
  auto game = LoadGameContent(dir);
  if (!game) {
    error = game.error;
    return false;
  }
  // This loader and the sound loader write into the caller's error themselves, so returning false
  // is enough here.
  auto battle = LoadBattleContent(dir, error);
  if (!battle) return false;
  if (!LoadGameSounds(engine, dir, error)) return false;

  // The scene callback runs after this function has returned, so it captures shared pointers and
  // not references to these locals.
  auto shared = std::make_shared<engine::BackendContent>(std::move(*backendContent.content));
  auto profile = std::make_shared<GameContent>(std::move(*game.content));
  engine.RegisterScene(0, "Splash", [shared, profile](engine::Engine& e) {
    if (GameManager::Instance) return;  // the session survives; entering scene 0 again keeps it
    engine::SceneObject* host = e.CreateObject("SessionServices");
    // GameManager keeps working across scenes with raw pointers to these services, so their host
    // must not be destroyed by a scene load.
    e.DontDestroyOnLoad(host);
    auto* services = host->AddComponent<SessionServices>(e, *shared);
    services->notifications.Attach(e);
    GameManager* gm = GameManager::Create(e, &services->backend, &services->notifications);
    gm->GameData = profile->GameData;
    engine::log::Info("Content loaded: " + std::to_string(shared->titleData.size()) + " title data entries, " +
                      std::to_string(shared->catalog.size()) + " catalog items, " +
                      std::to_string(profile->ArenaRanks.size()) + " arenas");
  });
  RegisterBattleScene(engine, std::make_shared<BattleContent>(std::move(*battle)));
  return true;
}

}  // namespace ironrace
