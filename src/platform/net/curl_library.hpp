#pragma once
// libcurl, opened at run time on a thread of its own. Linked in, it and the TLS, Kerberos and
// LDAP libraries it brings slow every start of the game before main, also the ones that never
// fetch anything (measured in bench/README.md, "Behind choices in the code"); opened here, the
// main thread never waits for it, and a machine without it plays as it does offline.
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace bm::net {

// The functions the HTTP client calls, typed from the library's own declarations.
struct CurlApi {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_multi_strerror) multi_strerror = nullptr;
};

class CurlLibrary {
 public:
  static constexpr const char* kName = "libcurl.so.4";

  // The process's libcurl. The game starts loading it when it costs the start-up least (see
  // GameApp); an http(s) request that finds it idle starts it too, unless it is held back.
  // file:// reads never need it.
  static std::shared_ptr<CurlLibrary> Shared();
  // Tests: the file the next Shared() opens (the game on a machine without libcurl). The one
  // made before is let go; the clients made with it keep it.
  static void SetSharedNameForTests(std::string name);

  // A library by another name (tests: one that does not exist). When `gate` is given, the
  // loading thread waits for it before opening anything (tests: a library that is late).
  explicit CurlLibrary(std::string name, std::shared_future<void> gate = {});
  // Waits for a load in progress; the library itself stays open for the process's lifetime
  // (OpenSSL does not survive being unloaded).
  ~CurlLibrary();
  CurlLibrary(const CurlLibrary&) = delete;
  CurlLibrary& operator=(const CurlLibrary&) = delete;

  // Starts loading on the loader thread; returns at once. Later calls do nothing.
  void StartLoading();
  // While held back, requests wait in line without starting the load themselves; StartLoading()
  // ends it too.
  void HoldBack(bool hold);
  // What a request calls: StartLoading() unless held back.
  void LoadOnDemand();

  // The table once the library is open and set up; null while loading and after a failure.
  const CurlApi* Api() const { return state_.load(std::memory_order_acquire) == kReady ? &api_ : nullptr; }
  bool Failed() const { return state_.load(std::memory_order_acquire) == kFailed; }
  // Why it could not be loaded; meaningful once Failed().
  const std::string& Error() const { return error_; }
  // Failed(), and true the first time only: the caller that gets it logs the reason.
  bool TakeFailureReport();

  // Starts loading if need be and blocks until the library is ready or has failed.
  void WaitUntilSettled();

  // On (the default), a request sent while the library is still loading waits for it, so a
  // file:// read still finishes within Send() as it always has: runs on the fixed clock
  // (headless, scripted, replays) depend on that. Play in the window turns it off; its requests
  // then stay pending until the library is ready, as on a slow network.
  static void SetSendWaitsForLibrary(bool wait);
  static bool SendWaitsForLibrary();

 private:
  enum State : int { kIdle, kLoading, kReady, kFailed };

  void Load();
  void Settle(State state);

  const std::string name_;
  std::shared_future<void> gate_;
  CurlApi api_;
  std::string error_;
  std::atomic<int> state_{kIdle};
  std::atomic<bool> failureReported_{false};
  bool heldBack_ = false;  // under mutex_
  std::mutex mutex_;
  std::condition_variable settled_;
  std::thread loader_;
};

}  // namespace bm::net
