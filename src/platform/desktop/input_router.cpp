/*
 * Sorts SDL events by type and passes them on: pointer, finger and key events go to the shared
 * input core, focus changes to the scene, and minimising or restoring to the pause layer. Handle
 * is the entry point, and its return value names what the caller must do itself, such as quitting
 * or taking a screenshot. Losing focus or being minimised first releases everything held.
 */
#include "platform/desktop/input_router.hpp"

#include <cctype>
#include <string>

namespace bm::desktop {
namespace {

std::string KeyName(SDL_Keycode key) {
  // Both Enter keys share one name, so the game cannot tell them apart.
  switch (key) {
    case SDLK_SPACE: return "space";
    case SDLK_ESCAPE: return "escape";
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return "return";
    case SDLK_LEFT: return "left";
    case SDLK_RIGHT: return "right";
    case SDLK_UP: return "up";
    case SDLK_DOWN: return "down";
    default: break;
  }
  std::string name = SDL_GetKeyName(key);
  // Other keys take SDL's name in lower case with underscores: "Left Shift" becomes "left_shift".
  // The cast keeps bytes above 127 from reaching tolower as negative numbers, which is undefined.
  for (char& c : name) c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

WindowAction InputRouter::Handle(const SDL_Event& e) {
  WindowAction action = WindowAction::None;
  switch (e.type) {
    case SDL_QUIT: action = WindowAction::Quit; break;
    case SDL_MOUSEBUTTONDOWN:
      // Touches arrive as finger events too; their mouse copies would count twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      // When the core returns true, capturing the mouse keeps motion and the release coming even
      // if the pointer leaves the window during a drag.
      if (input_.MouseDown({static_cast<float>(e.button.x), static_cast<float>(e.button.y)}))
        SDL_CaptureMouse(SDL_TRUE);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      input_.MouseMove({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (input_.MouseUp({static_cast<float>(e.button.x), static_cast<float>(e.button.y)})) SDL_CaptureMouse(SDL_FALSE);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: HandleFinger(e.tfinger, e.type); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: HandleKey(e.key, e.type == SDL_KEYDOWN, action); break;
    case SDL_WINDOWEVENT: HandleWindow(e.window); break;
    default: break;
  }
  return action;
}

void InputRouter::HandleKey(const SDL_KeyboardEvent& key, bool down, WindowAction& action) {
  // SDL repeats the press while a key is held; dropping repeats gives one press per hold and keeps
  // a held F11 from toggling again and again.
  if (key.repeat) return;
  if (down && key.keysym.sym == SDLK_F11) {
    action = WindowAction::ToggleFullscreen;
    return;
  }
  if (down && key.keysym.sym == SDLK_F12) {
    action = WindowAction::Screenshot;
    return;
  }
  const std::string name = KeyName(key.keysym.sym);
  if (down) {
    input_.KeyDown(name);
  } else {
    input_.KeyUp(name);
  }
}

void InputRouter::HandleFinger(const SDL_TouchFingerEvent& f, Uint32 type) {
  // SDL gives finger places as fractions of the window, so they are scaled to the view: with a 540
  // by 960 view, (0.5, 0.25) becomes (270, 240).
  const glm::vec2 w = glm::vec2(f.x, f.y) * input_.frame().view();
  switch (type) {
    case SDL_FINGERDOWN: input_.FingerDown(f.fingerId, w); break;
    case SDL_FINGERMOTION: input_.FingerMove(f.fingerId, w); break;
    // Handle passes only the three finger types, so this is the finger going up.
    default: input_.FingerUp(f.fingerId, w); break;
  }
}

void InputRouter::HandleWindow(const SDL_WindowEvent& w) {
  switch (w.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: scene_.SetFocus(true); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // The releases go out before the scene is told that focus is gone.
      ReleaseAll();
      scene_.SetFocus(false);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      // Done here as well, so letting go does not depend on a focus event arriving with the
      // minimise.
      ReleaseAll();
      pause_.Set(overlay::PauseLayer::kAway, true);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      // Also sent after an un-maximise, which ends no pause: the layer ignores it then.
      pause_.Set(overlay::PauseLayer::kAway, false);
      break;
    default: break;
  }
}

}  // namespace bm::desktop
