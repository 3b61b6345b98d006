/*
 * Routes the page's mouse, touch, key, focus and lifecycle events into the game. Static callbacks
 * registered through emscripten get the WebInput back from their user-data pointer, put each event
 * into the game's terms and call its methods. From there keys go to the input core, focus to the
 * scene and the page's absence to the pause layer. What a callback returns decides whether the
 * browser's default action is prevented. The constructor hands out the object's address, so the
 * object must stay where it is until the destructor has taken every callback back.
 */
#include "platform/web/web_input.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cctype>

namespace bm::web {
namespace {

glm::vec2 Client(const EmscriptenMouseEvent& e) {
  return {static_cast<float>(e.clientX), static_cast<float>(e.clientY)};
}

glm::vec2 Client(const EmscriptenTouchPoint& t) {
  return {static_cast<float>(t.clientX), static_cast<float>(t.clientY)};
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
  auto& in = *static_cast<WebInput*>(self);
  // Only the primary button (0) plays. Moves pass whatever their button field says, since they
  // report no press.
  if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN: in.MouseDown(Client(*e)); return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEMOVE: in.MouseMove(Client(*e)); return EM_FALSE;
    case EMSCRIPTEN_EVENT_MOUSEUP: in.MouseUp(Client(*e)); return EM_FALSE;
    default: return EM_FALSE;
  }
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
  auto& in = *static_cast<WebInput*>(self);
  // The list also holds fingers that did not cause this event. When a second finger lands while
  // the first rests, both are listed but only the second is marked changed; without the check
  // below the first would start again.
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART: in.TouchStart(t.identifier, Client(t)); break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE: in.TouchMove(t.identifier, Client(t)); break;
      // Touchend and touchcancel both land here, so a touch the browser takes away still ends.
      default: in.TouchEnd(t.identifier, Client(t)); break;
    }
  }
  // Taken: no scrolling, no pinch or double-tap zoom, and no mouse events made from the touch.
  return EM_TRUE;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
  auto& in = *static_cast<WebInput*>(self);
  return in.Key(WebInput::KeyName(e->key), type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat) ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void* self) {
  static_cast<WebInput*>(self)->Focus(type == EMSCRIPTEN_EVENT_FOCUS);
  return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
  static_cast<WebInput*>(self)->SetAway(WebInput::kHidden, e->hidden != 0);
  return EM_FALSE;
}

// The page's life beyond visibility, which html5.h does not offer: frozen and resumed, left (on
// its way into the back-forward cache, or closed) and shown again.
// The JavaScript below is not C++: the formatter leaves it as written.
// clang-format off
EM_JS(void, bm_lifecycle_listen, (void* self, int kFrozen, int kLeft), {
  const tell = (why, on) => () => _bm_page_away(self, why, on);
  const listeners = [[document, 'freeze', tell(kFrozen, 1)], [document, 'resume', tell(kFrozen, 0)],
    [window, 'pagehide', tell(kLeft, 1)], [window, 'pageshow', tell(kLeft, 0)]];
  for (const l of listeners) l[0].addEventListener(l[1], l[2]);
  Module.bmLifecycle = listeners;
});

// removeEventListener needs the very function objects that were added, so the list is kept on
// Module. It has one slot: one listening WebInput at a time. With no list this does nothing.
EM_JS(void, bm_lifecycle_forget, (), {
  for (const l of Module.bmLifecycle || []) l[0].removeEventListener(l[1], l[2]);
  Module.bmLifecycle = null;
});
// clang-format on

}  // namespace

// Called from JavaScript alone, so it needs an unmangled name and must be kept by the linker. The
// reason is a number that bm_lifecycle_listen was given from the enum, which makes the cast back
// valid.
extern "C" EMSCRIPTEN_KEEPALIVE void bm_page_away(WebInput* input, int why, int on) {
  input->SetAway(static_cast<WebInput::Away>(why), on != 0);
}

WebInput::WebInput(engine::Scene& scene, overlay::InputCore& input, overlay::PauseLayer& pause,
                   const char* canvasSelector, bool listening)
    : scene_(scene), input_(input), pause_(pause), selector_(canvasSelector), listening_(listening) {
  // A watching instance registers nothing, so no page event reaches it.
  if (!listening) return;
  bm_lifecycle_listen(this, kFrozen, kLeft);
  const char* canvas = selector_.c_str();
  emscripten_set_mousedown_callback(canvas, this, EM_TRUE, &OnMouse);
  // Moves and releases anywhere on the page: a drag may leave the canvas.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &OnMouse);
  // The canvas is enough here: a touch keeps reporting to the element it started on, even once the
  // finger has left it.
  emscripten_set_touchstart_callback(canvas, this, EM_TRUE, &OnTouch);
  emscripten_set_touchmove_callback(canvas, this, EM_TRUE, &OnTouch);
  emscripten_set_touchend_callback(canvas, this, EM_TRUE, &OnTouch);
  emscripten_set_touchcancel_callback(canvas, this, EM_TRUE, &OnTouch);
  // Keys are taken from the window because a canvas gets none unless it has the keyboard focus.
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &OnKey);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &OnFocus);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &OnFocus);
  emscripten_set_visibilitychange_callback(this, EM_TRUE, &OnVisibility);
}

WebInput::~WebInput() {
  if (listening_) bm_lifecycle_forget();
  const char* canvas = selector_.c_str();
  emscripten_set_mousedown_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchstart_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchmove_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchend_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchcancel_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, nullptr);
}

// Lowercasing gives a letter one name with or without Shift: pressed as "A" and released as "a",
// it is "a" both times, so the release matches the press.
std::string WebInput::KeyName(const std::string& key) {
  if (key == " " || key == "Spacebar") return "space";
  if (key == "Escape" || key == "Esc") return "escape";
  if (key == "Enter") return "return";
  if (key == "ArrowLeft") return "left";
  if (key == "ArrowRight") return "right";
  if (key == "ArrowUp") return "up";
  if (key == "ArrowDown") return "down";
  std::string name = key;
  for (char& c : name) c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

bool WebInput::Key(const std::string& name, bool down, bool repeat) {
  // The browser's own keys stay the browser's.
  if (name.size() > 1 && name[0] == 'f' && std::isdigit(static_cast<unsigned char>(name[1]))) return false;
  // Auto-repeat of a held key never reaches the input core, which sees one press and one release.
  if (repeat) return true;
  if (down) {
    input_.KeyDown(name);
  } else {
    input_.KeyUp(name);
  }
  // Space and the arrows would scroll the page.
  return name == "space" || name == "left" || name == "right" || name == "up" || name == "down";
}

void WebInput::Focus(bool gained) {
  // A key let go while another window has the focus sends no key-up here, so held input is
  // released now.
  if (!gained) ReleaseAll();
  scene_.SetFocus(gained);
}

void WebInput::SetAway(Away why, bool on) {
  // A page out of sight is a phone's app in the background: paused until it is back.
  const unsigned before = away_;
  // Reasons overlap, so each has its own bit. If the page is hidden and then left, pageshow clears
  // kLeft but kHidden remains, and the game stays away until the page is visible too.
  away_ = on ? (away_ | why) : (away_ & ~static_cast<unsigned>(why));
  // Only the first reason to arrive and the last to go matter; changes in between leave the pause
  // layer alone.
  if ((before != 0) == (away_ != 0)) return;
  if (away_ != 0) ReleaseAll();
  pause_.Set(overlay::PauseLayer::kAway, away_ != 0);
}

}  // namespace bm::web
