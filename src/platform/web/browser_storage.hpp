#pragma once
// The data folder in the browser: a folder in memory that the page fills from IndexedDB before
// the game reads it (FS.syncfs from storage, before main runs) and that is written back to
// IndexedDB after every durable write. The same files as on desktop, byte for byte.
//
// A flush is asynchronous: a write that lands while one is in flight is written by one more
// flush after it. A flush that fails opens the database again before it is tried again (site
// data cleared while the game runs closes the page's connection, and a new one works). Only
// when the tries after that fail too is it logged as a save failure (once, until a flush
// succeeds again) and the page says that progress cannot be kept; it is never taken for success.
//
// One tab at a time holds the folder, as one copy of the desktop game does (the page decides
// which, with a Web Lock). When another tab takes it over, this one flushes a last time, stops
// flushing and lets go; the game stops. When it takes the folder back, the page has read the
// folder again from IndexedDB first, and the game starts anew on what it holds.
#include <functional>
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
  // Asks for a flush now (coalesced with one in flight). Nothing is flushed while another tab
  // holds the folder.
  static void Flush();
  // Flushes asked for and not yet answered.
  static bool Pending();

  // Whether this tab holds the folder now.
  static bool Holding();
  // Called when this tab stops holding the folder (false; the game must stop writing) and when
  // it holds it again (true; the folder in memory is what IndexedDB holds now). One hook.
  static void OnHoldingChanged(std::function<void(bool holding)> hook);
};

}  // namespace bm::web
