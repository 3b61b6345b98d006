/*
 * Converts a SaveData to and from an NRBF byte stream, with kMembers as the one table that drives
 * writing, the expected class bytes and the lookup by name. Writing emits header, library, class
 * record, member values, then the arrays those values refer to, drawing object ids from one rising
 * counter. Reading first tries ShapedReader, a single pass that accepts just the writer's layout
 * and ids in rising order. If that declines, the stream is parsed from its start by NrbfReader,
 * and members are matched by name and converted one at a time. Both readers build a fresh record
 * and return nothing on failure, so callers do not see a half-filled one.
 */
#include "save/nrbf_save_stream.hpp"

#include "save/nrbf_cursor.hpp"
#include "save/nrbf_reader.hpp"
#include "save/nrbf_writer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

namespace bm {
namespace {

using nrbf::BinaryType;
using nrbf::Cursor;
using nrbf::NrbfReader;
using nrbf::NrbfWriter;
using nrbf::Object;
using nrbf::PrimitiveType;
using nrbf::RecordType;
using nrbf::Value;

// Selects both the wire form of a member and where its value lives. Number, NumberList and
// FlagList go through the pointers in MemberSpec. The other kinds are tied in code to one SaveData
// member each (firstGameLaunch, carCost, carNames, UniqueUserID), so each of those may appear only
// once in kMembers, or two entries would share storage.
enum class Field : uint8_t { Number, Flag, NumberList, FlagList, PriceTable, NameTable, Text };

// At most one of the three pointers is set, and it has to be the one its field kind uses, because
// the switches below dereference it without a check.
struct MemberSpec {
  std::string_view name;
  Field field;
  int32_t SaveData::*number = nullptr;
  std::optional<std::vector<int32_t>> SaveData::*numbers = nullptr;
  std::optional<std::vector<bool>> SaveData::*flags = nullptr;
};

// The class record's members, in file order.
const std::array<MemberSpec, 20> kMembers{{
    {"totalPoints", Field::Number, &SaveData::totalPoints},
    {"boostCost", Field::Number, &SaveData::boostCost},
    {"distanceCost", Field::Number, &SaveData::distanceCost},
    {"boostLevel", Field::Number, &SaveData::boostLevel},
    {"distanceLevel", Field::Number, &SaveData::distanceLevel},
    {"muteMusic", Field::Number, &SaveData::muteMusic},
    {"muteSounds", Field::Number, &SaveData::muteSounds},
    {"eventData", Field::NumberList, nullptr, &SaveData::eventData},
    {"isEventOnce", Field::FlagList, nullptr, nullptr, &SaveData::isEventOnce},
    {"carEventData", Field::NumberList, nullptr, &SaveData::carEventData},
    {"isCarEventOnce", Field::FlagList, nullptr, nullptr, &SaveData::isCarEventOnce},
    {"highestScore", Field::Number, &SaveData::highestScore},
    {"myCars", Field::Number, &SaveData::myCars},
    {"currentCar", Field::Number, &SaveData::currentCar},
    {"carCost", Field::PriceTable},
    {"carNames", Field::NameTable},
    {"firstGameLaunch", Field::Flag},
    {"UniqueUserID", Field::Text},
    {"unlockedCarsUsingOffertoro", Field::Number, &SaveData::unlockedCarsUsingOffertoro},
    {"rvWatched", Field::Number, &SaveData::rvWatched},
}};

// Root and library take the first two ids, so arrays, the inline text and names are numbered from
// 3 upward. ShapedReader depends on the root having the lowest object id.
constexpr int32_t kRecordId = 1;
constexpr int32_t kLibraryId = 2;
constexpr int32_t kFirstFreeId = 3;
// Keeps every length and object id inside the format's signed 32-bit fields.
constexpr size_t kMaxLength = std::numeric_limits<int32_t>::max() - 1024;
// A name table longer than this is not a car roster; it would only cost memory.
constexpr uint32_t kMaxNames = 4096;

// The default covers NumberList, FlagList and PriceTable, which share one wire form. PriceTable
// differs from NumberList only in its storage: an empty vector instead of an absent one.
BinaryType BinaryTypeOf(Field field) {
  switch (field) {
    case Field::Number:
    case Field::Flag: return BinaryType::Primitive;
    case Field::NameTable: return BinaryType::StringArray;
    case Field::Text: return BinaryType::String;
    default: return BinaryType::PrimitiveArray;
  }
}

// Only these two binary types are followed by a primitive type byte in the class record. A byte
// written for a String or StringArray member would shift everything after it.
bool HasPrimitiveInfo(Field field) {
  return BinaryTypeOf(field) == BinaryType::Primitive || BinaryTypeOf(field) == BinaryType::PrimitiveArray;
}

// Meaningful only where HasPrimitiveInfo holds; for Text and NameTable the Int32 it returns has no
// use.
PrimitiveType PrimitiveOf(Field field) {
  return field == Field::Flag || field == Field::FlagList ? PrimitiveType::Boolean : PrimitiveType::Int32;
}

// Has to pass before anything is written, since the writers below cast sizes to int32_t unchecked.
// The 1024 held back in kMaxLength leaves room for the ids that are not names: with the longest
// name table, the last name's id still stays below the int32_t maximum.
bool Fits(const SaveData& data) {
  // An absent list is written as a null record and has no length to check.
  auto fits = [](const auto& list) { return !list || list->size() <= kMaxLength; };
  if (!fits(data.eventData) || !fits(data.isEventOnce) || !fits(data.carEventData) || !fits(data.isCarEventOnce))
    return false;
  if (data.carCost.size() > kMaxLength || data.carNames.size() > kMaxLength) return false;
  if (data.UniqueUserID && data.UniqueUserID->size() > kMaxLength) return false;
  for (const auto& name : data.carNames) {
    if (name && name->size() > kMaxLength) return false;
  }
  return true;
}

// Names, binary types and primitive types are three consecutive blocks, each in kMembers order,
// hence three loops rather than one. ClassShape runs this same function, so a change to kMembers
// changes what is written and what the single pass expects together; streams with the former
// member set then go to the general reader.
void WriteClassRecord(NrbfWriter& w) {
  w.Record(RecordType::ClassWithMembersAndTypes);
  w.Int32(kRecordId);
  w.String("SaveData");
  w.Int32(static_cast<int32_t>(kMembers.size()));
  for (const MemberSpec& m : kMembers) w.String(m.name);
  for (const MemberSpec& m : kMembers) w.Byte(static_cast<uint8_t>(BinaryTypeOf(m.field)));
  for (const MemberSpec& m : kMembers) {
    if (HasPrimitiveInfo(m.field)) w.Byte(static_cast<uint8_t>(PrimitiveOf(m.field)));
  }
  w.Int32(kLibraryId);
}

// Also writes carCost. An empty vector still gives a complete record with length 0, which reads
// back as present but empty, unlike a null member.
void WriteNumbers(NrbfWriter& w, int32_t id, const std::vector<int32_t>& numbers) {
  w.Record(RecordType::ArraySinglePrimitive);
  w.Int32(id);
  w.Int32(static_cast<int32_t>(numbers.size()));
  w.Byte(static_cast<uint8_t>(PrimitiveType::Int32));
  for (int32_t n : numbers) w.Int32(n);
}

void WriteFlags(NrbfWriter& w, int32_t id, const std::vector<bool>& flags) {
  w.Record(RecordType::ArraySinglePrimitive);
  w.Int32(id);
  w.Int32(static_cast<int32_t>(flags.size()));
  w.Byte(static_cast<uint8_t>(PrimitiveType::Boolean));
  for (bool f : flags) w.Bool(f);
}

// Every present name is a text record of its own; runs of absent names collapse into one
// null record.
void WriteNames(NrbfWriter& w, int32_t id, const std::vector<std::optional<std::string>>& names, int32_t& nextId) {
  // The length counts elements, not records: the names "a", absent, absent, "b" give length 4 but
  // three records, namely a text, a null run of 2 and a text.
  w.Record(RecordType::ArraySingleString);
  w.Int32(id);
  w.Int32(static_cast<int32_t>(names.size()));
  uint32_t nulls = 0;
  for (const auto& name : names) {
    if (!name) {
      ++nulls;
      continue;
    }
    // The exchange hands over the run length and zeroes the counter in one step, so the next run
    // starts from 0.
    if (nulls > 0) w.NullRun(std::exchange(nulls, 0));
    w.ObjectString(nextId++, *name);
  }
  // A run that reaches the end of the table has no following name to flush it; without this the
  // records would cover fewer elements than the length promises.
  if (nulls > 0) w.NullRun(nulls);
}

// Remembers which id the class record promised for an array until the array itself is written.
struct PendingArray {
  const MemberSpec* member = nullptr;
  int32_t id = 0;
};

// Values in member order; arrays become references, written after the class record in id order.
void WriteValuesAndArrays(NrbfWriter& w, const SaveData& data) {
  // With every member present, the arrays eventData to carNames get ids 3 to 8, UniqueUserID gets
  // 9 and the names start at 10. An absent list or text uses no id, so those after it move down by
  // one.
  int32_t nextId = kFirstFreeId;
  std::array<PendingArray, kMembers.size()> pending{};
  size_t pendingCount = 0;
  // Hands out the id and queues the array under it in the same step, so every reference written
  // has exactly one array to match it. The queue has a slot per member and cannot overflow.
  auto refer = [&](const MemberSpec& m) {
    pending[pendingCount++] = {&m, nextId};
    w.Reference(nextId++);
  };
  for (const MemberSpec& m : kMembers) {
    switch (m.field) {
      case Field::Number: w.Int32(data.*m.number); break;
      case Field::Flag: w.Bool(data.firstGameLaunch); break;
      case Field::NumberList:
        if (data.*m.numbers)
          refer(m);
        else
          w.Record(RecordType::ObjectNull);
        break;
      case Field::FlagList:
        if (data.*m.flags)
          refer(m);
        else
          w.Record(RecordType::ObjectNull);
        break;
      case Field::PriceTable:
      // These two vectors are not optional, so an empty one becomes an empty array and never a
      // null.
      case Field::NameTable: refer(m); break;
      case Field::Text:
        if (data.UniqueUserID)
          w.ObjectString(nextId++, *data.UniqueUserID);
        else
          w.Record(RecordType::ObjectNull);
        break;
    }
  }
  // Runs after the value loop because the class record's values must be contiguous. By now all
  // array and text ids are taken, so WriteNames can continue with nextId and the ids still rise in
  // the order ShapedReader requires.
  for (size_t i = 0; i < pendingCount; ++i) {
    const MemberSpec& m = *pending[i].member;
    const int32_t id = pending[i].id;
    switch (m.field) {
      case Field::NumberList: WriteNumbers(w, id, *(data.*m.numbers)); break;
      case Field::FlagList: WriteFlags(w, id, *(data.*m.flags)); break;
      case Field::PriceTable: WriteNumbers(w, id, data.carCost); break;
      case Field::NameTable: WriteNames(w, id, data.carNames, nextId); break;
      default: break;
    }
  }
}

// ---- reading ----

// Streams usually keep our member order, so the member at the same position is tried first.
const MemberSpec* FindMember(std::string_view name, size_t position) {
  if (position < kMembers.size() && kMembers[position].name == name) return &kMembers[position];
  // Covers streams whose members are ordered differently or include others. A null result means
  // the name is unknown, and the caller skips that member.
  for (const MemberSpec& m : kMembers) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

// Accepts any integer width as long as the value fits: an Int64 holding 7 gives 7, while a UInt32
// holding 3000000000 gives nothing instead of wrapping to a negative number.
std::optional<int32_t> Int32Of(const Value& value) {
  const std::optional<int64_t> n = value.Integer();
  if (!n || *n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(*n);
}

// Lets ReadNumbers turn down an array by its element type up front, which also catches an empty
// array of the wrong type.
bool IsIntegerType(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Byte:
    case PrimitiveType::SByte:
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16:
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64: return true;
    default: return false;
  }
}

// The one-dimensional primitive array a member refers to, or nothing.
const Object* PrimitiveArrayOf(const NrbfReader& reader, const Value& value) {
  if (value.kind != Value::Kind::Reference) return nullptr;
  const Object* array = reader.Find(value.ref);
  if (!array || array->kind != Object::Kind::PrimitiveArray || !array->singleDimension) return nullptr;
  return array;
}

// Null gives an absent list, an array of any integer type gives its values, and everything else
// fails. On failure out may already hold part of the list, so the caller has to drop the whole
// record.
bool ReadNumbers(const NrbfReader& reader, const Value& value, std::optional<std::vector<int32_t>>& out) {
  if (value.kind == Value::Kind::Null) {
    out.reset();
    return true;
  }
  const Object* array = PrimitiveArrayOf(reader, value);
  if (!array || !IsIntegerType(array->elementType)) return false;
  out.emplace();
  if (array->elementType == PrimitiveType::Int32) {
    const std::span<const uint8_t> raw = reader.ElementBytes(*array);
    out->resize(array->length);
    for (size_t i = 0; i < out->size(); ++i) {
      // Assembling the bytes by shifts gives the same result on any host: 2C 01 00 00 becomes
      // 0x12C, which is 300. The bytes are widened to uint32_t first because shifting a promoted
      // int by 24 could reach its sign bit.
      const uint8_t* e = raw.data() + 4 * i;
      (*out)[i] =
          static_cast<int32_t>(uint32_t{e[0]} | uint32_t{e[1]} << 8 | uint32_t{e[2]} << 16 | uint32_t{e[3]} << 24);
    }
    return true;
  }
  // Other widths go element by element, and a single value outside int32_t rejects the whole
  // array.
  out->reserve(array->length);
  for (uint32_t i = 0; i < array->length; ++i) {
    const std::optional<int32_t> n = Int32Of(reader.Element(*array, i));
    if (!n) return false;
    out->push_back(*n);
  }
  return true;
}

bool ReadFlags(const NrbfReader& reader, const Value& value, std::optional<std::vector<bool>>& out) {
  if (value.kind == Value::Kind::Null) {
    out.reset();
    return true;
  }
  const Object* array = PrimitiveArrayOf(reader, value);
  if (!array || array->elementType != PrimitiveType::Boolean) return false;
  out.emplace(array->length);
  // The element type check above is what allows dereferencing the optional here without testing
  // it.
  for (uint32_t i = 0; i < array->length; ++i) (*out)[i] = *reader.Element(*array, i).Boolean();
  return true;
}

// Text is reached by object id; a null value is not a string here, so callers that accept null
// test for it first.
const Object* StringOf(const NrbfReader& reader, const Value& value) {
  if (value.kind != Value::Kind::Reference) return nullptr;
  const Object* text = reader.Find(value.ref);
  return text && text->kind == Object::Kind::String ? text : nullptr;
}

bool ReadText(const NrbfReader& reader, const Value& value, std::optional<std::string>& out) {
  if (value.kind == Value::Kind::Null) {
    out.reset();
    return true;
  }
  const Object* text = StringOf(reader, value);
  if (!text) return false;
  // Text is a view into the input buffer, so it is copied into a string that can outlive that
  // buffer.
  out.emplace(reader.Text(*text));
  return true;
}

// A null table and an empty one both come back as an empty vector. The kMaxNames check comes
// before the reserve because a null run of a few bytes can stand for a huge number of elements.
bool ReadNames(const NrbfReader& reader, const Value& value, std::vector<std::optional<std::string>>& out) {
  out.clear();
  if (value.kind == Value::Kind::Null) return true;
  if (value.kind != Value::Kind::Reference) return false;
  const Object* array = reader.Find(value.ref);
  if (!array || array->kind != Object::Kind::ValueArray || !array->singleDimension || array->length > kMaxNames)
    return false;
  out.reserve(array->length);
  for (const Value& element : reader.Values(*array)) {
    if (element.kind == Value::Kind::Null) {
      // One value may stand for many elements: a run with nulls at 3 appends three absent names,
      // keeping later names at their proper index.
      out.insert(out.end(), element.nulls, std::nullopt);
      continue;
    }
    const Object* text = StringOf(reader, element);
    if (!text) return false;
    out.emplace_back(std::in_place, reader.Text(*text));
  }
  return true;
}

// False means that a known member has an unusable type or value, and it fails the whole load. Null
// is accepted for the lists, the tables and the text, but not for Number or Flag.
bool Assign(const NrbfReader& reader, const MemberSpec& m, const Value& value, SaveData& out) {
  switch (m.field) {
    case Field::Number: {
      const std::optional<int32_t> n = Int32Of(value);
      if (n) out.*m.number = *n;
      return n.has_value();
    }
    case Field::Flag: {
      const std::optional<bool> b = value.Boolean();
      if (b) out.firstGameLaunch = *b;
      return b.has_value();
    }
    case Field::NumberList: return ReadNumbers(reader, value, out.*m.numbers);
    case Field::FlagList: return ReadFlags(reader, value, out.*m.flags);
    case Field::PriceTable: {
      std::optional<std::vector<int32_t>> prices;
      if (!ReadNumbers(reader, value, prices)) return false;
      // carCost cannot be absent, so a null array turns into an empty list and will be written
      // back as an empty array.
      out.carCost = prices ? std::move(*prices) : std::vector<int32_t>{};
      return true;
    }
    case Field::NameTable: return ReadNames(reader, value, out.carNames);
    case Field::Text: return ReadText(reader, value, out.UniqueUserID);
  }
  return false;
}

// ---- the single pass over our writer's shape ----
//
// The stream this game (and .NET's formatter, byte for byte) writes: libraries, the class record
// with exactly our members and types, values in member order with arrays referred to, then the
// arrays and message end. Read straight into the record, with every bound the general reader
// checks. Anything else, or anything that might read differently there, hands the stream to the
// general reader. Object ids must rise in the order the record names them (root, referred
// arrays, inline text, names), which is how writers hand them out and proves them distinct.

// The class record's bytes from its name to its types, as WriteClassRecord writes them.
const std::vector<uint8_t>& ClassShape() {
  static const std::vector<uint8_t> shape = [] {
    std::vector<uint8_t> bytes;
    NrbfWriter w(bytes);
    WriteClassRecord(w);
    // Without the record type and id in front and the library id behind.
    return std::vector<uint8_t>(bytes.begin() + 5, bytes.end() - 4);
  }();
  return shape;
}

// A reference seen among the values whose array has not been read yet.
struct Referred {
  const MemberSpec* member = nullptr;
  int32_t id = 0;
};

// Good for one Read, since the cursor, the highest id and the waiting list are not reset. When
// Read returns false the record may be partly filled and must be discarded.
class ShapedReader {
 public:
  explicit ShapedReader(std::span<const uint8_t> bytes) : in_(bytes) {}

  // False: not our shape (nothing is known about the stream then).
  bool Read(SaveData& data) {
    // The order is fixed: the class record is checked against the header's root id, and Values
    // fills the waiting list that the array records in the loop are matched with.
    int32_t rootId = 0;
    if (!Header(rootId) || !ClassRecord(rootId) || !Values(data)) return false;
    for (;;) {
      uint8_t type = 0;
      if (!in_.U8(type)) return false;
      switch (static_cast<RecordType>(type)) {
        // Message end counts only once every referred array has arrived; otherwise a member would
        // silently keep its starting value.
        case RecordType::MessageEnd: return waiting_ == 0;
        case RecordType::BinaryLibrary:
          if (!Library()) return false;
          break;
        case RecordType::ArraySinglePrimitive:
          if (!PrimitiveArray(data)) return false;
          break;
        case RecordType::ArraySingleString:
          if (!NameArray(data)) return false;
          break;
        default: return false;
      }
    }
  }

 private:
  // Only version 1.0 is taken. The header id is read to move past it and is not checked.
  bool Header(int32_t& rootId) {
    uint8_t type = 0;
    int32_t headerId = 0, major = 0, minor = 0;
    if (!in_.U8(type) || type != static_cast<uint8_t>(RecordType::SerializedStreamHeader)) return false;
    if (!in_.I32(rootId) || !in_.I32(headerId) || !in_.I32(major) || !in_.I32(minor)) return false;
    return major == 1 && minor == 0;
  }

  // Moves past a library record; neither its id nor its name affects the result.
  bool Library() {
    int32_t libraryId = 0;
    std::string_view name;
    return in_.I32(libraryId) && in_.Text(name);
  }

  bool ClassRecord(int32_t rootId) {
    uint8_t type = 0;
    for (;;) {
      if (!in_.U8(type)) return false;
      if (type != static_cast<uint8_t>(RecordType::BinaryLibrary)) break;
      if (!Library()) return false;
    }
    int32_t id = 0, libraryId = 0;
    if (type != static_cast<uint8_t>(RecordType::ClassWithMembersAndTypes) || !in_.I32(id) || id != rootId)
      return false;
    const std::vector<uint8_t>& shape = ClassShape();
    // One comparison covers the class name, member count, names and types, which is why Values can
    // then read in kMembers order without looking at any type. The length test first keeps memcmp
    // inside the buffer.
    if (in_.Left() < shape.size() || std::memcmp(in_.Here(), shape.data(), shape.size()) != 0) return false;
    in_.Skip(shape.size());
    // Every later object id has to be above the root's.
    lastId_ = id;
    return in_.I32(libraryId);
  }

  // Requiring a strict rise proves ids distinct with one stored number instead of a set: after 1,
  // 3, 4, a second 4 or a 2 is refused and the stream goes to the general reader.
  bool NewId(int32_t id) {
    if (id <= lastId_) return false;
    lastId_ = id;
    return true;
  }

  // A referred array, or a null one.
  bool Refer(const MemberSpec& m, bool& present) {
    uint8_t type = 0;
    int32_t id = 0;
    if (!in_.U8(type)) return false;
    present = type == static_cast<uint8_t>(RecordType::MemberReference);
    if (!present) return type == static_cast<uint8_t>(RecordType::ObjectNull);
    if (!in_.I32(id) || !NewId(id)) return false;
    // Values calls this at most once per member, so the array, sized to kMembers, has room.
    referred_[waiting_++] = {&m, id};
    return true;
  }

  // Reads the values back to back, as the matched types dictate. Absent members are reset or
  // cleared explicitly, while present arrays are filled later, when their records arrive.
  bool Values(SaveData& data) {
    for (const MemberSpec& m : kMembers) {
      bool present = false;
      switch (m.field) {
        case Field::Number: {
          if (!in_.I32(data.*m.number)) return false;
          break;
        }
        case Field::Flag: {
          uint8_t flag = 0;
          if (!in_.U8(flag)) return false;
          data.firstGameLaunch = flag != 0;
          break;
        }
        case Field::NumberList:
          if (!Refer(m, present)) return false;
          if (!present) (data.*m.numbers).reset();
          break;
        case Field::FlagList:
          if (!Refer(m, present)) return false;
          if (!present) (data.*m.flags).reset();
          break;
        case Field::PriceTable:
          if (!Refer(m, present)) return false;
          if (!present) data.carCost.clear();
          break;
        case Field::NameTable:
          if (!Refer(m, present)) return false;
          if (!present) data.carNames.clear();
          break;
        case Field::Text: {
          uint8_t type = 0;
          int32_t id = 0;
          std::string_view text;
          if (!in_.U8(type)) return false;
          if (type == static_cast<uint8_t>(RecordType::ObjectNull)) {
            data.UniqueUserID.reset();
            break;
          }
          // Only text written in place is accepted; a reference to a string elsewhere is left to
          // the general reader.
          if (type != static_cast<uint8_t>(RecordType::BinaryObjectString)) return false;
          if (!in_.I32(id) || !NewId(id) || !in_.Text(text)) return false;
          data.UniqueUserID.emplace(text);
          break;
        }
      }
    }
    return true;
  }

  // The member waiting for the array with this id, taken off the list.
  const MemberSpec* Claim(int32_t id) {
    for (uint32_t i = 0; i < waiting_; ++i) {
      if (referred_[i].id == id) {
        const MemberSpec* m = referred_[i].member;
        // Moves the last entry into the gap, so with 3, 4, 5 waiting, claiming 3 leaves 5, 4.
        // Order does not matter because the search is by id, and arrays may therefore arrive in
        // any order. A second array with the same id finds no entry and fails.
        referred_[i] = referred_[--waiting_];
        return m;
      }
    }
    return nullptr;
  }

  bool PrimitiveArray(SaveData& data) {
    int32_t id = 0;
    uint32_t length = 0;
    uint8_t element = 0;
    if (!in_.I32(id) || !in_.Count(length) || !in_.U8(element)) return false;
    const MemberSpec* m = Claim(id);
    if (!m) return false;
    // Taken before Skip moves the cursor, since this is where the elements begin.
    const uint8_t* raw = in_.Here();
    switch (m->field) {
      case Field::NumberList:
      case Field::PriceTable: {
        // Skip has to succeed before the resize, so the memory requested is backed by bytes
        // actually present. The product is 64-bit because in 32 bits a length of 0x40000000 times
        // 4 would wrap to 0 and pass.
        if (element != static_cast<uint8_t>(PrimitiveType::Int32) || !in_.Skip(uint64_t{4} * length)) return false;
        std::vector<int32_t>& numbers = m->field == Field::PriceTable ? data.carCost : (data.*m->numbers).emplace();
        numbers.resize(length);
        if constexpr (std::endian::native == std::endian::little) {
          // The stream is little-endian, so the bytes can be copied as they are here. An empty
          // vector's data() may be null, which memcpy must not be given.
          if (length > 0) std::memcpy(numbers.data(), raw, size_t{4} * length);
        } else {
          for (uint32_t i = 0; i < length; ++i)
            numbers[i] = static_cast<int32_t>(static_cast<uint32_t>(nrbf::LittleEndian(raw + 4 * i, 4)));
        }
        return true;
      }
      case Field::FlagList: {
        if (element != static_cast<uint8_t>(PrimitiveType::Boolean) || !in_.Skip(length)) return false;
        std::vector<bool>& flags = (data.*m->flags).emplace(length);
        // One byte per flag, and any nonzero byte counts as true.
        for (uint32_t i = 0; i < length; ++i) flags[i] = raw[i] != 0;
        return true;
      }
      default: return false;
    }
  }

  // Appends to carNames without clearing it, so it relies on the table being empty when the array
  // is reached.
  bool NameArray(SaveData& data) {
    int32_t id = 0;
    uint32_t length = 0;
    if (!in_.I32(id) || !in_.Count(length)) return false;
    const MemberSpec* m = Claim(id);
    if (!m || m->field != Field::NameTable || length > kMaxNames) return false;
    // Room for as many names as the bytes left can hold (a text takes at least six), so a
    // damaged length costs no more memory than the stream's size; null runs grow the table
    // only once read. The cursor is a local copy here, so it stays in registers through the
    // allocations.
    std::vector<std::optional<std::string>>& names = data.carNames;
    // The six bytes are the record type, a four-byte id and at least one length byte. With 60
    // bytes left, a claimed length of 4096 reserves only 11 entries.
    names.reserve(std::min<size_t>(length, in_.Left() / 6 + 1));
    Cursor in = in_;
    int64_t lastId = lastId_;
    // Counts elements, not records, so a null run can finish the table in one step.
    for (uint32_t filled = 0; filled < length;) {
      uint8_t type = 0;
      if (!in.U8(type)) return false;
      uint32_t nulls = 0;
      switch (static_cast<RecordType>(type)) {
        case RecordType::BinaryObjectString: {
          int32_t textId = 0;
          std::string_view text;
          if (!in.I32(textId) || textId <= lastId || !in.Text(text)) return false;
          lastId = textId;
          names.emplace_back(std::in_place, text);
          ++filled;
          // Leaves the switch and starts the next record, because a text has already counted
          // itself and must not reach the null handling below.
          continue;
        }
        case RecordType::ObjectNull: nulls = 1; break;
        case RecordType::ObjectNullMultiple256: {
          uint8_t count = 0;
          if (!in.U8(count)) return false;
          nulls = count;
          break;
        }
        case RecordType::ObjectNullMultiple:
          if (!in.Count(nulls)) return false;
          break;
        default: return false;
      }
      // A run of zero would make no progress, and one past the end would break the length: with 3
      // of 5 filled, a run of 3 is refused. Subtracting cannot underflow because filled is below
      // length here, whereas adding the run to filled could overflow.
      if (nulls == 0 || nulls > length - filled) return false;
      names.insert(names.end(), nulls, std::nullopt);
      filled += nulls;
    }
    // The local position and highest id must be stored back, or Read would go on from the start of
    // the names and accept ids already used. The failure paths skip this because the whole pass is
    // abandoned then.
    in_ = in;
    lastId_ = lastId;
    return true;
  }

  Cursor in_;
  int64_t lastId_ = 0;
  std::array<Referred, kMembers.size()> referred_{};
  uint32_t waiting_ = 0;
};

}  // namespace

// Replaces the contents of out but keeps its capacity, so a buffer can be reused between saves. On
// false, out is left empty.
bool WriteSaveStream(const SaveData& data, std::vector<uint8_t>& out) {
  out.clear();
  if (!Fits(data)) return false;
  // Only an estimate to limit regrowth; lists and names beyond it still fit, as the vector grows
  // on demand.
  out.reserve(2048 + 4 * (data.eventData ? data.eventData->size() : 0) +
              4 * (data.carEventData ? data.carEventData->size() : 0));
  NrbfWriter w(out);
  // The root id in the header must equal the id of the class record, since both readers find the
  // record through it.
  w.Header(kRecordId);
  w.Library(kLibraryId, kSaveLibraryName);
  WriteClassRecord(w);
  WriteValuesAndArrays(w, data);
  w.Record(RecordType::MessageEnd);
  return true;
}

// A record too large for the format yields an empty vector, which cannot be mistaken for a stream
// because even the smallest one has a header.
std::vector<uint8_t> WriteSaveStream(const SaveData& data) {
  std::vector<uint8_t> out;
  WriteSaveStream(data, out);
  return out;
}

// No result means only that the single pass declined, not that the stream is damaged;
// ReadSaveStreamGeneral may still read it.
std::optional<SaveData> ReadWriterShapedSaveStream(std::span<const uint8_t> bytes) {
  // One named result on every path, so it is built in place rather than moved out.
  std::optional<SaveData> data(std::in_place, SaveData::ZeroValues{});
  if (bytes.size() > std::numeric_limits<int32_t>::max() || !ShapedReader(bytes).Read(*data)) data.reset();
  return data;
}

// A damaged stream is thus read twice before it is given up, while one in the writer's shape never
// reaches the general reader.
std::optional<SaveData> ReadSaveStream(std::span<const uint8_t> bytes) {
  // One named result, so it is built in place rather than moved out.
  std::optional<SaveData> data = ReadWriterShapedSaveStream(bytes);
  if (!data) data = ReadSaveStreamGeneral(bytes);
  return data;
}

std::optional<SaveData> ReadSaveStreamGeneral(std::span<const uint8_t> bytes) {
  // Kept between calls: the table buffers keep their capacity, so a load allocates little.
  thread_local NrbfReader reader;
  if (!reader.Parse(bytes)) return std::nullopt;
  const Object* root = reader.Root();
  if (!root || root->kind != Object::Kind::Class || reader.ClassName(*root) != "SaveData") return std::nullopt;

  // Members the stream lacks keep these starting values, so a stream with fewer members still
  // loads.
  SaveData data{SaveData::ZeroValues{}};
  const auto members = reader.Members(*root);
  const auto values = reader.Values(*root);
  for (size_t i = 0; i < members.size(); ++i) {
    const MemberSpec* m = FindMember(members[i].name, i);
    // values[i] belongs to members[i], whatever position the name has in kMembers. Unknown members
    // are passed over, while a known one that cannot be converted rejects the stream. If a name
    // occurs twice, the later value wins.
    if (m && !Assign(reader, *m, values[i], data)) return std::nullopt;
  }
  return data;
}

}  // namespace bm
