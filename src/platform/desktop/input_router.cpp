#include "platform/desktop/input_router.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/engine/game_object.hpp"

namespace bm::desktop {
namespace {

std::string KeyName(SDL_Keycode key) {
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
  for (char& c : name) c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

void InputRouter::SetWindowSize(glm::ivec2 size) { windowSize_ = glm::max(size, glm::ivec2(1)); }

render::PressState InputRouter::press() const {
  render::PressState s;
  if (engine::GameObject* o = pressedButton_.get()) {
    s.button = o->id();
    s.held = true;
    s.over = pressOver_;
  }
  return s;
}

ui::Button* InputRouter::ButtonUnder(glm::vec2 window) {
  // The layout of what is on screen now: a click earlier in this batch may have changed it.
  layout_.Update();
  const render::CanvasMapping map = render::CanvasMapping::Fill(glm::vec2(windowSize_));
  return layout_.ButtonAt(map.ToCanvas(ToGame(window)));
}

bool InputRouter::BeginPress(glm::vec2 window) {
  ui::Button* button = ButtonUnder(window);
  if (!button) return false;
  pressedButton_ = &button->gameObject();
  pressOver_ = true;
  return true;
}

void InputRouter::MovePress(glm::vec2 window) {
  engine::GameObject* held = pressedButton_.get();
  ui::Button* under = ButtonUnder(window);
  pressOver_ = held && under && &under->gameObject() == held;
}

void InputRouter::EndPress(glm::vec2 window) {
  engine::GameObject* held = pressedButton_.get();
  ui::Button* under = held ? ButtonUnder(window) : nullptr;
  pressedButton_ = nullptr;
  pressOver_ = false;
  if (under && &under->gameObject() == held) under->Click();
}

void InputRouter::ReleaseAll() {
  pressedButton_ = nullptr;
  pressOver_ = false;
  pressByFinger_ = false;
  if (mouseDragging_ || fingerSteering_) scene_.input().PointerUp();
  mouseDragging_ = false;
  fingerSteering_ = false;
  fingers_.clear();
  scene_.input().SetTouches(0);
}

WindowAction InputRouter::Handle(const SDL_Event& e) {
  WindowAction action = WindowAction::None;
  switch (e.type) {
    case SDL_QUIT: action = WindowAction::Quit; break;
    case SDL_MOUSEBUTTONDOWN:
      // Touches arrive as finger events too; their mouse copies would count twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (pressedButton_ || mouseDragging_) break;
      if (!BeginPress({static_cast<float>(e.button.x), static_cast<float>(e.button.y)})) {
        const glm::vec2 p = ToGame({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        scene_.input().PointerDown(p.x, p.y);
        mouseDragging_ = true;
        SDL_CaptureMouse(SDL_TRUE);
      }
      break;
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      const glm::vec2 w(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      if (pressedButton_ && !pressByFinger_) {
        MovePress(w);
      } else if (!fingerSteering_) {
        const glm::vec2 p = ToGame(w);
        scene_.input().PointerMove(p.x, p.y);
      }
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      const glm::vec2 w(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      if (pressedButton_ && !pressByFinger_) {
        EndPress(w);
      } else if (mouseDragging_) {
        const glm::vec2 p = ToGame(w);
        scene_.input().PointerMove(p.x, p.y);
        scene_.input().PointerUp();
        mouseDragging_ = false;
        SDL_CaptureMouse(SDL_FALSE);
      }
      break;
    }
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
    scene_.input().KeyDown(name);
  } else {
    scene_.input().KeyUp(name);
  }
}

void InputRouter::HandleFinger(const SDL_TouchFingerEvent& f, Uint32 type) {
  const glm::vec2 w(f.x * static_cast<float>(windowSize_.x), f.y * static_cast<float>(windowSize_.y));
  auto it = std::find_if(fingers_.begin(), fingers_.end(), [&f](const Finger& g) { return g.id == f.fingerId; });
  if (type == SDL_FINGERDOWN) {
    if (it != fingers_.end()) return;
    const bool first = fingers_.empty() && !pressedButton_;
    if (first && BeginPress(w)) {
      pressByFinger_ = true;
      pressFinger_ = f.fingerId;
      return;
    }
    fingers_.push_back({f.fingerId, w});
    if (!fingerSteering_ && !mouseDragging_) {
      const glm::vec2 p = ToGame(w);
      scene_.input().PointerDown(p.x, p.y);
      fingerSteering_ = true;
    }
    UpdateTouches();
    return;
  }
  if (pressByFinger_ && f.fingerId == pressFinger_) {
    if (type == SDL_FINGERMOTION) {
      MovePress(w);
    } else {
      pressByFinger_ = false;
      EndPress(w);
    }
    return;
  }
  if (it == fingers_.end()) return;
  const bool primary = it == fingers_.begin();
  if (type == SDL_FINGERMOTION) {
    it->window = w;
    if (primary && fingerSteering_) {
      const glm::vec2 p = ToGame(w);
      scene_.input().PointerMove(p.x, p.y);
    }
    return;
  }
  fingers_.erase(it);
  if (primary && fingerSteering_) {
    scene_.input().PointerUp();
    fingerSteering_ = false;
    // The next finger down takes over the pointer, as on a phone.
    if (!fingers_.empty()) {
      const glm::vec2 p = ToGame(fingers_.front().window);
      scene_.input().PointerDown(p.x, p.y);
      fingerSteering_ = true;
    }
  }
  UpdateTouches();
}

void InputRouter::UpdateTouches() { scene_.input().SetTouches(static_cast<int>(fingers_.size())); }

void InputRouter::HandleWindow(const SDL_WindowEvent& w) {
  switch (w.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: scene_.SetFocus(true); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      ReleaseAll();
      scene_.SetFocus(false);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      if (!paused_) scene_.SetPaused(true);
      paused_ = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
      // Also sent after an un-maximise: resume only what a minimise paused.
      if (paused_) scene_.SetPaused(false);
      paused_ = false;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: SetWindowSize({w.data1, w.data2}); break;
    default: break;
  }
}

}  // namespace bm::desktop
