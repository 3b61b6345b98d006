#include "platform/net/transfer.hpp"

#include <fmt/core.h>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>

#include "platform/net/http_client.hpp"

namespace bm::net::detail {
namespace {

// The scheme of an address in lower case, or empty when it has none.
std::string SchemeOf(const std::string& url) {
  const size_t colon = url.find("://");
  if (colon == std::string::npos) return {};
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The local path of a file:// address as libcurl reads it: no host, "localhost" or 127.0.0.1;
// the query and fragment dropped; %XX decoded (a stray '%' kept as it is). nullopt for another
// host or an encoded NUL.
std::optional<std::string> LocalPathOf(const std::string& url) {
  const size_t start = url.find("://") + 3;
  const size_t slash = url.find('/', start);
  if (slash == std::string::npos) return std::nullopt;
  const std::string host = url.substr(start, slash - start);
  if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0 && host != "127.0.0.1") return std::nullopt;
  const std::string encoded = url.substr(slash, url.find_first_of("?#", slash) - slash);
  std::string path;
  for (size_t i = 0; i < encoded.size(); ++i) {
    const int high = encoded[i] == '%' && i + 2 < encoded.size() ? HexValue(encoded[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(encoded[i + 2]) : -1;
    if (low < 0) {
      path += encoded[i];
      continue;
    }
    const char c = static_cast<char>(high * 16 + low);
    if (c == '\0') return std::nullopt;
    path += c;
    i += 2;
  }
  return path;
}

}  // namespace

bool Transfer::IsLocalFile() const { return SchemeOf(url_) == "file"; }

void Transfer::ReadLocalFile() {
  // The same results and texts as libcurl's own file:// reads, which the game used before.
  const std::optional<std::string> path = LocalPathOf(url_);
  if (!path) {
    Fail("URL using bad/illegal format or missing URL");
    return;
  }
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Fail(fmt::format("Couldn't read a file:// file: Couldn't open file {}", *path));
    return;
  }
  struct stat info {};
  bool readable = ::fstat(fd, &info) == 0;
  if (readable && S_ISREG(info.st_mode) && static_cast<unsigned long long>(info.st_size) > maxBody_) {
    tooLarge_ = true;
  }
  char chunk[16 * 1024];
  while (readable && !tooLarge_) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      readable = false;
      break;
    }
    if (OnWrite(chunk, 1, static_cast<size_t>(got), this) != static_cast<size_t>(got)) {
      readable = tooLarge_;  // out of memory otherwise: nothing half-read is handed on
      break;
    }
  }
  ::close(fd);
  if (tooLarge_) {
    Fail(BodyTooLargeText());
    body.clear();
    return;
  }
  if (!readable) {
    body.clear();
    Fail("Failed to open/read local data from file/application");
    return;
  }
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

std::string Transfer::BodyTooLargeText() const { return fmt::format("response body exceeds {} bytes", maxBody_); }

void Transfer::Finish(CURLcode code) {
  done = true;
  long responseCode = 0;
  if (api_->easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &responseCode) == CURLE_OK) status = responseCode;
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
