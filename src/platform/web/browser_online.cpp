#include "platform/web/browser_online.hpp"

#include <emscripten.h>

#include "platform/engine/log.hpp"
#include "platform/net/reachability.hpp"

namespace bm::web {
namespace {

// The JavaScript below is not C++: the formatter leaves it as written.
// clang-format off
EM_JS(int, bm_navigator_online, (), { return navigator.onLine === false ? 0 : 1; });

EM_JS(void, bm_watch_online, (), {
  window.addEventListener("online", () => _bm_online_changed(1));
  window.addEventListener("offline", () => _bm_online_changed(0));
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void bm_online_changed(int online) {
  log::Info("network: the browser reports {}", online ? "online" : "offline");
}

bool BrowserOnline::Online() { return bm_navigator_online() != 0; }

void BrowserOnline::Install() {
  net::Reachability::SetAutoSource(&BrowserOnline::Online);
  bm_watch_online();
}

}  // namespace bm::web
