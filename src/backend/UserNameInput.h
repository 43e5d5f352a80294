// The name entry the sign-in flow shows when the account has no display name yet: the player types a
// name, the backend stores it, and the flow goes on. Its widgets are the splash scene's; this holds the
// entry's state (error line, busy indicator, whether the confirm button takes a press) so that the
// widgets only mirror it.
#pragma once

#include <functional>
#include <string>

#include "platform/core/object.h"

namespace ironrace {

class UserNameInput : public engine::Component {
 public:
  // Remembers the action and shows the entry.
  void Activate(std::function<void()> OnSucess);
  // The confirm button's handler, with the typed text.
  void SetUserName(const std::string& UserName);

  bool Visible() const { return visible_; }
  bool ErrorShown() const { return errorShown_; }
  const std::string& ErrorText() const { return errorText_; }
  bool Loading() const { return loading_; }
  bool SubmitInteractable() const { return submitInteractable_; }

 private:
  std::function<void()> Success;
  bool visible_ = false;
  bool errorShown_ = false;
  std::string errorText_;
  bool loading_ = false;
  bool submitInteractable_ = true;
};

}  // namespace ironrace
