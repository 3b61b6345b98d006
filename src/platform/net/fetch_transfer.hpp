#pragma once
// Internal to the browser's HTTP client: one emscripten_fetch with its result, and the client's
// transfers in flight. The same names as the libcurl back end's, for the one HttpRequest front.
#include <emscripten/fetch.h>

#include <chrono>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/net/http_client.hpp"
#include "platform/net/transfer_result.hpp"

namespace bm::net::detail {

using Clock = std::chrono::steady_clock;

class TransferSet;

class Transfer : public TransferResult {
 public:
  Transfer(std::string url, const HttpOptions& options)
      : url_(std::move(url)), timeout_(options.timeout), maxBody_(options.maxBodyBytes) {}
  ~Transfer() { LetGo(); }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  const std::string& Url() const { return url_; }
  // The request's one header, replacing an earlier one.
  void SetHeader(std::string_view name, std::string_view value) {
    headerName_ = std::string(name);
    headerValue_ = std::string(value);
  }

  void Start();
  // The time-out, measured as libcurl does: from the start to the end of the whole transfer.
  void CheckTimeout(Clock::time_point now);
  void Fail(std::string why) {
    done = true;
    success = false;
    error = std::move(why);
  }
  bool InFlight() const { return fetch_ != nullptr; }
  // Ends the transfer without waiting for the browser; its fetch is closed when it finishes.
  void LetGo();

 private:
  static void OnSuccess(emscripten_fetch_t* fetch);
  static void OnError(emscripten_fetch_t* fetch);
  static void OnProgress(emscripten_fetch_t* fetch);
  static Transfer* Owner(emscripten_fetch_t* fetch) { return static_cast<Transfer*>(fetch->userData); }
  // A let-go fetch's last callback: nobody reads it any more.
  static bool CloseIfOrphan(emscripten_fetch_t* fetch);
  bool BodyTooLarge(uint64_t bytes) const { return bytes > maxBody_; }
  void FailTooLarge();
  void Finish(emscripten_fetch_t* fetch, bool ok);

  std::string url_;
  std::chrono::milliseconds timeout_;
  size_t maxBody_;
  std::string headerName_;
  std::string headerValue_;
  Clock::time_point started_;
  emscripten_fetch_t* fetch_ = nullptr;
};

// The client's transfers in flight, so Poll can time them out and a closed client fail them.
class TransferSet {
 public:
  void Start(Transfer& t) {
    if (!closedReason_.empty()) {
      t.Fail(closedReason_);
      return;
    }
    t.Start();
    if (t.InFlight()) active_.insert(&t);
  }
  void Stop(Transfer& t) {
    active_.erase(&t);
    t.LetGo();
  }
  void Perform() {
    const Clock::time_point now = Clock::now();
    for (auto it = active_.begin(); it != active_.end();) {
      Transfer* t = *it;
      t->CheckTimeout(now);
      it = t->InFlight() ? std::next(it) : active_.erase(it);
    }
  }
  void Close(const std::string& reason) {
    closedReason_ = reason;
    for (Transfer* t : active_) {
      t->LetGo();
      t->Fail(reason);
    }
    active_.clear();
  }
  size_t Active() const {
    size_t n = 0;
    for (const Transfer* t : active_) n += t->InFlight() ? 1 : 0;
    return n;
  }

 private:
  std::unordered_set<Transfer*> active_;
  std::string closedReason_;
};

}  // namespace bm::net::detail
