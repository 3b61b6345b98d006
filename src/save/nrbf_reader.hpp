#pragma once
// Reads an MS-NRBF stream into a flat object table that points into the caller's buffer.
// General enough for streams of other writers: every class-record form, shared strings,
// null runs, inline or referenced objects, single and multi-dimensional arrays. Every length
// and count is checked against the bytes left, nesting is bounded, and the memory used stays
// proportional to the input.
#include "save/nrbf_records.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bm::nrbf {

class Cursor;

// A member or array element as it appears in the stream.
struct Value {
  enum class Kind : uint8_t { Null, Reference, Primitive };
  Kind kind = Kind::Null;
  PrimitiveType type = PrimitiveType::Null;  // Primitive
  uint32_t size = 0;                         // Primitive: bytes at raw
  uint32_t nulls = 1;                        // Null: how many elements the run covers
  int32_t ref = 0;                           // Reference: object id
  const uint8_t* raw = nullptr;              // Primitive: the value's bytes in the buffer

  // Integer value of any integral primitive; nothing for other kinds and types.
  std::optional<int64_t> Integer() const;
  std::optional<bool> Boolean() const;
};

struct MemberInfo {
  std::string_view name;
  BinaryType type = BinaryType::Object;  // Object when the class record carries no types
  PrimitiveType primitive = PrimitiveType::Null;
};

struct Object {
  enum class Kind : uint8_t { Class, String, PrimitiveArray, ValueArray };
  int32_t id = 0;
  Kind kind = Kind::Class;
  // Arrays: one dimension with lower bound 0 (what a typed array member holds).
  bool singleDimension = false;
  PrimitiveType elementType = PrimitiveType::Null;  // PrimitiveArray
  uint32_t meta = 0;                                // Class: index of its metadata
  uint32_t first = 0;   // Class, ValueArray: first value; String, PrimitiveArray: buffer offset
  uint32_t count = 0;   // Class: members; ValueArray: values (runs); String: bytes
  uint32_t length = 0;  // arrays: elements
};

class NrbfReader {
 public:
  // Parses one stream, header to message end. False when the bytes are not a well-formed
  // stream. The buffer must outlive the reader's results.
  bool Parse(std::span<const uint8_t> bytes);

  // The object the header names as root, if the stream holds it.
  const Object* Root() const { return Find(rootId_); }
  // Inline: the mapping looks up every array and name through it.
  const Object* Find(int32_t id) const {
    if (!index_.empty()) return FindSorted(id);
    const auto slot = static_cast<size_t>(id);
    if (id < 0 || slot >= dense_.size() || dense_[slot] == 0) return nullptr;
    return &objects_[dense_[slot] - 1];
  }

  std::string_view ClassName(const Object& object) const;
  std::span<const MemberInfo> Members(const Object& object) const;
  // Class: one value per member. ValueArray: the element runs, in order.
  std::span<const Value> Values(const Object& object) const;
  std::string_view Text(const Object& object) const;
  // PrimitiveArray of a fixed-size type: element i, read like a member value.
  Value Element(const Object& array, uint32_t index) const;
  // PrimitiveArray of a fixed-size type: all element bytes, little-endian; else empty.
  std::span<const uint8_t> ElementBytes(const Object& array) const;

 private:
  struct ClassMeta {
    std::string_view name;
    uint32_t firstMember = 0;
    uint32_t memberCount = 0;
  };

  const Object* FindSorted(int32_t id) const;

  bool ReadValue(Cursor& in, int depth, Value& out);
  bool ReadObject(Cursor& in, RecordType type, int depth, int32_t& id);
  bool ReadClass(Cursor& in, RecordType type, int depth, int32_t& id);
  bool ReadMemberTypes(Cursor& in, const ClassMeta& meta);
  bool ReadMembers(Cursor& in, const ClassMeta& meta, int depth, uint32_t first);
  bool ReadPrimitiveArray(Cursor& in, Object& array, PrimitiveType type, uint32_t length);
  bool ReadValueArray(Cursor& in, Object& array, uint32_t length, int depth);
  bool ReadBinaryArray(Cursor& in, int depth, int32_t& id);
  bool Register(Object object);
  bool Spend(uint64_t values);
  bool BuildIndex();

  std::span<const uint8_t> bytes_;
  int32_t rootId_ = 0;
  uint64_t budget_ = 0;
  std::vector<Object> objects_;
  // Object id -> objects_ after Parse: a direct table while the ids are small (as writers hand
  // them out), else pairs sorted by id.
  std::vector<uint32_t> dense_;
  std::vector<std::pair<int32_t, uint32_t>> index_;
  std::vector<ClassMeta> metas_;
  std::vector<MemberInfo> members_;
  std::vector<Value> values_;
  std::unordered_map<int32_t, uint32_t> metaByObject_;  // class object id -> metas_
  std::vector<std::vector<Value>> scratch_;             // array runs being read, per depth
};

}  // namespace bm::nrbf
