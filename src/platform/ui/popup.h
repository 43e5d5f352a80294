// The simple popup: a message chosen by a short code from the scene's table, or given as text, with
// OK and close actions. It plays its sounds ("OpenPopup", "OkPopup", "ClosePopup") through the scene's
// sound manager: the battle's when InGame, else the menu's.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

class Text;

// One row of a popup's table of messages.
struct Message {
  std::string Code;
  std::string MessageText;
};

class Popup : public Component {
 public:
  Text* Message = nullptr;                // the popup's text widget
  std::vector<engine::Message> Messages;  // tuning data of the scene
  bool InGame = false;
  std::function<void()> OKPressed, ClosePressed;

  // Shows the text of the first row whose code is `Code`. A code without a row is the scene's data at
  // fault: the popup logs an error naming it and stays as it was.
  void ShowWithCode(std::string_view Code, std::function<void()> OnOKPressed);
  void ShowWithMessage(std::string message, std::function<void()> OnOKPressed);
  void ShowWithMessage(std::string message, std::function<void()> OnOKPressed, std::function<void()> OnClosePressed);
  // Runs OKPressed (or ClosePressed), hides the popup and plays its sound.
  void OK();
  void Close();

 private:
  void Show(std::string text, std::function<void()> ok, std::function<void()> close);
  void PlaySound(std::string_view code);
};

}  // namespace engine
