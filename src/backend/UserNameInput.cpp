/*
 * Takes a display name from the player, has the backend store it, and runs the action given to
 * Activate once it is accepted; a refusal shows the backend's message and unlocks the button.
 */
#include "backend/UserNameInput.h"

#include <algorithm>

#include "backend/BackendManager.h"

namespace ironrace {

void UserNameInput::Activate(std::function<void()> OnSucess) {
  Success = std::move(OnSucess);
  visible_ = true;
  object().SetActive(true);
}

void UserNameInput::SetUserName(const std::string& UserName) {
  // The button is locked while a request is out, so a double press sends one request.
  if (!submitInteractable_) return;
  errorShown_ = false;
  // all_of is true for an empty range, so "" is refused just like "   ".
  if (std::all_of(UserName.begin(), UserName.end(), [](char c) { return c == ' '; })) {
    errorText_ = "user name can't be empty";
    errorShown_ = true;
    return;
  }
  BackendManager* bm = BackendManager::instance;
  if (!bm) return;
  submitInteractable_ = false;
  loading_ = true;
  bm->SetDisplayName(UserName, [this, alive = Alive()](bool ok, const std::string& message) {
    // The answer can arrive after this component is destroyed.
    if (alive.expired()) return;
    loading_ = false;
    if (ok) {
      visible_ = false;
      object().SetActive(false);
      if (Success) Success();
    } else {
      errorText_ = message;
      errorShown_ = true;
      submitInteractable_ = true;
    }
  });
}

}  // namespace ironrace
