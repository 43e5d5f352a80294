#include "platform/ui/popup.h"

#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/ui/text.h"

namespace engine {

void Popup::ShowWithCode(std::string_view Code, std::function<void()> OnOKPressed) {
  for (const engine::Message& m : Messages)
    if (m.Code == Code) {
      Show(m.MessageText, std::move(OnOKPressed), {});
      return;
    }
  log::Error("Popup '" + object().name + "' has no message for the code \"" + std::string(Code) + "\"");
}

void Popup::ShowWithMessage(std::string message, std::function<void()> OnOKPressed) {
  Show(std::move(message), std::move(OnOKPressed), {});
}

void Popup::ShowWithMessage(std::string message, std::function<void()> OnOKPressed,
                            std::function<void()> OnClosePressed) {
  Show(std::move(message), std::move(OnOKPressed), std::move(OnClosePressed));
}

void Popup::Show(std::string text, std::function<void()> ok, std::function<void()> close) {
  if (Message) Message->text = std::move(text);
  OKPressed = std::move(ok);
  ClosePressed = std::move(close);
  object().SetActive(true);
  PlaySound("OpenPopup");
}

void Popup::OK() {
  if (OKPressed) {
    auto ok = OKPressed;  // a copy: the callback may replace OKPressed while it runs
    ok();
  }
  object().SetActive(false);
  PlaySound("OkPopup");
}

void Popup::Close() {
  if (ClosePressed) {
    auto close = ClosePressed;
    close();
  }
  object().SetActive(false);
  PlaySound("ClosePopup");
}

void Popup::PlaySound(std::string_view code) {
  if (auto* player = AudioSystem::Of(engine()).codePlayer(InGame ? SoundScope::Battle : SoundScope::Menu))
    player->PlayClip(code);
}

}  // namespace engine
