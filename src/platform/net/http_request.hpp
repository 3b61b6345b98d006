#pragma once
// One GET transfer of the HttpClient. Destroying it at any time is safe: a transfer in flight
// is taken out of the client first.
#include <memory>
#include <string>
#include <string_view>

namespace bm::net {

class HttpClient;

namespace detail {
class Transfer;
class TransferSet;
}  // namespace detail

class HttpRequest {
 public:
  // A GET request for the address (http, https or file) on the client, not sent yet. It may
  // outlive the client; it then ends as failed.
  HttpRequest(HttpClient& client, std::string url);
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // The request's one header; a second call replaces the first. Throws std::invalid_argument
  // for a name that is not an HTTP token or a value holding CR, LF or NUL, and
  // std::logic_error once the request has been sent.
  void SetRequestHeader(std::string_view name, std::string_view value);

  // Starts the transfer and makes the first completion check before returning.
  // Throws std::logic_error when called a second time.
  void Send();

  bool IsSent() const;
  bool IsDone() const;
  // Done, the transfer succeeded and the server answered 2xx (a file:// read has no status).
  bool Succeeded() const;
  // The HTTP status of the last response; 0 for none (no connection, or a file:// address).
  long Status() const;
  // The response body as received, also for an error status; empty when the body was refused.
  const std::string& Body() const;
  // Why the request failed; empty while it has not or when it succeeded.
  const std::string& Error() const;
  const std::string& Url() const;

 private:
  std::shared_ptr<detail::TransferSet> transfers_;
  std::unique_ptr<detail::Transfer> transfer_;
};

}  // namespace bm::net
