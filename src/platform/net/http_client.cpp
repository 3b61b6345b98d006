/*
 * Constructs the libcurl-backed HTTP client: the one-argument constructor passes the process's
 * shared library to the other, which builds the transfer set on it and then checks the options, so
 * both forms reject the same values.
 */
#include "platform/net/http_client.hpp"

#include <stdexcept>

#include "platform/net/curl_library.hpp"
#include "platform/net/transfer_set.hpp"

namespace bm::net {

HttpClient::HttpClient(HttpOptions options) : HttpClient(std::move(options), CurlLibrary::Shared()) {}

HttpClient::HttpClient(HttpOptions options, std::shared_ptr<CurlLibrary> library)
    : options_(std::move(options)), transfers_(std::make_shared<detail::TransferSet>(std::move(library))) {
  if (options_.timeout.count() <= 0) throw std::invalid_argument("HTTP time-out must be positive");
  if (options_.maxBodyBytes == 0) throw std::invalid_argument("HTTP body cap must be positive");
}

}  // namespace bm::net
