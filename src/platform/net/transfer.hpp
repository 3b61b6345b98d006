#pragma once
// Internal to the HTTP client: one curl easy handle with its header list, body and result. The
// handle is made when the request goes out on a loaded library, not before.
#include <curl/curl.h>

#include <string>
#include <string_view>

#include "platform/net/curl_library.hpp"
#include "platform/net/transfer_result.hpp"

namespace bm::net {
struct HttpOptions;
}

namespace bm::net::detail {

class Transfer : public TransferResult {
 public:
  Transfer(std::string url, const HttpOptions& options);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURL* Handle() const { return easy_; }
  const std::string& Url() const { return url_; }

  // The request's one header, replacing an earlier one.
  void SetHeader(std::string_view name, std::string_view value) {
    header_ = std::string(name) + ": " + std::string(value);
  }
  // Makes the handle with every option and the header; false (and the transfer failed) when
  // curl refused its set-up. Once, on a loaded library that outlives the transfer.
  bool Open(const CurlApi& api);

  // A file:// address: read here on the calling thread, without libcurl, so the bundled feeds
  // never wait for the library to load (or need it at all).
  bool IsLocalFile() const;
  void ReadLocalFile();

  // Called once by the transfer set when curl reports the transfer finished.
  void Finish(CURLcode code);
  // Ends the transfer without a curl result.
  void Fail(std::string error);

 private:
  static size_t OnWrite(char* data, size_t size, size_t count, void* self);
  template <class T>
  void Set(CURLoption option, T value);
  bool ApplyHeaders();
  bool IsFileScheme() const;
  std::string BodyTooLargeText() const;

  std::string url_;
  std::string header_;
  std::string caBundle_;
  size_t maxBody_ = 0;
  long timeoutMs_ = 0;
  bool tooLarge_ = false;
  const CurlApi* api_ = nullptr;
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  std::string setupError_;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace bm::net::detail
