#pragma once
// The one rule for a request header both HTTP clients (libcurl, the browser's fetch) apply.
#include <string_view>

namespace bm::net {

// Throws std::invalid_argument for a name that is not an HTTP token or a value holding CR, LF
// or NUL.
void CheckHeader(std::string_view name, std::string_view value);

}  // namespace bm::net
