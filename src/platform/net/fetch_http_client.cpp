// The HTTP client in the browser: the same HttpClient and HttpRequest as on desktop, over
// emscripten_fetch. The time-out, the body cap and the error texts are those of the libcurl
// client, so the feeds log the same lines in both builds.
//
// This Emscripten cannot abort a fetch in flight (closing one early frees what its XHR still
// writes to), so a request that ends early (time-out, body too large, destroyed) is let go: its
// fetch runs to its own end in the background and is closed from its last callback.
#include <emscripten.h>
#include <emscripten/fetch.h>
#include <fmt/core.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

#include "platform/net/fetch_transfer.hpp"
#include "platform/net/http_client.hpp"
#include "platform/net/http_header.hpp"
#include "platform/net/http_request.hpp"
#include "platform/net/local_file.hpp"

namespace bm::net {
namespace {

using detail::Clock;

// The JavaScript below is not C++: the formatter leaves it as written.
// clang-format off
EM_JS(char*, bm_page_origin, (), {
  const text = String(location.origin);
  const size = lengthBytesUTF8(text) + 1;
  const copy = _malloc(size);
  stringToUTF8(text, copy, size);
  return copy;
});
// clang-format on

// The scheme, host and port of an absolute http(s) address, as a browser writes an origin.
std::string OriginOf(const std::string& url) {
  const size_t colon = url.find("://");
  if (colon == std::string::npos) return {};
  const size_t end = url.find_first_of("/?#", colon + 3);
  std::string origin = url.substr(0, end);
  for (char& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The default port is left out of an origin.
  const std::string defaultPort = origin.rfind("https://", 0) == 0 ? ":443" : ":80";
  if (origin.size() > defaultPort.size() &&
      origin.compare(origin.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0) {
    origin.resize(origin.size() - defaultPort.size());
  }
  return origin;
}

const std::string& PageOrigin() {
  static const std::string origin = [] {
    char* text = bm_page_origin();
    std::string value = text ? text : "";
    std::free(text);
    return value;
  }();
  return origin;
}

bool IsCrossOrigin(const std::string& url) {
  const std::string origin = OriginOf(url);
  return !origin.empty() && origin != PageOrigin();
}

}  // namespace

namespace detail {

void Transfer::Start() {
  if (SchemeOf(url_) == "file") {
    // The page's own in-memory files (the feeds shipped in the module's data): read at once, as
    // on desktop, so a replay's feed answers come on the frame they came when it was recorded.
    LocalRead read = ReadLocalFile(url_, maxBody_);
    done = true;
    success = read.ok;
    body = std::move(read.body);
    error = std::move(read.error);
    return;
  }
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  // The browser's own time-out ends a let-go fetch; the one that counts is checked in Poll.
  attr.timeoutMSecs = static_cast<uint32_t>(std::min<long long>(timeout_.count(), 0xFFFFFFFFll));
  const char* headers[] = {headerName_.c_str(), headerValue_.c_str(), nullptr};
  if (!headerName_.empty()) attr.requestHeaders = headers;
  attr.userData = this;
  attr.onsuccess = &Transfer::OnSuccess;
  attr.onerror = &Transfer::OnError;
  attr.onprogress = &Transfer::OnProgress;
  started_ = Clock::now();
  fetch_ = emscripten_fetch(&attr, url_.c_str());
  if (fetch_ == nullptr && !done) Fail("cannot set up the transfer: the browser refused the request");
}

void Transfer::CheckTimeout(Clock::time_point now) {
  if (done || fetch_ == nullptr) return;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - started_);
  if (elapsed < timeout_) return;
  LetGo();
  Fail(fmt::format("Timeout was reached: Operation timed out after {} milliseconds", elapsed.count()));
}

void Transfer::LetGo() {
  if (fetch_ == nullptr) return;
  fetch_->userData = nullptr;
  fetch_ = nullptr;
}

bool Transfer::CloseIfOrphan(emscripten_fetch_t* fetch) {
  if (Owner(fetch) != nullptr) return false;
  // Closing from the last callback is safe: the XHR has nothing more to write.
  if (fetch->readyState == 4) emscripten_fetch_close(fetch);
  return true;
}

void Transfer::FailTooLarge() {
  LetGo();
  body.clear();  // a cut-off document must never be read
  Fail(BodyTooLargeText(maxBody_));
}

void Transfer::Finish(emscripten_fetch_t* fetch, bool ok) {
  fetch_ = nullptr;
  done = true;
  status = fetch->status;
  if (BodyTooLarge(fetch->numBytes)) {
    body.clear();
    error = BodyTooLargeText(maxBody_);
  } else {
    if (fetch->data != nullptr) body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    if (ok && status >= 200 && status < 300) {
      success = true;
    } else if (status != 0) {
      error = fmt::format("HTTP status {}", status);
    } else if (IsCrossOrigin(url_)) {
      // The browser hides why: a missing CORS permission and an unreachable host look the same.
      error = "blocked by the browser: the feed host sent no cross-origin (CORS) permission, or is unreachable";
    } else {
      error = "Couldn't connect to server";
    }
  }
  emscripten_fetch_close(fetch);
}

void Transfer::OnSuccess(emscripten_fetch_t* fetch) {
  if (CloseIfOrphan(fetch)) return;
  Owner(fetch)->Finish(fetch, true);
}

void Transfer::OnError(emscripten_fetch_t* fetch) {
  if (CloseIfOrphan(fetch)) return;
  Owner(fetch)->Finish(fetch, false);
}

void Transfer::OnProgress(emscripten_fetch_t* fetch) {
  Transfer* self = Owner(fetch);
  if (self == nullptr) return;
  // The announced length, or what has arrived so far.
  const uint64_t seen = std::max<uint64_t>(fetch->totalBytes, fetch->dataOffset + fetch->numBytes);
  if (self->BodyTooLarge(seen)) self->FailTooLarge();
}

}  // namespace detail

HttpClient::HttpClient(HttpOptions options)
    : options_(std::move(options)), transfers_(std::make_shared<detail::TransferSet>()) {
  if (options_.timeout.count() <= 0) throw std::invalid_argument("HTTP time-out must be positive");
  if (options_.maxBodyBytes == 0) throw std::invalid_argument("HTTP body cap must be positive");
}

}  // namespace bm::net
