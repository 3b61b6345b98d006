/*
 * Turns a save record into a binary object stream and back, with one member table driving both
 * directions. Writing first checks that the sizes fit, then emits the header, the library, the
 * class description and the member values; arrays appear there as references, and their contents
 * follow under the ids handed out on the way. Reading parses the stream into the reader's tables,
 * matches the root object's members by name and converts each into its record field. Unknown
 * members are skipped, but a known member of the wrong shape rejects the whole record, so callers
 * never see a half-read one.
 */
#include "progression/nrbf_save_stream.hpp"

#include "progression/nrbf_reader.hpp"
#include "progression/nrbf_writer.hpp"

#include <array>
#include <limits>
#include <utility>

namespace bm {
namespace {

using nrbf::BinaryType;
using nrbf::NrbfReader;
using nrbf::NrbfWriter;
using nrbf::Object;
using nrbf::PrimitiveType;
using nrbf::RecordType;
using nrbf::Value;

// Picks the encoding of a member. Flag, PriceTable, NameTable and Text are each tied to one fixed
// field of the record in the code below, so a second member of such a kind would also need a
// pointer in MemberSpec.
enum class Field : uint8_t { Number, Flag, NumberList, FlagList, PriceTable, NameTable, Text };

// The pointer has to match `field`: Number uses `number`, NumberList `numbers`, FlagList `flags`.
// The other kinds leave all three null, and the code must not go through a null one.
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

constexpr int32_t kRecordId = 1;
constexpr int32_t kLibraryId = 2;
// Arrays and texts draw their ids from here upwards; 1 and 2 are taken by the record and its
// library.
constexpr int32_t kFirstFreeId = 3;
// Keeps every length and object id inside the format's signed 32-bit fields.
constexpr size_t kMaxLength = std::numeric_limits<int32_t>::max() - 1024;
// A name table longer than this is not a car roster; it would only cost memory.
constexpr uint32_t kMaxNames = 4096;

BinaryType BinaryTypeOf(Field field) {
  switch (field) {
    case Field::Number:
    case Field::Flag: return BinaryType::Primitive;
    case Field::NameTable: return BinaryType::StringArray;
    case Field::Text: return BinaryType::String;
    // NumberList, FlagList and PriceTable end up here.
    default: return BinaryType::PrimitiveArray;
  }
}

// Only these two kinds carry an extra byte naming the element type; strings and string arrays have
// none, and writing one would shift everything after it.
bool HasPrimitiveInfo(Field field) {
  return BinaryTypeOf(field) == BinaryType::Primitive || BinaryTypeOf(field) == BinaryType::PrimitiveArray;
}

// Meaningful only where HasPrimitiveInfo holds; for names and text it would answer Int32.
PrimitiveType PrimitiveOf(Field field) {
  return field == Field::Flag || field == Field::FlagList ? PrimitiveType::Boolean : PrimitiveType::Int32;
}

// Runs before anything is written, because the writers below cast sizes to int32_t without a check
// of their own. Absent lists and texts pass.
bool Fits(const SaveData& data) {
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

void WriteClassRecord(NrbfWriter& w) {
  w.Record(RecordType::ClassWithMembersAndTypes);
  w.Int32(kRecordId);
  w.String("SaveData");
  w.Int32(static_cast<int32_t>(kMembers.size()));
  // Three separate passes: all names, then all kinds, then the element types. With the 20 members
  // here that is 20 names, 20 kind bytes and 18 element type bytes, since carNames and
  // UniqueUserID have none.
  for (const MemberSpec& m : kMembers) w.String(m.name);
  for (const MemberSpec& m : kMembers) w.Byte(static_cast<uint8_t>(BinaryTypeOf(m.field)));
  for (const MemberSpec& m : kMembers) {
    if (HasPrimitiveInfo(m.field)) w.Byte(static_cast<uint8_t>(PrimitiveOf(m.field)));
  }
  w.Int32(kLibraryId);
}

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
  w.Record(RecordType::ArraySingleString);
  w.Int32(id);
  w.Int32(static_cast<int32_t>(names.size()));
  // Absent names are counted until a present one or the end is reached. For {none, "A", "B", none,
  // none} this writes a run of 1, two texts and a run of 2.
  uint32_t nulls = 0;
  for (const auto& name : names) {
    if (!name) {
      ++nulls;
      continue;
    }
    if (nulls > 0) w.NullRun(std::exchange(nulls, 0));
    w.ObjectString(nextId++, *name);
  }
  // A run at the end of the table has no present name after it to flush it.
  if (nulls > 0) w.NullRun(nulls);
}

// Remembers which id a reference promised, so that the array written later carries the same one.
struct PendingArray {
  const MemberSpec* member = nullptr;
  int32_t id = 0;
};

// Values in member order; arrays become references, written after the class record in id order.
void WriteValuesAndArrays(NrbfWriter& w, const SaveData& data) {
  // With all four lists and the user id present, the lists get 3 to 6, carCost 7, carNames 8, the
  // user id 9, and the single names start at 10. An absent list or text uses no id, and the later
  // ones move down.
  int32_t nextId = kFirstFreeId;
  std::array<PendingArray, kMembers.size()> pending{};
  size_t pendingCount = 0;
  // Called at most once per member, so `pending` cannot overflow.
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
      // These tables cannot be absent in the record; an empty one is written as an array of length
      // 0, not as null.
      case Field::PriceTable:
      case Field::NameTable: refer(m); break;
      case Field::Text:
        // Text goes inline with its own id, so it never enters `pending`.
        if (data.UniqueUserID)
          w.ObjectString(nextId++, *data.UniqueUserID);
        else
          w.Record(RecordType::ObjectNull);
        break;
    }
  }
  for (size_t i = 0; i < pendingCount; ++i) {
    const MemberSpec& m = *pending[i].member;
    const int32_t id = pending[i].id;
    switch (m.field) {
      case Field::NumberList: WriteNumbers(w, id, *(data.*m.numbers)); break;
      case Field::FlagList: WriteFlags(w, id, *(data.*m.flags)); break;
      case Field::PriceTable: WriteNumbers(w, id, data.carCost); break;
      // The names take fresh ids from `nextId`, which by now lies beyond every id given to an
      // array.
      case Field::NameTable: WriteNames(w, id, data.carNames, nextId); break;
      default: break;
    }
  }
}

// ---- reading ----

// Streams usually keep our member order, so the member at the same position is tried first.
const MemberSpec* FindMember(std::string_view name, size_t position) {
  if (position < kMembers.size() && kMembers[position].name == name) return &kMembers[position];
  // A stream with another member order is still read, only with a search per name. Null tells the
  // caller to skip the member.
  for (const MemberSpec& m : kMembers) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

// Takes any integer the value can give but refuses one outside int32_t instead of cutting it:
// 3000000000 yields nothing.
std::optional<int32_t> Int32Of(const Value& value) {
  const std::optional<int64_t> n = value.Integer();
  if (!n || *n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(*n);
}

// Lets a number list be stored in another integer width; Int32Of then checks each element's range.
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

// Null makes the list absent, while an array of length 0 makes it present and empty. After a false
// return `out` may be partly filled, so the caller has to drop it.
bool ReadNumbers(const NrbfReader& reader, const Value& value, std::optional<std::vector<int32_t>>& out) {
  if (value.kind == Value::Kind::Null) {
    out.reset();
    return true;
  }
  const Object* array = PrimitiveArrayOf(reader, value);
  if (!array || !IsIntegerType(array->elementType)) return false;
  out.emplace();
  // The usual element type is decoded straight from the raw bytes, lowest byte first whatever the
  // machine's own order: B8 0B 00 00 gives 0x0BB8, which is 3000.
  if (array->elementType == PrimitiveType::Int32) {
    const std::span<const uint8_t> raw = reader.ElementBytes(*array);
    out->resize(array->length);
    for (size_t i = 0; i < out->size(); ++i) {
      const uint8_t* e = raw.data() + 4 * i;
      (*out)[i] =
          static_cast<int32_t>(uint32_t{e[0]} | uint32_t{e[1]} << 8 | uint32_t{e[2]} << 16 | uint32_t{e[3]} << 24);
    }
    return true;
  }
  out->reserve(array->length);
  for (uint32_t i = 0; i < array->length; ++i) {
    const std::optional<int32_t> n = Int32Of(reader.Element(*array, i));
    // One element out of range fails the whole list; skipping it would shift the later entries to
    // wrong indices.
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
  // Dereferencing without a test relies on the Boolean element type checked above.
  for (uint32_t i = 0; i < array->length; ++i) (*out)[i] = *reader.Element(*array, i).Boolean();
  return true;
}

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
  // Makes a string the record owns, since the reader's contents are replaced by the next parse.
  out.emplace(reader.Text(*text));
  return true;
}

bool ReadNames(const NrbfReader& reader, const Value& value, std::vector<std::optional<std::string>>& out) {
  out.clear();
  // A null table reads as an empty one.
  if (value.kind == Value::Kind::Null) return true;
  if (value.kind != Value::Kind::Reference) return false;
  const Object* array = reader.Find(value.ref);
  if (!array || array->kind != Object::Kind::ValueArray || !array->singleDimension || array->length > kMaxNames)
    return false;
  out.reserve(array->length);
  for (const Value& element : reader.Values(*array)) {
    if (element.kind == Value::Kind::Null) {
      // One null element can stand for a whole run, so it adds `nulls` absent names; this keeps
      // the later names at their car numbers.
      out.insert(out.end(), element.nulls, std::nullopt);
      continue;
    }
    const Object* text = StringOf(reader, element);
    if (!text) return false;
    out.emplace_back(std::in_place, reader.Text(*text));
  }
  return true;
}

// False means the value does not suit the member, and ReadSaveStream then gives up the record.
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
      // carCost is a plain vector, so the optional is only a stopover: null becomes an empty
      // table.
      std::optional<std::vector<int32_t>> prices;
      if (!ReadNumbers(reader, value, prices)) return false;
      out.carCost = prices ? std::move(*prices) : std::vector<int32_t>{};
      return true;
    }
    case Field::NameTable: return ReadNames(reader, value, out.carNames);
    case Field::Text: return ReadText(reader, value, out.UniqueUserID);
  }
  return false;
}

}  // namespace

// `out` is cleared first, so it is empty after a false return.
bool WriteSaveStream(const SaveData& data, std::vector<uint8_t>& out) {
  out.clear();
  if (!Fits(data)) return false;
  // Only an estimate to save regrowth: 4 bytes for each number of the two event lists, and a flat
  // amount for the rest.
  out.reserve(2048 + 4 * (data.eventData ? data.eventData->size() : 0) +
              4 * (data.carEventData ? data.carEventData->size() : 0));
  NrbfWriter w(out);
  // The header names the root by id before the record exists in the stream; the class record then
  // uses that id and refers to the library.
  w.Header(kRecordId);
  w.Library(kLibraryId, kSaveLibraryName);
  WriteClassRecord(w);
  WriteValuesAndArrays(w, data);
  w.Record(RecordType::MessageEnd);
  return true;
}

// An empty result means that the record did not fit.
std::vector<uint8_t> WriteSaveStream(const SaveData& data) {
  std::vector<uint8_t> out;
  WriteSaveStream(data, out);
  return out;
}

std::optional<SaveData> ReadSaveStream(std::span<const uint8_t> bytes) {
  // Kept between calls: the table buffers keep their capacity, so a load allocates little.
  thread_local NrbfReader reader;
  if (!reader.Parse(bytes)) return std::nullopt;
  const Object* root = reader.Root();
  if (!root || root->kind != Object::Kind::Class || reader.ClassName(*root) != "SaveData") return std::nullopt;

  // Starting from zeros keeps a member that the stream lacks from looking like a new player's:
  // without boostCost the result is 0, not the default price.
  SaveData data{SaveData::ZeroValues{}};
  const auto members = reader.Members(*root);
  const auto values = reader.Values(*root);
  for (size_t i = 0; i < members.size(); ++i) {
    const MemberSpec* m = FindMember(members[i].name, i);
    // `members` and `values` run in parallel, so the stream's own index picks the value even when
    // the member was found elsewhere in the table.
    if (m && !Assign(reader, *m, values[i], data)) return std::nullopt;
  }
  return data;
}

}  // namespace bm
