#pragma once
// Thrown by the JSON reader for malformed text, too deep nesting or a value of the wrong type.
#include <stdexcept>

namespace bm::net {

class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace bm::net
