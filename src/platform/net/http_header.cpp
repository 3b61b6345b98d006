/*
 * Refuses a request header that would break its line, throwing at the first problem found in the
 * name and then in the value.
 */
#include "platform/net/http_header.hpp"

#include <fmt/core.h>

#include <stdexcept>

namespace bm::net {
namespace {

// RFC 9110 token characters: what a header name may hold.
bool IsTokenChar(char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

void CheckHeader(std::string_view name, std::string_view value) {
  if (name.empty()) throw std::invalid_argument("HTTP header name is empty");
  for (char c : name) {
    if (!IsTokenChar(c)) {
      throw std::invalid_argument(fmt::format("HTTP header name \"{}\" is not a token", name));
    }
  }
  // The length 3 keeps the NUL among the characters searched for; a view made from the bare
  // literal would stop before it.
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    throw std::invalid_argument(fmt::format("HTTP header \"{}\" has a line break or NUL in its value", name));
  }
}

}  // namespace bm::net
