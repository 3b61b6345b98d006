#include "platform/web/browser_storage.hpp"

#include <emscripten.h>

#include <cstdlib>

#include "platform/engine/log.hpp"
#include "platform/storage/durable_file.hpp"

namespace bm::web {
namespace {

// A flush that meets a file the game renamed or removed meanwhile (a replaced file's temporary
// copy), or a database connection the browser closed, fails without anything being lost: it is
// tried again (on a new connection) before it counts as a failure.
constexpr int kTriesBeforeFailure = 3;

struct State {
  bool inFlight = false;
  bool again = false;  // a write landed during the flush in flight
  int failedTries = 0;
  bool failing = false;
  bool installed = false;
  bool holding = true;
  bool releasing = false;  // another tab takes the folder once the last flush has landed
  std::function<void(bool)> onHolding;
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

// Writes the in-memory folder to IndexedDB; answers through bm_storage_flushed. The folder's
// database connection is kept between flushes. One the browser closes (site data cleared) or
// that must close (the database deleted) is let go, so that the next flush opens it again and
// writes the whole folder; a flush in flight on it would never answer, so it is answered as
// failed at once. (IDBFS is called per mount, not through FS.syncfs, whose count of flushes in
// flight would never come down again after such a flush.)
EM_JS(void, bm_storage_start_flush, (), {
  const answer = (err) => {
    if (Module.bmFlushAnswer !== answer) return;  // answered already
    Module.bmFlushAnswer = null;
    let why = "";
    if (err) {
      why = (err.message || String(err)) + (err.errno !== undefined ? " " + err.errno : "");
      for (const name of Object.keys(IDBFS.dbs)) letGo(name, IDBFS.dbs[name]);
    } else {
      for (const name of Object.keys(IDBFS.dbs)) watch(name, IDBFS.dbs[name]);
    }
    const size = lengthBytesUTF8(why) + 1;
    const text = _malloc(size);
    stringToUTF8(why, text, size);
    _bm_storage_flushed(err ? 0 : 1, text);
    _free(text);
  };
  const letGo = (name, db) => {
    if (IDBFS.dbs[name] === db) delete IDBFS.dbs[name];
    try { db.close(); } catch (e) {}
    if (Module.bmFlushAnswer) Module.bmFlushAnswer(new Error("the browser closed the database"));
  };
  const watch = (name, db) => {
    if (db.bmWatched) return;
    db.bmWatched = true;
    db.onversionchange = () => letGo(name, db);
    db.onclose = () => letGo(name, db);
  };
  Module.bmFlushAnswer = answer;
  const mounts = FS.getMounts(FS.root.mount).filter((m) => m.type === IDBFS);
  let left = mounts.length;
  if (!left) return answer(null);
  for (const mount of mounts) {
    IDBFS.syncfs(mount, false, (err) => {
      if (err) answer(err);
      else if (--left === 0) answer(null);
    });
  }
});

EM_JS(void, bm_storage_lost, (const char* why), {
  if (Module.bmStorage && Module.bmStorage.onLost) Module.bmStorage.onLost(UTF8ToString(why));
});

EM_JS(void, bm_storage_kept, (), {
  if (Module.bmStorage && Module.bmStorage.onKept) Module.bmStorage.onKept();
});

EM_JS(void, bm_storage_released, (), {
  if (Module.bmStorage && Module.bmStorage.onReleased) Module.bmStorage.onReleased();
});
// clang-format on

void Start() {
  State& s = TheState();
  s.inFlight = true;
  s.again = false;
  bm_storage_start_flush();
}

bool Flushing(const State& s) { return s.installed && (s.holding || s.releasing); }

void Failed(State& s, const char* why) {
  if (++s.failedTries < kTriesBeforeFailure) {
    s.again = true;
    return;
  }
  if (s.failing) return;
  // Logged once: the log line itself is a write, and would ask for the next failing flush.
  s.failing = true;
  const std::string reason = why && *why ? why : "no reason given";
  log::Error("save failed: the browser could not write the data folder to its storage ({}); progress cannot be kept",
             reason);
  bm_storage_lost(reason.c_str());
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void bm_storage_flushed(int ok, const char* why) {
  State& s = TheState();
  s.inFlight = false;
  if (ok) {
    if (s.failing) {
      log::Info("storage: progress is being kept again");
      bm_storage_kept();
    }
    s.failing = false;
    s.failedTries = 0;
  } else {
    Failed(s, why);
  }
  if (s.again && Flushing(s)) {
    Start();
  } else if (s.releasing) {
    s.releasing = false;
    bm_storage_released();
  }
}

// The page: another tab takes the folder. With flushFirst the folder is written a last time and
// the page told when that has landed; without, the folder was taken already and is not written.
extern "C" EMSCRIPTEN_KEEPALIVE void bm_storage_release(int flushFirst) {
  State& s = TheState();
  const bool held = s.holding;
  s.holding = false;
  if (held) {
    log::Info("storage: another tab holds the data folder now");
    if (s.onHolding) s.onHolding(false);
  }
  if (!flushFirst || s.releasing) return;  // a release under way answers when it lands
  if (!held || !s.installed) {
    bm_storage_released();
    return;
  }
  s.releasing = true;
  if (s.inFlight) {
    s.again = true;
  } else {
    Start();
  }
}

// The page: this tab holds the folder again, and has read it from IndexedDB.
extern "C" EMSCRIPTEN_KEEPALIVE void bm_storage_taken() {
  State& s = TheState();
  if (s.holding) return;
  s.holding = true;
  s.releasing = false;
  if (s.onHolding) s.onHolding(true);
  log::Info("storage: this tab holds the data folder again");
}

// For the page and its test: whether a write is still on its way to IndexedDB.
extern "C" EMSCRIPTEN_KEEPALIVE int bm_storage_pending() { return BrowserStorage::Pending() ? 1 : 0; }

bool BrowserStorage::Loaded() { return bm_storage_loaded() != 0; }

std::string BrowserStorage::LoadError() {
  char* text = bm_storage_load_error();
  std::string why = text ? text : "";
  std::free(text);
  return why;
}

void BrowserStorage::Install() {
  TheState().installed = true;
  storage::SetWriteObserver([](const std::string&, bool) { Flush(); });
}

void BrowserStorage::Flush() {
  State& s = TheState();
  if (!Flushing(s)) return;
  if (s.inFlight) {
    s.again = true;
    return;
  }
  Start();
}

bool BrowserStorage::Pending() { return TheState().inFlight || TheState().releasing; }

bool BrowserStorage::Holding() { return TheState().holding; }

void BrowserStorage::OnHoldingChanged(std::function<void(bool holding)> hook) {
  TheState().onHolding = std::move(hook);
}

}  // namespace bm::web
