// The sign-in flow of the splash scene: signs in (the device id on desktop), waits for the player data,
// asks for a display name when the account has none, then loads the battle tutorial or the main menu.
#pragma once

#include <functional>
#include <string>

#include "platform/core/object.h"

namespace ironrace {

class BackendManager;
class UserNameInput;

class LoginManager : public engine::Component {
 public:
  BackendManager* backendManager = nullptr;
  int loginValue = 0;
  UserNameInput* NameInput = nullptr;
  // The splash screen's loading text; the flow writes "Waiting User Input" there.
  std::function<void(const std::string&)> splashLoading;

  void LogIn();
  void InitLogin();
  void AccountLogin();
  void LoggedInAndReady(bool foundDisplayName);
  engine::Routine LoadYourAsyncScene();
  void SetLanguage(const std::string& language);

  void Start() override;
  void OnDestroy() override;

 private:
  int subscription_ = 0;
};

}  // namespace ironrace
