// The simple popup: a message chosen by a short code from the scene's table, or given as text, with
// OK and close actions. It plays its sounds ("OpenPopup", "OkPopup", "ClosePopup") through the scene's
// sound manager: the battle's when InGame, else the menu's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/graphic.h"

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

namespace engine {

class Font;
class Graphic;
class Image;

// What the character popup needs of the game's language tables (the game's language manager
// implements it).
class LanguageTables {
 public:
  virtual ~LanguageTables() = default;
  // The current language's name ("English", "Arabic").
  virtual std::string CurrentLanguage() const = 0;
  // The text of `key` in the current language, ready to show; the raw text before any right-to-left
  // shaping.
  virtual std::string Localized(std::string_view key) const = 0;
  virtual std::string Raw(std::string_view key) const = 0;
  // The current language's font; null for the default one.
  virtual std::shared_ptr<const Font> LanguageFont() const = 0;
  // Lays a raw right-to-left text out line by line into `into` (shaped and reordered per line).
  virtual void FixLines(std::string_view raw, Text& into) const = 0;
};

// The character popup: a header and a body by code from the language tables, a character's picture, and
// either an OK or a No button. Neither button hides it; the callbacks do.
class GenericPopUp : public Component {
 public:
  Text* Header = nullptr;
  SceneObject* Body = nullptr;  // holds bodyText, and the right-to-left body when there is one
  Text* bodyText = nullptr;
  Image* Character = nullptr;
  std::vector<SpriteHandle> Characters;
  SceneObject* NoButton = nullptr;
  SceneObject* OkButton = nullptr;
  std::function<void()> OnOkPressed, OnNoPressed;
  std::string code;
  const LanguageTables* Tables = nullptr;  // without them the keys themselves show

  void Show(const std::string& code, std::function<void()> accept);
  void Show(const std::string& code, const SpriteHandle& character, std::function<void()> accept);
  void Show(const std::string& code, int CharIndex, std::function<void()> accept);
  void Show(const std::string& code, const SpriteHandle& character, std::function<void()> accept,
            std::function<void()> decline);
  void Show(const std::string& code, int CharIndex, std::function<void()> accept, std::function<void()> decline);
  void OKClicked();
  void NoClicked();

  // The right-to-left body widget while one is shown; null otherwise.
  Text* arabicBody() const { return arabic_.get(); }
  void OnEnable() override;

 private:
  bool Arabic() const;
  void LayOutArabic();
  void RemoveArabicBody();
  void Buttons(bool ok);
  SpriteHandle CharacterAt(int index) const;
  Ref<Text> arabic_;
  uint64_t shows_ = 0;  // counts Show calls, so NoClicked sees whether its callback showed another
};

}  // namespace engine
