#pragma once
// The platform's HTTP client: GET transfers on libcurl's multi interface that never block the
// main loop. The loop calls Poll() once per frame; callers test HttpRequest::IsDone() after it.
// libcurl is opened at run time: requests sent before it is ready stay pending, and when it
// cannot be opened every request fails with the reason. Main thread only.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/net/http_request.hpp"

namespace bm::net {

class CurlLibrary;

namespace detail {
class TransferSet;
}

struct HttpOptions {
  static constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

  // Bounds both the connection set-up and the whole transfer.
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
  // PEM file of further trusted certificate authorities (libcurl keeps the system's CA
  // folder); empty: the system's trust store alone. Verification is never switched off.
  std::string caBundle;
  // A longer body fails the request and stops the transfer.
  std::size_t maxBodyBytes = kMaxBodyBytes;
};

class HttpClient {
 public:
  // Throws std::invalid_argument for a time-out or body cap that is not positive.
  explicit HttpClient(HttpOptions options = {});
  // The same on a libcurl of the caller's choosing instead of the process's (tests: one that
  // loads late, or never).
  HttpClient(HttpOptions options, std::shared_ptr<CurlLibrary> library);
  // Transfers still in flight end as failed ("HTTP client closed").
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // A GET request for the address (http, https or file); not sent yet.
  std::unique_ptr<HttpRequest> Get(std::string url);

  // One non-blocking step of every transfer in flight; finished ones become done.
  void Poll();

  std::size_t InFlight() const;
  const HttpOptions& Options() const { return options_; }

 private:
  friend class HttpRequest;
  HttpOptions options_;
  std::shared_ptr<detail::TransferSet> transfers_;
};

}  // namespace bm::net
