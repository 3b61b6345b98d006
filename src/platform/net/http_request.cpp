#include "platform/net/http_request.hpp"

// The front of the HTTP client and its requests, the same in both builds; the transfers behind
// it are libcurl's on the desktop and the browser's fetch in the web build.
#include <stdexcept>

#include "platform/net/http_client.hpp"
#include "platform/net/http_header.hpp"
#ifdef __EMSCRIPTEN__
#include "platform/net/fetch_transfer.hpp"
#else
#include "platform/net/transfer.hpp"
#include "platform/net/transfer_set.hpp"
#endif

namespace bm::net {

HttpClient::~HttpClient() { transfers_->Close("HTTP client closed"); }

std::unique_ptr<HttpRequest> HttpClient::Get(std::string url) {
  return std::make_unique<HttpRequest>(*this, std::move(url));
}

void HttpClient::Poll() { transfers_->Perform(); }

std::size_t HttpClient::InFlight() const { return transfers_->Active(); }

// Sharing ownership of the set keeps it there for the destructor's Stop() when the client has gone
// first.
HttpRequest::HttpRequest(HttpClient& client, std::string url)
    : transfers_(client.transfers_), transfer_(std::make_unique<detail::Transfer>(std::move(url), client.Options())) {}

// The transfer leaves the multi handle before its easy handle is cleaned up.
HttpRequest::~HttpRequest() { transfers_->Stop(*transfer_); }

void HttpRequest::SetRequestHeader(std::string_view name, std::string_view value) {
  if (transfer_->sent) throw std::logic_error("HTTP request header set after the request was sent");
  CheckHeader(name, value);
  transfer_->SetHeader(name, value);
}

void HttpRequest::Send() {
  if (transfer_->sent) throw std::logic_error("HTTP request sent twice");
  // Marked before Start(), so a start that throws still uses up the one send.
  transfer_->sent = true;
  transfers_->Start(*transfer_);
  if (!transfer_->done) transfers_->Perform();
}

bool HttpRequest::IsSent() const { return transfer_->sent; }
bool HttpRequest::IsDone() const { return transfer_->done; }
bool HttpRequest::Succeeded() const { return transfer_->done && transfer_->success; }
long HttpRequest::Status() const { return transfer_->status; }
const std::string& HttpRequest::Body() const { return transfer_->body; }
const std::string& HttpRequest::Error() const { return transfer_->error; }
const std::string& HttpRequest::Url() const { return transfer_->Url(); }

}  // namespace bm::net
