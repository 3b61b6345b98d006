/*
 * Reads a whole MS-NRBF stream in one forward pass into flat tables of objects, class layouts,
 * members and values, then indexes the objects by id. Parse takes the top-level records and hands
 * each object to ReadObject; ReadValue calls back into ReadObject for objects written inline,
 * which become references in their slot. Names, strings and primitives stay as views or offsets
 * into the input, so the caller's buffer must outlive every use of the results. When Parse returns
 * false, the tables may be partly filled.
 */
#include "save/nrbf_reader.hpp"

#include "save/nrbf_cursor.hpp"

#include <algorithm>
#include <limits>

namespace bm::nrbf {
namespace {

// Inline objects nest through recursion; real streams stay a few levels deep.
constexpr int kMaxDepth = 64;
// Caps the loops over lengths and lower bounds in ReadBinaryArray; a .NET array has at most 32
// dimensions.
constexpr int32_t kMaxRank = 32;

// Types a value may carry; Null and String are not values of their own in member slots.
bool IsValueType(uint8_t type) { return type >= 1 && type <= 16 && type != 4; }

// Bytes per element of the fixed-size types; 0 for Char (UTF-8) and Decimal (text).
uint32_t FixedSize(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte: return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16: return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single: return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime: return 8;
    default: return 0;
  }
}

// The records that define an object with an id. ReadObject treats whatever it does not name as a
// class, so its callers must test the type here first.
bool IsObjectRecord(RecordType type) {
  switch (type) {
    case RecordType::ClassWithId:
    case RecordType::SystemClassWithMembers:
    case RecordType::ClassWithMembers:
    case RecordType::SystemClassWithMembersAndTypes:
    case RecordType::ClassWithMembersAndTypes:
    case RecordType::BinaryObjectString:
    case RecordType::BinaryArray:
    case RecordType::ArraySinglePrimitive:
    case RecordType::ArraySingleObject:
    case RecordType::ArraySingleString: return true;
    default: return false;
  }
}

}  // namespace

namespace {

// Moves past one UTF-8 character, taking its length from the lead byte: 0xE2 means two more bytes.
// A continuation byte or 0xF8 and above cannot lead, so it fails.
bool Utf8Char(Cursor& in) {
  uint8_t lead = 0;
  if (!in.U8(lead)) return false;
  if (lead < 0x80) return true;
  if (lead >= 0xC0 && lead < 0xE0) return in.Skip(1);
  if (lead >= 0xE0 && lead < 0xF0) return in.Skip(2);
  if (lead >= 0xF0 && lead < 0xF8) return in.Skip(3);
  return false;
}

// Notes where a primitive lies instead of decoding it; Value::Integer and Value::Boolean decode on
// request. Null and String have no bare form here and fail. `out` is overwritten even on failure.
bool ReadPrimitive(Cursor& in, PrimitiveType type, Value& out) {
  out = Value{};
  out.kind = Value::Kind::Primitive;
  out.type = type;
  out.raw = in.Here();
  const uint32_t start = in.Offset();
  if (uint32_t size = FixedSize(type)) {
    if (!in.Skip(size)) return false;
  } else if (type == PrimitiveType::Char) {
    if (!Utf8Char(in)) return false;
  } else if (type == PrimitiveType::Decimal) {
    std::string_view digits;
    if (!in.Text(digits)) return false;
  } else {
    return false;
  }
  // Taken from the distance moved, since Char and Decimal vary in size. A Decimal "1.5" has size
  // 4, because raw starts at its length prefix.
  out.size = in.Offset() - start;
  return true;
}

}  // namespace

// Widens the integer types to 64 bits; the cast to the type's own width restores the sign. The
// bytes FF FF give -1 as Int16 but 65535 as UInt16. Other types, such as Char, Double or DateTime,
// give nothing.
std::optional<int64_t> Value::Integer() const {
  if (kind != Kind::Primitive) return std::nullopt;
  switch (type) {
    case PrimitiveType::Byte: return raw[0];
    case PrimitiveType::SByte: return static_cast<int8_t>(raw[0]);
    case PrimitiveType::Int16: return static_cast<int16_t>(LittleEndian(raw, 2));
    case PrimitiveType::UInt16: return static_cast<int64_t>(LittleEndian(raw, 2));
    case PrimitiveType::Int32: return static_cast<int32_t>(LittleEndian(raw, 4));
    case PrimitiveType::UInt32: return static_cast<int64_t>(LittleEndian(raw, 4));
    case PrimitiveType::Int64: return static_cast<int64_t>(LittleEndian(raw, 8));
    case PrimitiveType::UInt64: {
      const uint64_t bits = LittleEndian(raw, 8);
      // A value above the int64_t maximum would come out negative, so it gives nothing.
      if (bits > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
      return static_cast<int64_t>(bits);
    }
    default: return std::nullopt;
  }
}

std::optional<bool> Value::Boolean() const {
  if (kind != Kind::Primitive || type != PrimitiveType::Boolean) return std::nullopt;
  return *raw != 0;
}

bool NrbfReader::Parse(std::span<const uint8_t> bytes) {
  bytes_ = bytes;
  rootId_ = 0;
  objects_.clear();
  index_.clear();
  dense_.clear();
  metas_.clear();
  members_.clear();
  values_.clear();
  metaByObject_.clear();
  // One run list per nesting depth, sized before reading starts: ReadValueArray holds a reference
  // into scratch_ while nested records are read, so the outer vector must not grow then. Accepted
  // depths run from 0 to kMaxDepth.
  if (scratch_.size() < kMaxDepth + 2) scratch_.resize(kMaxDepth + 2);
  // Values stored stay proportional to the input, even when null runs or reused metadata
  // make a few bytes stand for many slots.
  budget_ = 2 * static_cast<uint64_t>(bytes.size()) + 4096;

  // Offsets and table positions are kept in 32 bits, which this limit on the input makes
  // sufficient for every offset.
  if (bytes.size() > std::numeric_limits<int32_t>::max()) return false;
  Cursor in(bytes);
  uint8_t type = 0;
  int32_t headerId = 0, major = 0, minor = 0;
  if (!in.U8(type) || type != static_cast<uint8_t>(RecordType::SerializedStreamHeader)) return false;
  if (!in.I32(rootId_) || !in.I32(headerId) || !in.I32(major) || !in.I32(minor)) return false;
  // The format has a single version, 1.0.
  if (major != 1 || minor != 0) return false;

  // Library records are read only to get past them; their names are not kept. Reading ends at
  // MessageEnd, whatever bytes follow it.
  for (;;) {
    if (!in.U8(type)) return false;  // cut before the message end
    const auto record = static_cast<RecordType>(type);
    if (record == RecordType::MessageEnd) break;
    if (record == RecordType::BinaryLibrary) {
      int32_t libraryId = 0;
      std::string_view name;
      if (!in.I32(libraryId) || !in.Text(name)) return false;
      continue;
    }
    int32_t id = 0;
    // A bare null, reference or typed primitive belongs in a slot and fails at the top level. The
    // id is not needed here, as the object is already registered under it.
    if (!IsObjectRecord(record) || !ReadObject(in, record, 0, id)) return false;
  }

  return BuildIndex();
}

// Runs after all records are read, and is also where a repeated id makes the parse fail. Ids that
// are compact get a direct table, others a sorted list.
bool NrbfReader::BuildIndex() {
  // Starting low at 0 makes the test below fail as soon as one id is negative; high at -1 gives an
  // empty table when there are no objects.
  int64_t low = 0, high = -1;
  for (const Object& object : objects_) {
    low = std::min<int64_t>(low, object.id);
    high = std::max<int64_t>(high, object.id);
  }
  // Bounds the table's size by the number of objects: with 10 objects, ids up to 1063 use it,
  // while a single id of a million sends all of them to the sorted list.
  if (low >= 0 && high < static_cast<int64_t>(4 * objects_.size() + 1024)) {
    dense_.assign(static_cast<size_t>(high + 1), 0);
    for (uint32_t at = 0; at < objects_.size(); ++at) {
      uint32_t& slot = dense_[static_cast<size_t>(objects_[at].id)];
      if (slot != 0) return false;  // two objects, one id
      // Positions are stored plus one, so 0 can mean that no object has this id.
      slot = at + 1;
    }
    return true;
  }
  for (uint32_t at = 0; at < objects_.size(); ++at) index_.emplace_back(objects_[at].id, at);
  // Sorting puts equal ids next to each other, so comparing neighbours finds every duplicate.
  std::sort(index_.begin(), index_.end());
  for (size_t i = 1; i < index_.size(); ++i) {
    if (index_[i].first == index_[i - 1].first) return false;
  }
  return true;
}

// Position 0 is the lowest there is, so the search for (id, 0) lands on the id's entry if it
// exists. When BuildIndex chose the direct table, index_ is empty and this finds nothing.
const Object* NrbfReader::FindSorted(int32_t id) const {
  auto it = std::lower_bound(index_.begin(), index_.end(), std::pair<int32_t, uint32_t>(id, 0));
  if (it == index_.end() || it->first != id) return nullptr;
  return &objects_[it->second];
}

std::string_view NrbfReader::ClassName(const Object& object) const {
  if (object.kind != Object::Kind::Class) return {};
  return metas_[object.meta].name;
}

// The span points into members_ and holds until the next Parse.
std::span<const MemberInfo> NrbfReader::Members(const Object& object) const {
  if (object.kind != Object::Kind::Class) return {};
  const ClassMeta& meta = metas_[object.meta];
  return std::span<const MemberInfo>(members_).subspan(meta.firstMember, meta.memberCount);
}

// A class has one value per member. An array keeps each null run as one value, so its span can be
// shorter than array.length; a caller that counts positions must add up `nulls`.
std::span<const Value> NrbfReader::Values(const Object& object) const {
  if (object.kind != Object::Kind::Class && object.kind != Object::Kind::ValueArray) return {};
  return std::span<const Value>(values_).subspan(object.first, object.count);
}

std::string_view NrbfReader::Text(const Object& object) const {
  if (object.kind != Object::Kind::String) return {};
  return std::string_view(reinterpret_cast<const char*>(bytes_.data()) + object.first, object.count);
}

// The position is computed from the element size, so Char and Decimal arrays give an empty Value,
// as does an index past the end. An array of several dimensions is indexed flat, in stream order.
Value NrbfReader::Element(const Object& array, uint32_t index) const {
  const uint32_t size = FixedSize(array.elementType);
  if (array.kind != Object::Kind::PrimitiveArray || size == 0 || index >= array.length) return Value{};
  Value value;
  value.kind = Value::Kind::Primitive;
  value.type = array.elementType;
  value.size = size;
  value.raw = bytes_.data() + array.first + static_cast<size_t>(index) * size;
  return value;
}

// Three Int32 elements give 12 bytes, still little-endian as in the stream. The range lies inside
// the input because ReadPrimitiveArray has already skipped over it.
std::span<const uint8_t> NrbfReader::ElementBytes(const Object& array) const {
  const uint32_t size = FixedSize(array.elementType);
  if (array.kind != Object::Kind::PrimitiveArray || size == 0) return {};
  return bytes_.subspan(array.first, static_cast<size_t>(array.length) * size);
}

// Comparing before subtracting keeps the unsigned budget from wrapping. An input of 100 bytes may
// fill 4296 values.
bool NrbfReader::Spend(uint64_t values) {
  if (values > budget_) return false;
  budget_ -= values;
  return true;
}

// Callers register an object after its contents, so inline objects precede their owner in
// objects_. Duplicate ids are left to BuildIndex.
bool NrbfReader::Register(Object object) {
  objects_.push_back(object);
  return true;
}

// One record in a member or element slot: a null, a reference, a typed primitive or an
// inline object (registered in the table and referred to by its id).
bool NrbfReader::ReadValue(Cursor& in, int depth, Value& out) {
  // Loops only because library records may stand before the record that fills the slot.
  for (;;) {
    uint8_t type = 0;
    if (!in.U8(type)) return false;
    const auto record = static_cast<RecordType>(type);
    out = Value{};
    switch (record) {
      case RecordType::BinaryLibrary: {
        int32_t libraryId = 0;
        std::string_view name;
        if (!in.I32(libraryId) || !in.Text(name)) return false;
        continue;
      }
      case RecordType::ObjectNull: return true;
      case RecordType::ObjectNullMultiple256: {
        uint8_t count = 0;
        // A run must cover at least one slot, so a count of 0 is malformed.
        if (!in.U8(count) || count == 0) return false;
        out.nulls = count;
        return true;
      }
      case RecordType::ObjectNullMultiple: {
        uint32_t count = 0;
        if (!in.Count(count) || count == 0) return false;
        out.nulls = count;
        return true;
      }
      // The id is stored unresolved, since it may name an object that comes later in the stream.
      case RecordType::MemberReference: out.kind = Value::Kind::Reference; return in.I32(out.ref);
      case RecordType::MemberPrimitiveTyped: {
        uint8_t primitive = 0;
        if (!in.U8(primitive) || !IsValueType(primitive)) return false;
        return ReadPrimitive(in, static_cast<PrimitiveType>(primitive), out);
      }
      default: {
        if (!IsObjectRecord(record)) return false;
        int32_t id = 0;
        // The deeper level gives a nested array its own run list and counts towards kMaxDepth.
        if (!ReadObject(in, record, depth + 1, id)) return false;
        out.kind = Value::Kind::Reference;
        out.ref = id;
        return true;
      }
    }
  }
}

bool NrbfReader::ReadObject(Cursor& in, RecordType type, int depth, int32_t& id) {
  // Ends the recursion through ReadValue before a deeply nested input can exhaust the stack.
  if (depth > kMaxDepth) return false;
  switch (type) {
    case RecordType::BinaryObjectString: {
      std::string_view text;
      if (!in.I32(id) || !in.Text(text)) return false;
      Object object;
      object.id = id;
      object.kind = Object::Kind::String;
      // The cursor already stands past the text: 5 bytes ending at offset 40 start at 35.
      object.first = in.Offset() - static_cast<uint32_t>(text.size());
      object.count = static_cast<uint32_t>(text.size());
      return Register(object);
    }
    case RecordType::ArraySinglePrimitive: {
      uint32_t length = 0;
      uint8_t primitive = 0;
      if (!in.I32(id) || !in.Count(length) || !in.U8(primitive) || !IsValueType(primitive)) return false;
      Object array;
      array.id = id;
      array.singleDimension = true;
      if (!ReadPrimitiveArray(in, array, static_cast<PrimitiveType>(primitive), length)) return false;
      return Register(array);
    }
    case RecordType::ArraySingleObject:
    case RecordType::ArraySingleString: {
      uint32_t length = 0;
      if (!in.I32(id) || !in.Count(length)) return false;
      Object array;
      array.id = id;
      array.singleDimension = true;
      if (!ReadValueArray(in, array, length, depth)) return false;
      return Register(array);
    }
    case RecordType::BinaryArray: return ReadBinaryArray(in, depth, id);
    default: return ReadClass(in, type, depth, id);
  }
}

// Gets the layout, either from an earlier object or from the record itself, then reserves the
// value slots and reads the members into them.
bool NrbfReader::ReadClass(Cursor& in, RecordType type, int depth, int32_t& id) {
  uint32_t metaIndex = 0;
  if (!in.I32(id)) return false;
  // This record names an earlier object whose layout it shares. That object must have carried its
  // own layout; any other id fails.
  if (type == RecordType::ClassWithId) {
    int32_t metadataId = 0;
    if (!in.I32(metadataId)) return false;
    auto it = metaByObject_.find(metadataId);
    if (it == metaByObject_.end()) return false;
    metaIndex = it->second;
  } else {
    ClassMeta meta;
    if (!in.Text(meta.name) || !in.Count(meta.memberCount)) return false;
    if (meta.memberCount > in.Left()) return false;  // every name takes at least a byte
    // Nothing nested is read until all names are in, so a class's members form one unbroken
    // stretch of members_.
    meta.firstMember = static_cast<uint32_t>(members_.size());
    for (uint32_t i = 0; i < meta.memberCount; ++i) {
      MemberInfo member;
      if (!in.Text(member.name)) return false;
      members_.push_back(member);
    }
    const bool typed =
        type == RecordType::ClassWithMembersAndTypes || type == RecordType::SystemClassWithMembersAndTypes;
    // The types come before the library id in the stream, so these two steps cannot be swapped.
    if (typed && !ReadMemberTypes(in, meta)) return false;
    if (type == RecordType::ClassWithMembersAndTypes || type == RecordType::ClassWithMembers) {
      int32_t libraryId = 0;
      if (!in.I32(libraryId)) return false;
    }
    metaIndex = static_cast<uint32_t>(metas_.size());
    metas_.push_back(meta);
    // Entered before the members are read, so that an inline object among them can reuse the
    // layout, as the next node of a linked list does.
    metaByObject_.emplace(id, metaIndex);
  }

  // Copy: nested records may grow metas_ while the members are read.
  const ClassMeta meta = metas_[metaIndex];
  // Paid before the resize: reusing a layout of 1000 members and filling it with one null run
  // takes only 14 bytes of input.
  if (!Spend(meta.memberCount)) return false;
  Object object;
  object.id = id;
  object.kind = Object::Kind::Class;
  object.meta = metaIndex;
  object.first = static_cast<uint32_t>(values_.size());
  object.count = meta.memberCount;
  // The slots are reserved as one block up front; values of nested objects are appended after it,
  // so the block stays contiguous.
  values_.resize(values_.size() + meta.memberCount);
  if (!ReadMembers(in, meta, depth, object.first)) return false;
  return Register(object);
}

// The stream holds the type bytes of all members first, then the extra data of those that have
// some, hence two passes.
bool NrbfReader::ReadMemberTypes(Cursor& in, const ClassMeta& meta) {
  for (uint32_t i = 0; i < meta.memberCount; ++i) {
    uint8_t binary = 0;
    if (!in.U8(binary) || binary > static_cast<uint8_t>(BinaryType::PrimitiveArray)) return false;
    members_[meta.firstMember + i].type = static_cast<BinaryType>(binary);
  }
  for (uint32_t i = 0; i < meta.memberCount; ++i) {
    MemberInfo& member = members_[meta.firstMember + i];
    switch (member.type) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray: {
        uint8_t primitive = 0;
        if (!in.U8(primitive) || !IsValueType(primitive)) return false;
        member.primitive = static_cast<PrimitiveType>(primitive);
        break;
      }
      case BinaryType::SystemClass: {
        std::string_view className;
        // The class name is not kept, but it must be consumed to reach the next member's data.
        if (!in.Text(className)) return false;
        break;
      }
      case BinaryType::Class: {
        std::string_view className;
        int32_t libraryId = 0;
        if (!in.Text(className) || !in.I32(libraryId)) return false;
        break;
      }
      default: break;
    }
  }
  return true;
}

// Fills the slots from `first` on. One record may fill several members, so the index advances
// inside the body.
bool NrbfReader::ReadMembers(Cursor& in, const ClassMeta& meta, int depth, uint32_t first) {
  for (uint32_t i = 0; i < meta.memberCount;) {
    // By index: members_ and values_ may grow while a nested object is read.
    const MemberInfo member = members_[meta.firstMember + i];
    // Members declared primitive are bare bytes without a record type; all others start with one
    // and go through ReadValue.
    if (member.type == BinaryType::Primitive) {
      // Straight into its slot: a primitive holds no nested record that could move values_.
      if (!ReadPrimitive(in, member.primitive, values_[first + i])) return false;
      ++i;
      continue;
    }
    Value value;
    if (!ReadValue(in, depth, value)) return false;
    if (value.kind == Value::Kind::Null) {
      // A null run covers as many members as it counts.
      if (value.nulls > meta.memberCount - i) return false;
      // The run is spread out so that each member has its own slot. With 5 members and i at 2, a
      // run of 3 fills slots 2 to 4, and a run of 4 has failed above.
      const uint32_t run = value.nulls;
      value.nulls = 1;
      for (uint32_t k = 0; k < run; ++k) values_[first + i + k] = value;
      i += run;
    } else {
      values_[first + i] = value;
      ++i;
    }
  }
  return true;
}

bool NrbfReader::ReadPrimitiveArray(Cursor& in, Object& array, PrimitiveType type, uint32_t length) {
  array.kind = Object::Kind::PrimitiveArray;
  array.elementType = type;
  array.length = length;
  array.first = in.Offset();
  // Multiplying in 64 bits keeps a length near 2^31 times 8 from wrapping, so Skip compares the
  // true size with the bytes left.
  if (uint32_t size = FixedSize(type)) return in.Skip(static_cast<uint64_t>(length) * size);
  // Char and Decimal elements vary in size; each takes at least a byte.
  if (length > in.Left()) return false;
  // Only walks over the elements to find where the array ends; their values are not stored.
  for (uint32_t i = 0; i < length; ++i) {
    Value skipped;
    if (!ReadPrimitive(in, type, skipped)) return false;
  }
  return true;
}

// Elements gather in the scratch list first, because nested objects append to values_ in between;
// copying them at the end keeps the array's values together.
bool NrbfReader::ReadValueArray(Cursor& in, Object& array, uint32_t length, int depth) {
  std::vector<Value>& runs = scratch_[static_cast<size_t>(depth)];
  runs.clear();
  uint32_t filled = 0;
  while (filled < length) {
    // Read in place: nested records use the next depth's runs, never this one.
    Value& value = runs.emplace_back();
    if (!ReadValue(in, depth, value)) return false;  // each read takes at least a byte
    if (value.kind == Value::Kind::Null) {
      if (value.nulls > length - filled) return false;
      // Unlike in ReadMembers, the run stays one value: an array of 1000 nulls in a single run
      // ends with length 1000 and count 1.
      filled += value.nulls;
    } else {
      ++filled;
    }
  }
  // Charges the values stored rather than the declared length, so long null runs cost little.
  if (!Spend(runs.size())) return false;
  array.kind = Object::Kind::ValueArray;
  array.length = length;
  array.first = static_cast<uint32_t>(values_.size());
  array.count = static_cast<uint32_t>(runs.size());
  values_.insert(values_.end(), runs.begin(), runs.end());
  return true;
}

// Reads the general array record: shape, rank, lengths, optional lower bounds and element type.
// The elements then go to the same readers as those of the simpler array records.
bool NrbfReader::ReadBinaryArray(Cursor& in, int depth, int32_t& id) {
  uint8_t shape = 0;
  int32_t rank = 0;
  if (!in.I32(id) || !in.U8(shape) || shape > 5 || !in.I32(rank)) return false;
  if (rank < 1 || rank > kMaxRank) return false;
  uint64_t total = 1;
  for (int32_t d = 0; d < rank; ++d) {
    uint32_t length = 0;
    if (!in.Count(length)) return false;
    total *= length;
    // Checked after every dimension: the previous total and the new length are both below 2^31, so
    // their product fits 64 bits.
    if (total > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
  }
  // Shapes 3 to 5 carry lower bounds; single-offset with bound 0 is still a plain array.
  bool zeroBounds = true;
  if (shape >= 3) {
    for (int32_t d = 0; d < rank; ++d) {
      int32_t bound = 0;
      if (!in.I32(bound)) return false;
      zeroBounds = zeroBounds && bound == 0;
    }
  }
  uint8_t item = 0;
  // The element type is encoded like a single member in ReadMemberTypes, with its extra data right
  // behind it.
  if (!in.U8(item) || item > static_cast<uint8_t>(BinaryType::PrimitiveArray)) return false;
  MemberInfo itemInfo;
  itemInfo.type = static_cast<BinaryType>(item);
  if (itemInfo.type == BinaryType::Primitive || itemInfo.type == BinaryType::PrimitiveArray) {
    uint8_t primitive = 0;
    if (!in.U8(primitive) || !IsValueType(primitive)) return false;
    itemInfo.primitive = static_cast<PrimitiveType>(primitive);
  } else if (itemInfo.type == BinaryType::SystemClass || itemInfo.type == BinaryType::Class) {
    std::string_view className;
    int32_t libraryId = 0;
    if (!in.Text(className)) return false;
    if (itemInfo.type == BinaryType::Class && !in.I32(libraryId)) return false;
  }

  Object array;
  array.id = id;
  // Jagged shapes 1 and 4 are left out even at rank 1. Shape 3 with lower bound 0 counts, with
  // bound 1 it does not.
  array.singleDimension = rank == 1 && zeroBounds && (shape == 0 || shape == 3);
  const auto length = static_cast<uint32_t>(total);
  // Only Primitive elements are stored bare. With PrimitiveArray each element is itself an array,
  // so it is read as a record.
  const bool ok = itemInfo.type == BinaryType::Primitive ? ReadPrimitiveArray(in, array, itemInfo.primitive, length)
                                                         : ReadValueArray(in, array, length, depth);
  return ok && Register(array);
}

}  // namespace bm::nrbf
