#include "platform/net/local_file.hpp"

#include <fmt/core.h>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <new>

namespace bm::net {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

LocalRead Failed(std::string why) {
  LocalRead r;
  r.error = std::move(why);
  return r;
}

}  // namespace

std::string SchemeOf(const std::string& url) {
  const size_t colon = url.find("://");
  if (colon == std::string::npos) return {};
  std::string scheme = url.substr(0, colon);
  // tolower is undefined for negative values, hence the cast through unsigned char for bytes above
  // 127.
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

std::optional<std::string> LocalPathOf(const std::string& url) {
  const size_t start = url.find("://") + 3;
  const size_t slash = url.find('/', start);
  if (slash == std::string::npos) return std::nullopt;
  const std::string host = url.substr(start, slash - start);
  if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0 && host != "127.0.0.1") return std::nullopt;
  const std::string encoded = url.substr(slash, url.find_first_of("?#", slash) - slash);
  std::string path;
  for (size_t i = 0; i < encoded.size(); ++i) {
    // Both digits must lie inside the string: "%41" gives 4 * 16 + 1 = 65, 'A', while a trailing
    // "%4" is copied as it stands.
    const int high = encoded[i] == '%' && i + 2 < encoded.size() ? HexValue(encoded[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(encoded[i + 2]) : -1;
    if (low < 0) {
      path += encoded[i];
      continue;
    }
    const char c = static_cast<char>(high * 16 + low);
    // A NUL would end the path early at open(), which takes a C string, and so name a different
    // file.
    if (c == '\0') return std::nullopt;
    path += c;
    i += 2;
  }
  return path;
}

std::string BodyTooLargeText(size_t maxBody) { return fmt::format("response body exceeds {} bytes", maxBody); }

LocalRead ReadLocalFile(const std::string& url, size_t maxBody) {
  // The same results and texts as libcurl's own file:// reads, which the game used before.
  const std::optional<std::string> path = LocalPathOf(url);
  if (!path) return Failed("URL using bad/illegal format or missing URL");
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failed(fmt::format("Couldn't read a file:// file: Couldn't open file {}", *path));
  LocalRead r;
  struct stat info {};
  bool readable = ::fstat(fd, &info) == 0;
  // Only a regular file's size is trusted up front; for anything else, or a file that grows
  // meanwhile, the check in the loop enforces the cap.
  bool tooLarge = readable && S_ISREG(info.st_mode) && static_cast<unsigned long long>(info.st_size) > maxBody;
  char chunk[16 * 1024];
  while (readable && !tooLarge) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      readable = false;
      break;
    }
    // body never exceeds maxBody, so the subtraction cannot wrap.
    if (static_cast<size_t>(got) > maxBody - r.body.size()) {
      tooLarge = true;
      break;
    }
    try {
      r.body.append(chunk, static_cast<size_t>(got));
    } catch (const std::bad_alloc&) {
      readable = false;  // nothing half-read is handed on
      break;
    }
  }
  ::close(fd);
  if (tooLarge) return Failed(BodyTooLargeText(maxBody));
  if (!readable) return Failed("Failed to open/read local data from file/application");
  r.ok = true;
  return r;
}

}  // namespace bm::net
