#pragma once
// Filling records from parsed JSON by exact, case-sensitive key names. Keys a record does not
// ask for are ignored; a key that is absent leaves the field at its default. A value of the
// wrong type throws JsonError naming the path ("Events[1].Values[0]").
//
// A record type takes part by declaring, in its own namespace,
//   void ReadFields(const bm::net::JsonObject& object, Record& record);
// which calls object.Field("key", record.member) for each member.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/json_error.hpp"

namespace bm::net {

class JsonObject;

template <class T>
concept JsonRecord = requires(const JsonObject& object, T& record) {
  ReadFields(object, record);
};

// Scalars: an integer must be a JSON integer within 32 bits (5.0, true or "5" are wrong types).
void ReadJson(const nlohmann::json& value, std::int32_t& out, const std::string& path);
void ReadJson(const nlohmann::json& value, bool& out, const std::string& path);
void ReadJson(const nlohmann::json& value, std::string& out, const std::string& path);
// Containers and records; a JSON null reads as an absent optional and is wrong anywhere else.
template <class T>
void ReadJson(const nlohmann::json& value, std::vector<T>& out, const std::string& path);
template <class T>
void ReadJson(const nlohmann::json& value, std::optional<T>& out, const std::string& path);
template <JsonRecord T>
void ReadJson(const nlohmann::json& value, T& out, const std::string& path);

[[noreturn]] void ThrowWrongType(const nlohmann::json& value, std::string_view expected, const std::string& path);

class JsonObject {
 public:
  // Throws JsonError unless the value is an object.
  JsonObject(const nlohmann::json& value, std::string path);

  template <class T>
  void Field(std::string_view key, T& out) const {
    const auto it = value_.find(key);
    if (it == value_.end()) return;
    ReadJson(*it, out, ChildPath(key));
  }

  const std::string& Path() const { return path_; }

 private:
  std::string ChildPath(std::string_view key) const;

  const nlohmann::json& value_;
  std::string path_;
};

template <class T>
void ReadJson(const nlohmann::json& value, std::vector<T>& out, const std::string& path) {
  if (!value.is_array()) ThrowWrongType(value, "an array", path);
  std::vector<T> items(value.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    ReadJson(value[i], items[i], path + "[" + std::to_string(i) + "]");
  }
  out = std::move(items);
}

template <class T>
void ReadJson(const nlohmann::json& value, std::optional<T>& out, const std::string& path) {
  if (value.is_null()) {
    out.reset();
    return;
  }
  T item{};
  ReadJson(value, item, path);
  out = std::move(item);
}

template <JsonRecord T>
void ReadJson(const nlohmann::json& value, T& out, const std::string& path) {
  T record{};
  ReadFields(JsonObject(value, path), record);
  out = std::move(record);
}

}  // namespace bm::net
