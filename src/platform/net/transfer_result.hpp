#pragma once
// Internal to the HTTP client: what HttpRequest reads of a transfer, whichever back end runs it
// (libcurl's on the desktop, the browser's fetch in the web build).
#include <string>

namespace bm::net::detail {

struct TransferResult {
  bool sent = false;
  bool done = false;
  bool success = false;
  long status = 0;
  std::string body;
  std::string error;
};

}  // namespace bm::net::detail
