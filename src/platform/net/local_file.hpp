#pragma once
// file:// addresses, read from the local filesystem the way libcurl reads them, for both HTTP
// clients: the desktop's and the browser's (whose filesystem is the page's own, in memory), so
// a feed read from a folder answers at once with the same texts in both builds.
#include <cstddef>
#include <optional>
#include <string>

namespace bm::net {

// The scheme of an address in lower case, or empty when it has none.
std::string SchemeOf(const std::string& url);

// The local path of a file:// address as libcurl reads it: no host, "localhost" or 127.0.0.1;
// the query and fragment dropped; %XX decoded (a stray '%' kept as it is). nullopt for another
// host or an encoded NUL.
std::optional<std::string> LocalPathOf(const std::string& url);

struct LocalRead {
  bool ok = false;
  std::string body;   // empty unless ok
  std::string error;  // libcurl's text for what went wrong
};

// Reads the whole file an address names; a file over maxBody bytes fails unread.
LocalRead ReadLocalFile(const std::string& url, size_t maxBody);

// The error text of a body over the cap, as both clients write it.
std::string BodyTooLargeText(size_t maxBody);

}  // namespace bm::net
