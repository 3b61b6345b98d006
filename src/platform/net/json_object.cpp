/*
 * Reads JSON scalars into typed fields and words the error for a value that does not fit. The type
 * is tested before the target is written, so a refused value leaves it as it was.
 */
#include "platform/net/json_object.hpp"

#include <fmt/core.h>

#include <limits>

namespace bm::net {
namespace {

// Numbers appear with their value, since one of the right type may still be out of range.
std::string Describe(const nlohmann::json& value) {
  if (value.is_number()) return "the number " + value.dump();
  return std::string(value.type_name());
}

std::string Where(const std::string& path) { return path.empty() ? std::string("document") : path; }

}  // namespace

void ThrowWrongType(const nlohmann::json& value, std::string_view expected, const std::string& path) {
  throw JsonError(fmt::format("JSON {}: expected {}, got {}", Where(path), expected, Describe(value)));
}

void ReadJson(const nlohmann::json& value, std::int32_t& out, const std::string& path) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // The library counts unsigned values as integers too, so they are handled first. Read as
  // int64_t, 18446744073709551615 would become -1 and pass the range test below.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(kMax)) ThrowWrongType(value, "a 32-bit integer", path);
    out = static_cast<std::int32_t>(number);
    return;
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < kMin || number > kMax) ThrowWrongType(value, "a 32-bit integer", path);
    out = static_cast<std::int32_t>(number);
    return;
  }
  ThrowWrongType(value, "a 32-bit integer", path);
}

void ReadJson(const nlohmann::json& value, bool& out, const std::string& path) {
  if (!value.is_boolean()) ThrowWrongType(value, "true or false", path);
  out = value.get<bool>();
}

void ReadJson(const nlohmann::json& value, std::string& out, const std::string& path) {
  if (!value.is_string()) ThrowWrongType(value, "a string", path);
  out = value.get<std::string>();
}

// Keeps a reference to the value, so the parsed document must outlive this object.
JsonObject::JsonObject(const nlohmann::json& value, std::string path) : value_(value), path_(std::move(path)) {
  if (!value_.is_object()) ThrowWrongType(value_, "an object", path_);
}

// Key "Values" under "Events[1]" gives "Events[1].Values"; at the top level the key stands alone,
// without a leading dot.
std::string JsonObject::ChildPath(std::string_view key) const {
  if (path_.empty()) return std::string(key);
  return fmt::format("{}.{}", path_, key);
}

}  // namespace bm::net
