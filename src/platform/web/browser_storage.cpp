#include "platform/web/browser_storage.hpp"

#include <emscripten.h>

#include <cstdlib>

#include "platform/engine/log.hpp"
#include "platform/storage/durable_file.hpp"

namespace bm::web {
namespace {

// A flush that meets a file the game renamed or removed meanwhile (a replaced file's temporary
// copy) fails without anything being wrong: it is tried again before it counts as a failure.
constexpr int kTriesBeforeFailure = 3;

struct State {
  bool inFlight = false;
  bool again = false;  // a write landed during the flush in flight
  int failedTries = 0;
  bool failing = false;
};

State& TheState() {
  static State state;
  return state;
}

// The JavaScript below is not C++: the formatter leaves it as written.
// clang-format off
EM_JS(int, bm_storage_loaded, (), { return Module.bmStorage && Module.bmStorage.loaded ? 1 : 0; });

EM_JS(char*, bm_storage_load_error, (), {
  const why = (Module.bmStorage && Module.bmStorage.error) || "";
  const text = String(why);
  const size = lengthBytesUTF8(text) + 1;
  const copy = _malloc(size);
  stringToUTF8(text, copy, size);
  return copy;
});

// Writes the in-memory folder to IndexedDB; answers through bm_storage_flushed.
EM_JS(void, bm_storage_start_flush, (), {
  FS.syncfs(false, (err) => {
    let why = "";
    if (err) why = (err.message || String(err)) + (err.errno !== undefined ? " " + err.errno : "");
    const size = lengthBytesUTF8(why) + 1;
    const text = _malloc(size);
    stringToUTF8(why, text, size);
    _bm_storage_flushed(err ? 0 : 1, text);
    _free(text);
  });
});

EM_JS(void, bm_storage_lost, (const char* why), {
  if (Module.bmStorage && Module.bmStorage.onLost) Module.bmStorage.onLost(UTF8ToString(why));
});
// clang-format on

void Start() {
  State& s = TheState();
  s.inFlight = true;
  s.again = false;
  bm_storage_start_flush();
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void bm_storage_flushed(int ok, const char* why) {
  State& s = TheState();
  s.inFlight = false;
  if (ok) {
    if (s.failing) log::Info("storage: progress is being kept again");
    s.failing = false;
    s.failedTries = 0;
  } else if (++s.failedTries < kTriesBeforeFailure) {
    s.again = true;
  } else if (!s.failing) {
    // Logged once: the log line itself is a write, and would ask for the next failing flush.
    s.failing = true;
    const std::string reason = why && *why ? why : "no reason given";
    log::Error("save failed: the browser could not write the data folder to its storage ({}); progress cannot be kept",
               reason);
    bm_storage_lost(reason.c_str());
  }
  if (s.again) Start();
}

bool BrowserStorage::Loaded() { return bm_storage_loaded() != 0; }

std::string BrowserStorage::LoadError() {
  char* text = bm_storage_load_error();
  std::string why = text ? text : "";
  std::free(text);
  return why;
}

void BrowserStorage::Install() {
  storage::SetWriteObserver([](const std::string&, bool) { Flush(); });
}

void BrowserStorage::Flush() {
  State& s = TheState();
  if (s.inFlight) {
    s.again = true;
    return;
  }
  Start();
}

bool BrowserStorage::Pending() { return TheState().inFlight; }

}  // namespace bm::web
