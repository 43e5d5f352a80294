#include "scenes/GameScenes.h"

#include <ironrace_backend/server.h>

#include <cstdlib>
#include <random>

#include "backend/AdsManager.h"
#include "backend/BackendManager.h"
#include "backend/Purchaser.h"
#include "backend/LoginManager.h"
#include "backend/UserNameInput.h"
#include "platform/core/content.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/services/content_files.h"
#include "platform/services/desktop_notifications.h"
#include "platform/services/http_backend.h"
#include "platform/services/purchases.h"
#include "platform/services/video_ads.h"
#include "profile/GameContent.h"
#include "profile/GameManager.h"
#include "audio/SoundTable.h"
#include "scenes/BattleContent.h"
#include "scenes/BattleScene.h"

namespace ironrace {

namespace {

// Where the embedded backend keeps the player's progress: beside the stored settings.
std::filesystem::path EmbeddedDatabase() { return engine::Settings::Shared().path().parent_path() / "backend.sqlite"; }

// Keeps the session's services alive beside GameManager on the object that survives every load. The
// embedded service, when there is one, outlives the client that talks to it.
class SessionServices : public engine::Component {
 public:
  SessionServices(engine::Engine& e, const std::string& backendUrl)
      : notifications(engine::Settings::Shared().path().parent_path() / "notifications.json") {
    std::string url = backendUrl;
    std::string storeKey;
    if (const char* key = std::getenv("IRONRACE_STORE_KEY"); key && !backendUrl.empty()) storeKey = key;
    if (backendUrl.empty()) {
      std::random_device rd;
      for (int i = 0; i < 4; ++i) storeKey += std::to_string(rd());
    }
    if (url.empty()) {
      backend::ServerOptions o;
      o.host = "127.0.0.1";
      o.port = 0;
      std::error_code ec;
      std::filesystem::create_directories(EmbeddedDatabase().parent_path(), ec);
      o.database = "sqlite:" + EmbeddedDatabase().string();
      o.content = engine::ContentDirectory();
      o.threads = 2;
      o.logRequests = false;
      o.storeKey = storeKey;
      embedded = std::make_unique<backend::BackendServer>(o);
      std::string error;
      if (embedded->Start(error)) {
        url = embedded->url();
        engine::log::Info("Embedded backend on " + url);
      } else {
        engine::log::Error("Cannot start the embedded backend: " + error);
        url = "http://127.0.0.1:1";  // sign-in then fails and says so, as with any unreachable service
      }
    }
    client = std::make_unique<engine::HttpBackend>(e, url);
    // The desktop store's receipts are checked by the backend with the same key: a fresh one per run for
    // the embedded service, the shared setting for a separate one.
    store = engine::MakeDesktopStore(e, {{"ironrace.gems.80", "$0.99"}, {"ironrace.gems.500", "$4.99"},
                                         {"ironrace.gems.1200", "$9.99"}, {"ironrace.gems.2500", "$19.99"},
                                         {"ironrace.gems.6500", "$49.99"}},
                                     storeKey);
    videos = engine::MakeDesktopVideoAds(e);
    Purchaser::Store = store.get();
    AdsManager::Video = videos.get();
  }
  ~SessionServices() override {
    if (Purchaser::Store == store.get()) Purchaser::Store = nullptr, Purchaser::m_StoreController = nullptr;
    if (AdsManager::Video == videos.get()) AdsManager::Video = nullptr;
  }
  std::unique_ptr<backend::BackendServer> embedded;
  std::unique_ptr<engine::HttpBackend> client;
  std::unique_ptr<engine::PurchaseService> store;
  std::unique_ptr<engine::VideoAdService> videos;
  engine::DesktopNotifications notifications;
};

}  // namespace

bool RegisterGameScenes(engine::Engine& engine, std::string& error, GameSceneOptions options) {
  const auto dir = engine::ContentDirectory();
  // The same files the backend seeds from: a bad one stops the game here, naming the file.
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
  auto battle = LoadBattleContent(dir, error);
  if (!battle) return false;
  // The menu's table waits for the menu scene; read now, so a bad one stops the game before any scene.
  if (!LoadGameSounds(engine, dir, error)) return false;

  auto profile = std::make_shared<GameContent>(std::move(*game.content));
  const std::string summary = std::to_string(backendContent.content->titleData.size()) + " title data entries, " +
                              std::to_string(backendContent.content->catalog.size()) + " catalog items, " +
                              std::to_string(profile->ArenaRanks.size()) + " arenas";
  engine.RegisterScene(0, "Splash", [profile, options, summary](engine::Engine& e) {
    if (!GameManager::Instance) {  // the session survives; entering scene 0 again keeps it
      engine::SceneObject* host = e.CreateObject("SessionServices");
      e.DontDestroyOnLoad(host);
      auto* services = host->AddComponent<SessionServices>(e, options.backendUrl);
      services->notifications.Attach(e);
      GameManager* gm = GameManager::Create(e, services->client.get(), &services->notifications);
      gm->GameData = profile->GameData;
      BackendManager::Create(e, services->client.get());
      engine::log::Info("Content loaded: " + summary);
    }
    engine::SceneObject* nameEntry = e.CreateObject("UserNameInput");
    auto* nameInput = nameEntry->AddComponent<UserNameInput>();
    nameEntry->SetActive(false);  // hidden until an account without a name needs it
    auto* login = e.CreateObject("LoginManager")->AddComponent<LoginManager>();
    login->NameInput = nameInput;
    login->splashLoading = [](const std::string& text) { engine::log::Info("Splash: " + text); };
  });
  RegisterBattleScene(engine, std::make_shared<BattleContent>(std::move(*battle)));
  return true;
}

}  // namespace ironrace
