#pragma once
// The data folder in the browser: a folder in memory that the page fills from IndexedDB before
// the game reads it (FS.syncfs from storage, before main runs) and that is written back to
// IndexedDB after every durable write. The same files as on desktop, byte for byte.
//
// A flush is asynchronous: a write that lands while one is in flight is written by one more
// flush after it. A failed flush is logged as a save failure (once, until a flush succeeds
// again) and the page says that progress cannot be kept; it is never taken for success.
#include <string>

namespace bm::web {

class BrowserStorage {
 public:
  // Whether the page could load the folder from IndexedDB (false: blocked or unavailable; the
  // game then plays on the in-memory folder alone).
  static bool Loaded();
  // The reason the page gave when it could not load the folder.
  static std::string LoadError();

  // Flushes after every durable write from now on.
  static void Install();
  // Asks for a flush now (coalesced with one in flight).
  static void Flush();
  // Flushes asked for and not yet answered.
  static bool Pending();
};

}  // namespace bm::web
