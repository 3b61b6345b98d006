/*
 * Opens libcurl on a loader thread and fills a table of its functions. The state moves from idle
 * through loading to ready or failed and does not go back. The table and the error text are
 * written before the final state is stored with release order, so a reader that sees that state
 * with acquire order may use them without the mutex. The process-wide instance sits in a slot with
 * a lock of its own.
 */
#include "platform/net/curl_library.hpp"

#include <dlfcn.h>
#include <fmt/core.h>

namespace bm::net {
namespace {

std::atomic<bool> g_sendWaits{true};

// dlerror() text, or a stand-in when the loader gave none.
std::string LoaderError() {
  // dlerror() clears its message once read, so it is called a single time and the text copied.
  const char* why = ::dlerror();
  return why != nullptr ? std::string(why) : std::string("unknown reason");
}

// Fn is deduced from the slot, so the cast yields the type libcurl's header declares. On failure
// the slot keeps its value and error gets the loader's reason.
template <class Fn>
bool Resolve(void* handle, const char* symbol, Fn& slot, std::string& error) {
  void* address = ::dlsym(handle, symbol);
  if (address == nullptr) {
    error = LoaderError();
    return false;
  }
  // POSIX guarantees a function's address survives the trip through void*.
  slot = reinterpret_cast<Fn>(address);
  return true;
}

struct SharedSlot {
  std::mutex mutex;
  std::string name = CurlLibrary::kName;
  std::shared_ptr<CurlLibrary> library;  // made by the first Shared() after the name was set
};

SharedSlot& Slot() {
  static SharedSlot slot;
  return slot;
}

}  // namespace

std::shared_ptr<CurlLibrary> CurlLibrary::Shared() {
  SharedSlot& slot = Slot();
  const std::lock_guard lock(slot.mutex);
  // Makes the object only; the load starts when someone asks for it.
  if (!slot.library) slot.library = std::make_shared<CurlLibrary>(slot.name);
  return slot.library;
}

void CurlLibrary::SetSharedNameForTests(std::string name) {
  SharedSlot& slot = Slot();
  const std::lock_guard lock(slot.mutex);
  slot.name = std::move(name);
  slot.library.reset();  // clients made before keep the one they have
}

CurlLibrary::CurlLibrary(std::string name, std::shared_future<void> gate)
    : name_(std::move(name)), gate_(std::move(gate)) {}

CurlLibrary::~CurlLibrary() {
  // The loader thread uses this object's members, so it has to end before they go. Without a load
  // there is no thread to join.
  if (loader_.joinable()) loader_.join();
}

void CurlLibrary::HoldBack(bool hold) {
  std::lock_guard lock(mutex_);
  heldBack_ = hold;
}

// The lock ends with the inner block because StartLoading() takes the same mutex, which is not
// recursive.
void CurlLibrary::LoadOnDemand() {
  {
    std::lock_guard lock(mutex_);
    if (heldBack_) return;
  }
  StartLoading();
}

void CurlLibrary::StartLoading() {
  std::lock_guard lock(mutex_);
  heldBack_ = false;
  // Tested and changed under the mutex, so one caller alone starts the thread; a failed load is
  // not tried again.
  if (state_.load(std::memory_order_relaxed) != kIdle) return;
  state_.store(kLoading, std::memory_order_relaxed);
  try {
    loader_ = std::thread([this] { Load(); });
  } catch (const std::system_error& e) {
    // No loader thread exists to report this, and Settle() would lock the mutex already held here.
    error_ = fmt::format("cannot start loading {}: {}", name_, e.what());
    state_.store(kFailed, std::memory_order_release);
    settled_.notify_all();
  }
}

void CurlLibrary::Load() {
  // A default-made future has no state to wait on, so an absent gate is skipped.
  if (gate_.valid()) gate_.wait();
  // RTLD_NOW makes an unresolved function dependency fail here rather than at its first call.
  void* handle = ::dlopen(name_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    error_ = fmt::format("cannot load {}", LoaderError());  // the loader names the file
    Settle(kFailed);
    return;
  }
  std::string missing;
  // The chain stops at the first absent symbol, so missing holds the reason for that one.
  const bool resolved = Resolve(handle, "curl_global_init", api_.global_init, missing) &&
                        Resolve(handle, "curl_easy_init", api_.easy_init, missing) &&
                        Resolve(handle, "curl_easy_cleanup", api_.easy_cleanup, missing) &&
                        Resolve(handle, "curl_easy_setopt", api_.easy_setopt, missing) &&
                        Resolve(handle, "curl_easy_getinfo", api_.easy_getinfo, missing) &&
                        Resolve(handle, "curl_easy_strerror", api_.easy_strerror, missing) &&
                        Resolve(handle, "curl_slist_append", api_.slist_append, missing) &&
                        Resolve(handle, "curl_slist_free_all", api_.slist_free_all, missing) &&
                        Resolve(handle, "curl_multi_init", api_.multi_init, missing) &&
                        Resolve(handle, "curl_multi_cleanup", api_.multi_cleanup, missing) &&
                        Resolve(handle, "curl_multi_add_handle", api_.multi_add_handle, missing) &&
                        Resolve(handle, "curl_multi_remove_handle", api_.multi_remove_handle, missing) &&
                        Resolve(handle, "curl_multi_perform", api_.multi_perform, missing) &&
                        Resolve(handle, "curl_multi_info_read", api_.multi_info_read, missing) &&
                        Resolve(handle, "curl_multi_strerror", api_.multi_strerror, missing);
  if (!resolved) {
    error_ = fmt::format("cannot use {}: {}", name_, missing);
    Settle(kFailed);
    return;
  }
  // Once per library, here, before any other thread can reach the table.
  const CURLcode init = api_.global_init(CURL_GLOBAL_DEFAULT);
  if (init != CURLE_OK) {
    error_ = fmt::format("cannot start {}: {}", name_, api_.easy_strerror(init));
    Settle(kFailed);
    return;
  }
  Settle(kReady);
}

// Storing under the mutex keeps the change from slipping between a waiter's test and its sleep,
// which would lose the wake-up.
void CurlLibrary::Settle(State state) {
  {
    std::lock_guard lock(mutex_);
    state_.store(state, std::memory_order_release);
  }
  settled_.notify_all();
}

bool CurlLibrary::TakeFailureReport() { return Failed() && !failureReported_.exchange(true); }

void CurlLibrary::WaitUntilSettled() {
  // Comes before the lock, which it takes itself, and ends any hold; otherwise an idle library
  // could leave the caller waiting.
  StartLoading();
  std::unique_lock lock(mutex_);
  settled_.wait(lock, [this] {
    const int state = state_.load(std::memory_order_acquire);
    return state == kReady || state == kFailed;
  });
}

void CurlLibrary::SetSendWaitsForLibrary(bool wait) { g_sendWaits.store(wait); }
bool CurlLibrary::SendWaitsForLibrary() { return g_sendWaits.load(); }

}  // namespace bm::net
