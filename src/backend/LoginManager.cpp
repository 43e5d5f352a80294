#include "backend/LoginManager.h"

#include "backend/BackendManager.h"
#include "backend/UserNameInput.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "profile/GameManager.h"

namespace ironrace {

void LoginManager::Start() {
  LogIn();
  engine().time().targetFrameRate = 40;
}

void LoginManager::OnDestroy() {
  if (subscription_ && BackendManager::instance) BackendManager::instance->UnsubscribeLoggedIn(subscription_);
  subscription_ = 0;
}

void LoginManager::LogIn() {
  backendManager = BackendManager::instance;
  InitLogin();
  loginValue = engine::Settings::Shared().GetInt("login", 0);
  if (!backendManager) {
    engine::log::Error("Login Error: no backend client");
    return;
  }
  subscription_ = backendManager->SubscribeLoggedIn([this](bool found) { LoggedInAndReady(found); });
  // Desktop builds have no phone game-services account: the device id signs in.
  backendManager->DeviceLogin();
}

void LoginManager::InitLogin() {
  // The phone platform's game-services sign-in is configured here; the desktop has none to configure.
}

void LoginManager::AccountLogin() {
  // No game-services account on the desktop: the fallback of a failed one.
  engine::log::Info("social false");
  if (backendManager) backendManager->DeviceLogin();
}

void LoginManager::LoggedInAndReady(bool foundDisplayName) {
  if (subscription_ && backendManager) backendManager->UnsubscribeLoggedIn(subscription_);
  subscription_ = 0;
  if (foundDisplayName) {
    StartRoutine(LoadYourAsyncScene());
    return;
  }
  if (splashLoading) splashLoading("Waiting User Input");
  if (NameInput) NameInput->Activate([this, alive = Alive()] {
    if (!alive.expired()) StartRoutine(LoadYourAsyncScene());
  });
}

engine::Routine LoginManager::LoadYourAsyncScene() {
  int scene = 1;
  if (GameManager* gm = GameManager::Instance; gm && gm->IsInGameTutorial()) {
    gm->RouteIndex = 0;
    gm->SetEquippedItems();
    gm->GameMode = GameModes::Training;
    scene = 2;
  }
  auto load = engine().LoadSceneAsync(scene);
  while (load && !load->isDone()) co_await engine::NextFrame{};
}

// The language tables are not part of the game yet; the splash's language buttons have nothing to set.
void LoginManager::SetLanguage(const std::string&) {}

}  // namespace ironrace
