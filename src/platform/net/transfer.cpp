/*
 * Runs one GET either through a curl easy handle or, for a file address, by a direct read on the
 * calling thread. On the curl path Open sets up the handle, OnWrite gathers the body as data
 * arrives, and Finish turns curl's code and the HTTP status into the result fields. Both paths end
 * with done set, and Fail serves every ending that has no curl code. The handle keeps pointers
 * into this object, so the object must stay in place until the handle is cleaned up.
 */
#include "platform/net/transfer.hpp"

#include <fmt/core.h>

#include <strings.h>

#include <cctype>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/net/http_client.hpp"
#include "platform/net/local_file.hpp"

namespace bm::net::detail {

bool Transfer::IsLocalFile() const { return SchemeOf(url_) == "file"; }

// Fail leaves the body alone, so it is cleared here first. Status 0 marks a read that had no HTTP
// response.
void Transfer::ReadLocalFile() {
  LocalRead read = net::ReadLocalFile(url_, maxBody_);
  if (!read.ok) {
    body.clear();
    Fail(std::move(read.error));
    return;
  }
  body = std::move(read.body);
  done = true;
  success = true;
  status = 0;
}

Transfer::Transfer(std::string url, const HttpOptions& options)
    : url_(std::move(url)),
      caBundle_(options.caBundle),
      maxBody_(options.maxBodyBytes),
      timeoutMs_(static_cast<long>(std::min<long long>(options.timeout.count(), std::numeric_limits<long>::max()))) {}

Transfer::~Transfer() {
  // A transfer that was never opened, such as a local file read, owns no curl objects. Otherwise
  // the handle goes before the header list, which it still refers to.
  if (api_ == nullptr) return;
  api_->easy_cleanup(easy_);
  api_->slist_free_all(headers_);
}

bool Transfer::Open(const CurlApi& api) {
  api_ = &api;
  easy_ = api.easy_init();
  if (easy_ == nullptr) {
    Fail("cannot create an HTTP transfer");
    return false;
  }

  // curl writes into this buffer for as long as the handle lives and does not copy it, so it has
  // to be a member.
  Set(CURLOPT_ERRORBUFFER, errorBuffer_);
  Set(CURLOPT_URL, url_.c_str());
  Set(CURLOPT_HTTPGET, 1L);
  Set(CURLOPT_NOSIGNAL, 1L);
  Set(CURLOPT_PROTOCOLS_STR, "http,https,file");
  // A redirect may move the file, never the scheme: no downgrade to http, no hop to file://.
  const std::string scheme = SchemeOf(url_);
  if (scheme == "http" || scheme == "https") {
    Set(CURLOPT_FOLLOWLOCATION, 1L);
    Set(CURLOPT_MAXREDIRS, 5L);
    Set(CURLOPT_REDIR_PROTOCOLS_STR, scheme.c_str());
  } else {
    Set(CURLOPT_FOLLOWLOCATION, 0L);
  }
  Set(CURLOPT_CONNECTTIMEOUT_MS, timeoutMs_);
  Set(CURLOPT_TIMEOUT_MS, timeoutMs_);
  Set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBody_));
  Set(CURLOPT_SSL_VERIFYPEER, 1L);
  Set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caBundle_.empty()) Set(CURLOPT_CAINFO, caBundle_.c_str());
  Set(CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
  Set(CURLOPT_WRITEDATA, this);
  return ApplyHeaders();
}

// Keeps only the first refusal and lets the set-up run on; ApplyHeaders checks setupError_ once
// after the last option, so Open needs no test per call.
template <class T>
void Transfer::Set(CURLoption option, T value) {
  const CURLcode code = api_->easy_setopt(easy_, option, value);
  if (code != CURLE_OK && setupError_.empty()) {
    setupError_ = fmt::format("cannot set up the transfer: {}", api_->easy_strerror(code));
  }
}

bool Transfer::ApplyHeaders() {
  // "Accept:" with no value drops curl's default, so the caller's header is the only one added.
  for (const std::string& line : {header_, std::string("Accept:")}) {
    if (line.empty()) continue;
    // A failed append returns null and leaves the old list intact. Keeping the result apart until
    // it is checked lets the destructor still free that list.
    curl_slist* grown = api_->slist_append(headers_, line.c_str());
    if (grown == nullptr) {
      Fail("cannot set up the transfer: out of memory");
      return false;
    }
    headers_ = grown;
  }
  Set(CURLOPT_HTTPHEADER, headers_);
  if (!setupError_.empty()) {
    Fail(setupError_);
    return false;
  }
  return true;
}

// curl calls this once per piece of body. With a cap of 100 and 90 bytes held, a piece of 10 fits
// and one of 11 sets tooLarge_, which tells Finish why the transfer stopped. An allocation failure
// is caught because an exception must not pass through curl's C code.
size_t Transfer::OnWrite(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<Transfer*>(self);
  const size_t bytes = size * count;
  // body never exceeds maxBody_, so the subtraction cannot wrap.
  if (bytes > transfer->maxBody_ - transfer->body.size()) {
    transfer->tooLarge_ = true;
    return 0;  // anything but `bytes` makes curl stop the transfer
  }
  try {
    transfer->body.append(data, bytes);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return bytes;
}

bool Transfer::IsFileScheme() const {
  const char* scheme = nullptr;
  if (api_->easy_getinfo(easy_, CURLINFO_SCHEME, &scheme) != CURLE_OK || scheme == nullptr) return false;
  return strcasecmp(scheme, "file") == 0;
}

std::string Transfer::BodyTooLargeText() const { return net::BodyTooLargeText(maxBody_); }

void Transfer::Finish(CURLcode code) {
  done = true;
  long responseCode = 0;
  if (api_->easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &responseCode) == CURLE_OK) status = responseCode;
  // Tested before the general failure, since a stop by OnWrite reaches here as a plain write
  // error.
  if (tooLarge_ || code == CURLE_FILESIZE_EXCEEDED) {
    body.clear();  // a cut-off document must never be read
    error = BodyTooLargeText();
    return;
  }
  if (code != CURLE_OK) {
    error = errorBuffer_[0] != '\0' ? fmt::format("{}: {}", api_->easy_strerror(code), errorBuffer_)
                                    : std::string(api_->easy_strerror(code));
    return;
  }
  // A file read has response code 0 and would fail the range test. A 404 falls through to "HTTP
  // status 404" with its body kept.
  if (IsFileScheme() || (status >= 200 && status < 300)) {
    success = true;
    return;
  }
  error = fmt::format("HTTP status {}", status);
}

void Transfer::Fail(std::string why) {
  done = true;
  success = false;
  error = std::move(why);
}

}  // namespace bm::net::detail
