/*
 * Fills popups, shows them and runs the callbacks of their buttons. Popup's public calls all end
 * in one private Show, which stores text and callbacks before activating the object. GenericPopUp
 * builds its texts from a code and layers picture and button choices over its basic Show. Its
 * Arabic body is a separate widget, laid out once the object is active and removed when a button
 * is clicked.
 */
#include "platform/ui/popup.h"

#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace engine {

void Popup::ShowWithCode(std::string_view Code, std::function<void()> OnOKPressed) {
  // The type needs its namespace because the member Message hides it. The first matching row wins,
  // so later duplicates of a code are ignored.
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

// Both callbacks are replaced on each call. The forms without a close action pass an empty one, so
// a callback from an earlier message cannot run.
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
    // Copied for the same reason as in OK: the callback may show another message and replace
    // ClosePressed.
    auto close = ClosePressed;
    close();
  }
  object().SetActive(false);
  PlaySound("ClosePopup");
}

// Stays silent when the chosen scope has no player.
void Popup::PlaySound(std::string_view code) {
  if (auto* player = AudioSystem::Of(engine()).codePlayer(InGame ? SoundScope::Battle : SoundScope::Menu))
    player->PlayClip(code);
}

}  // namespace engine

namespace engine {

namespace {
constexpr int kArabicBodySize = 40;
}

// False without tables, so code behind this check may use Tables without testing it.
bool GenericPopUp::Arabic() const { return Tables && Tables->CurrentLanguage() == "Arabic"; }

void GenericPopUp::Show(const std::string& popupCode, std::function<void()> accept) {
  const std::string header = popupCode + "H", body = popupCode + "B";
  if (Header) {
    Header->text = Tables ? Tables->Localized(header) : header;
    if (Tables) Header->font = Tables->LanguageFont();
  }
  if (!Arabic()) {
    if (bodyText) bodyText->text = Tables ? Tables->Localized(body) : body;
  } else if (Body && !arabic_) {
    // A fresh widget each time: the line fixer lays its lines out for this text and this size only.
    SceneObject* o = engine().CreateObject("ArabicBody", Body);
    RectTransform& rt = RectTransform::Of(*o);
    // Anchors at opposite corners with no size difference make the widget fill Body: a 400 by 300
    // Body gives a 400 by 300 text area.
    rt.SetAnchors({0, 0}, {1, 1});
    rt.SetSizeDelta({0, 0});
    auto* t = o->AddComponent<Text>();
    t->font = Tables->LanguageFont();
    t->fontSize = kArabicBodySize;
    t->color = Color::White();
    t->alignment = TextAnchor::UpperCenter;
    t->bestFit = true;
    arabic_ = t;
  }
  // Set before activation, because OnEnable lays out the Arabic body from this code.
  code = popupCode;
  ++shows_;
  OnOkPressed = std::move(accept);
  object().SetActive(true);
  // Already active: OnEnable did not run, so lay the body out now.
  if (Arabic() && object().activeInHierarchy()) LayOutArabic();
}

void GenericPopUp::Show(const std::string& popupCode, const SpriteHandle& character, std::function<void()> accept) {
  Show(popupCode, std::move(accept));
  if (Character) Character->sprite = character;
  Buttons(true);
}

void GenericPopUp::Show(const std::string& popupCode, int CharIndex, std::function<void()> accept) {
  Show(popupCode, CharacterAt(CharIndex), std::move(accept));
}

void GenericPopUp::Show(const std::string& popupCode, const SpriteHandle& character, std::function<void()> accept,
                        std::function<void()> decline) {
  // This call turns the OK button on, so the switch to the No button has to come after it.
  Show(popupCode, character, std::move(accept));
  Buttons(false);
  OnNoPressed = std::move(decline);
}

void GenericPopUp::Show(const std::string& popupCode, int CharIndex, std::function<void()> accept,
                        std::function<void()> decline) {
  Show(popupCode, CharacterAt(CharIndex), std::move(accept), std::move(decline));
}

// With three pictures, indices 0 to 2 are valid; others give an empty handle, and the popup still
// opens.
SpriteHandle GenericPopUp::CharacterAt(int index) const {
  // An index the scene's list does not have shows no picture rather than reading past the list.
  if (index < 0 || index >= static_cast<int>(Characters.size())) {
    log::Error("GenericPopUp '" + object().name + "' has no character " + std::to_string(index));
    return {};
  }
  return Characters[static_cast<std::size_t>(index)];
}

void GenericPopUp::Buttons(bool ok) {
  if (OkButton) OkButton->SetActive(ok);
  if (NoButton) NoButton->SetActive(!ok);
}

void GenericPopUp::OnEnable() {
  if (Arabic()) LayOutArabic();
}

// Passes the raw text because FixLines does the shaping itself. The code is empty when the object
// is enabled before any Show, and then there is nothing to lay out.
void GenericPopUp::LayOutArabic() {
  if (Text* t = arabic_.get(); t && Tables && !code.empty()) Tables->FixLines(Tables->Raw(code + "B"), *t);
}

void GenericPopUp::RemoveArabicBody() {
  if (Text* t = arabic_.get()) engine().Destroy(&t->object());
  // Cleared at once so that the next Show sees no body and creates a new one.
  arabic_ = nullptr;
}

void GenericPopUp::OKClicked() {
  // Removed before the callback runs, so a popup shown from inside it builds its own body and
  // keeps it.
  RemoveArabicBody();
  if (OnOkPressed) {
    auto ok = OnOkPressed;
    ok();
  }
}

void GenericPopUp::NoClicked() {
  // Remembered to detect a Show made by the callback: if the count goes from 4 to 5, the body now
  // belongs to the new popup and must stay.
  const uint64_t shows = shows_;
  if (OnNoPressed) {
    auto no = OnNoPressed;
    no();
  }
  // A callback that showed the next popup keeps the body laid out for it.
  if (shows_ == shows) RemoveArabicBody();
}

}  // namespace engine
