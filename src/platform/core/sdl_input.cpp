/*
 * Drains SDL's event queue into one input snapshot that persists between polls, so held keys and
 * the pointer keep their state until an event changes them. Only the typed text starts empty at
 * each poll. Mouse and touch drive the same pointer, with y flipped to grow upwards from the
 * bottom edge.
 */
#include "platform/core/sdl_input.h"

#include <SDL2/SDL.h>

#include <cctype>

namespace engine {

namespace {
Key KeyName(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE: return "escape";
    case SDLK_SPACE: return "space";
    case SDLK_RETURN: return "return";
    case SDLK_BACKSPACE: return "backspace";
    case SDLK_LEFT: return "left";
    case SDLK_RIGHT: return "right";
    case SDLK_UP: return "up";
    case SDLK_DOWN: return "down";
    case SDLK_TAB: return "tab";
    case SDLK_LCTRL: return "lctrl";
    default: break;
  }
  // The range test comes first because isalnum is undefined for values that do not fit an unsigned
  // char.
  if (k >= 0 && k < 128 && std::isalnum(k)) return Key(1, static_cast<char>(std::tolower(k)));
  return {};
}
}  // namespace

RawInput SdlInput::Poll() {
  state_.typed.clear();
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT: quit_ = true; break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // SDL also reports touches as mouse events; skipping those keeps one touch from being
        // handled twice.
        if (ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID) {
          state_.pointerPressed = ev.type == SDL_MOUSEBUTTONDOWN;
          state_.pointerPosition = {float(ev.button.x), float(screen_height_ - ev.button.y)};
        }
        break;
      case SDL_MOUSEMOTION:
        if (ev.motion.which != SDL_TOUCH_MOUSEID)
          state_.pointerPosition = {float(ev.motion.x), float(screen_height_ - ev.motion.y)};
        break;
      case SDL_FINGERDOWN:
        if (touch_finger_ < 0) {
          touch_finger_ = static_cast<long long>(ev.tfinger.fingerId);
          state_.pointerPressed = true;
        }
        // The first finger's landing also sets the position; a second finger fails the id test
        // below.
        [[fallthrough]];
      case SDL_FINGERMOTION:
        if (static_cast<long long>(ev.tfinger.fingerId) == touch_finger_) {
          int w = 0, h = 0;
          // Finger coordinates are fractions of the window: y 0.25 in a height of 600 gives 600 -
          // 150 = 450.
          if (SDL_Window* win = SDL_GetWindowFromID(ev.tfinger.windowID)) SDL_GetWindowSize(win, &w, &h);
          state_.pointerPosition = {ev.tfinger.x * float(w), float(h) - ev.tfinger.y * float(h)};
        }
        break;
      case SDL_FINGERUP:
        if (static_cast<long long>(ev.tfinger.fingerId) == touch_finger_) {
          touch_finger_ = -1;
          state_.pointerPressed = false;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        Key k = KeyName(ev.key.keysym.sym);
        if (k.empty()) break;
        if (ev.type == SDL_KEYDOWN)
          state_.keys.insert(k);
        else
          state_.keys.erase(k);
        break;
      }
      case SDL_TEXTINPUT: state_.typed += ev.text.text; break;
      default: break;
    }
  }
  return state_;
}

}  // namespace engine
