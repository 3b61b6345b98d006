#include "app/replay_state.hpp"

#include <sys/stat.h>

#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <typeinfo>

#include "app/state_dump.hpp"
#include "platform/engine/bit_cast.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/random.hpp"
#include "platform/storage/durable_file.hpp"
#include "platform/ui/widgets.hpp"
#include "save/save_system.hpp"

namespace bm::app {
namespace {

// FNV-1a, 64 bits, folded to 32 when stored.
class Hasher {
 public:
  static constexpr uint64_t kPrime = 0x100000001b3ull;

  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * kPrime;
  }
  void Text(std::string_view t) {
    U64(t.size());
    Bytes(t.data(), t.size());
  }
  // Its 8 bytes, low first. A zero byte only multiplies by the prime, so the zero bytes at the
  // top (most of a length, a flag or a widened float) are one multiplication together.
  void U64(uint64_t v) {
    static_assert(std::endian::native == std::endian::little, "the bytes are hashed as they lie in memory");
    int n = 0;
    for (; v != 0; v >>= 8, ++n) h_ = (h_ ^ (v & 0xff)) * kPrime;
    h_ *= kPowers[8 - n];
  }
  void F32(float v) { U64(bm::engine::BitCast<uint32_t>(v)); }
  void Vec(const glm::vec3& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
  }
  uint32_t Folded() const { return static_cast<uint32_t>(h_ ^ (h_ >> 32)); }

 private:
  static constexpr std::array<uint64_t, 9> kPowers = [] {
    std::array<uint64_t, 9> out{};
    out[0] = 1;
    for (size_t i = 1; i < out.size(); ++i) out[i] = out[i - 1] * kPrime;
    return out;
  }();
  uint64_t h_ = 0xcbf29ce484222325ull;
};

uint32_t HashOf(std::string_view bytes) {
  Hasher h;
  h.Bytes(bytes.data(), bytes.size());
  return h.Folded();
}

// The bytes an object's hash is taken over, in the order they are hashed: a text is its length
// (8 bytes) and its bytes, a float its bits widened to 8 bytes.
class Stream {
 public:
  explicit Stream(std::string& out) : out_(out) {}
  void Text(std::string_view t) {
    U64(t.size());
    out_.append(t.data(), t.size());
  }
  void U64(uint64_t v) { out_.append(reinterpret_cast<const char*>(&v), sizeof v); }
  void F32(float v) { U64(bm::engine::BitCast<uint32_t>(v)); }
  void Vec(const glm::vec3& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
  }

 private:
  std::string& out_;
};

// The object's fields in the order they are hashed, into a Stream or straight into a Hasher.
template <class Out>
void WriteObject(const engine::GameObject& o, Out& s) {
  s.Text(o.name());
  s.Text(o.tag());
  s.U64(o.activeSelf() ? 1 : 0);
  const engine::ObjectId parent = o.parent() ? o.parent()->id() : engine::ObjectId{};
  s.U64((static_cast<uint64_t>(parent.index) << 32) | parent.generation);
  const engine::Transform& t = o.transform();
  s.Vec(t.localPosition());
  const glm::quat& q = t.localRotation();
  s.F32(q.w);
  s.F32(q.x);
  s.F32(q.y);
  s.F32(q.z);
  s.Vec(t.localScale());
  for (const auto& each : o.components()) {
    const engine::Component& c = *each;
    s.Text(c.TypeName());
    s.U64(c.enabled() ? 1 : 0);
    // Both classes are final: the exact type is the test a cast would make.
    const std::type_info& type = typeid(c);
    if (type == typeid(ui::Text) && o.tag() != replay::kDeviceOutputTag) s.Text(static_cast<const ui::Text&>(c).text);
    if (type == typeid(ui::Button)) s.U64(static_cast<const ui::Button&>(c).interactable ? 1 : 0);
  }
}

void AppendObject(const engine::GameObject& o, std::string& out) {
  Stream s(out);
  WriteObject(o, s);
}

uint32_t HashFields(const engine::GameObject& o) {
  Hasher h;
  WriteObject(o, h);
  return h.Folded();
}

// A 64-bit fingerprint of the fields an object's hash covers, to tell cheaply whether any of
// them changed since the last capture. Two different sets of fields share one with a chance of
// about 2^-64, far below the 2^-32 with which two different states share the hash itself.
class Fingerprint {
 public:
  // Each step is one-to-one, so inputs that differ in a single word never meet.
  void Word(uint64_t w) {
    h_ = (h_ ^ w) * 0x9e3779b97f4a7c15ull;
    h_ ^= h_ >> 29;
  }
  void Text(std::string_view t) {
    Word(t.size());
    size_t i = 0;
    for (; i + 8 <= t.size(); i += 8) {
      uint64_t w;
      std::memcpy(&w, t.data() + i, 8);
      Word(w);
    }
    if (i < t.size()) {
      uint64_t w = 0;
      std::memcpy(&w, t.data() + i, t.size() - i);
      Word(w);
    }
  }
  void Floats(const float* f, size_t n) {
    for (size_t i = 0; i < n; i += 2) {
      uint64_t w = bm::engine::BitCast<uint32_t>(f[i]);
      if (i + 1 < n) w |= static_cast<uint64_t>(bm::engine::BitCast<uint32_t>(f[i + 1])) << 32;
      Word(w);
    }
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0x243f6a8885a308d3ull;
};

// ownFields: whether the object carries fields its change stamp does not follow (a text's text,
// a button's interactable flag).
uint64_t FingerprintOf(const engine::GameObject& o, bool& ownFields) {
  Fingerprint f;
  f.Text(o.name());
  f.Text(o.tag());
  const engine::ObjectId parent = o.parent() ? o.parent()->id() : engine::ObjectId{};
  f.Word((static_cast<uint64_t>(parent.index) << 32) | parent.generation);
  const engine::Transform& t = o.transform();
  const glm::quat& q = t.localRotation();
  const float pose[] = {t.localPosition().x, t.localPosition().y, t.localPosition().z, q.w, q.x, q.y, q.z,
                        t.localScale().x,    t.localScale().y,    t.localScale().z};
  f.Floats(pose, std::size(pose));
  f.Word(o.activeSelf() ? 1 : 0);
  for (const auto& each : o.components()) {
    const engine::Component& c = *each;
    // A type's name is one text per class: its address stands for it.
    f.Word(reinterpret_cast<uintptr_t>(c.TypeName().data()));
    const std::type_info& type = typeid(c);
    if (type == typeid(ui::Text)) {
      ownFields = true;
      f.Word(c.enabled() ? 3 : 2);
      if (o.tag() != replay::kDeviceOutputTag) f.Text(static_cast<const ui::Text&>(c).text);
    } else if (type == typeid(ui::Button)) {
      ownFields = true;
      f.Word((c.enabled() ? 5 : 4) | (static_cast<const ui::Button&>(c).interactable ? 8 : 0));
    } else {
      f.Word(c.enabled() ? 1 : 0);
    }
  }
  return f.value();
}

// The dump sections that carry game state; the others are sound, the window, time and the log.
constexpr const char* kSections[] = {"objects", "texts", "buttons", "car",   "camera", "timer",   "network",  "level",
                                     "garage",  "run",   "save",    "prefs", "ads",    "consent", "analytics"};

// Values that come from the wall clock or the system's randomness, not from the run.
void DropOutsideValues(const std::string& section, nlohmann::json& value) {
  if (!value.is_object()) return;
  if (section == "save") value.erase("UniqueUserID");
  if (section == "prefs") {
    for (const char* key : {"IABTCF_TCString", "ConsentTool_TCString", "ConsentTool_Created"}) value.erase(key);
  }
}

// What a file's entry looks like now: a write or a removal by anyone changes it.
struct FileMark {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified = 0;  // ns
  int64_t changed = 0;   // ns
  bool operator==(const FileMark&) const = default;

  static FileMark Of(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return {};
    const auto ns = [](const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return {true, info.st_dev, info.st_ino, info.st_size, ns(info.st_mtim), ns(info.st_ctim)};
  }
};

}  // namespace

bool SameJson(const nlohmann::json& a, const nlohmann::json& b) {
  using Type = nlohmann::json::value_t;
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Type::object: {
      if (a.size() != b.size()) return false;
      for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i.key() != j.key() || !SameJson(*i, *j)) return false;
      }
      return true;
    }
    case Type::array: {
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < a.size(); ++i) {
        if (!SameJson(a[i], b[i])) return false;
      }
      return true;
    }
    case Type::number_float:
      // By the bits: 0.0 and -0.0 are written differently, and NaN is never the same.
      return bm::engine::BitCast<uint64_t>(a.get<double>()) == bm::engine::BitCast<uint64_t>(b.get<double>()) &&
             a.get<double>() == a.get<double>();
    default: return a == b;
  }
}

struct ReplayState::Impl {
  StateDump dump;
  std::vector<std::string> sections;  // kSections
  std::vector<std::string> sectionNames;
  // By slot: the object's change stamp and the fingerprint of its hashed fields when last
  // looked at, and their hash.
  struct Slot {
    uint64_t stamp = 0;
    uint64_t fingerprint = 0;
    uint32_t hash = 0;
    bool filled = false;
    bool ownFields = false;  // the stamp does not cover all of them
  };
  std::vector<Slot> slots;
  // By section: its value and hash at the last capture; the same value keeps its hash.
  struct Section {
    bool filled = false;
    nlohmann::json value;
    uint32_t hash = 0;
  };
  std::vector<Section> last;
  // The save section is the file's record: while no write but an append went through the storage
  // module since it was last read and the file at the same path looks the same (inode, size,
  // change times: an append makes it longer, and something else may have replaced or removed
  // it), it is the same record.
  size_t saveSection = 0;
  std::string savePath;
  uint64_t saveWrites = 0;
  FileMark saveMark;
  std::optional<DumpScene> survey;  // kept for its storage
};

ReplayState::ReplayState() : impl_(std::make_unique<Impl>()) {
  AddGameSections(impl_->dump);
  for (const char* name : kSections) {
    if (std::string_view(name) == "save") impl_->saveSection = impl_->sections.size();
    impl_->sections.emplace_back(name);
    impl_->sectionNames.push_back(std::string("the dump section ") + name);
  }
  impl_->last.resize(impl_->sections.size());
}

ReplayState::~ReplayState() = default;

uint32_t ReplayState::HashObject(const engine::GameObject& o) {
  std::string bytes;
  AppendObject(o, bytes);
  return HashOf(bytes);
}

std::vector<replay::StateEntry> ReplayState::Capture(engine::Scene& scene) {
  std::vector<replay::StateEntry> out;
  Capture(scene, out);
  return out;
}

void ReplayState::Capture(engine::Scene& scene, std::vector<replay::StateEntry>& out) {
  Impl& m = *impl_;
  size_t n = 0;
  auto next = [&out, &n]() -> replay::StateEntry& {
    if (n == out.size()) out.emplace_back();
    return out[n++];
  };
  // One walk: the objects' hashes, and what the dump sections look up.
  if (m.survey) {
    m.survey->Reset(scene);
  } else {
    m.survey.emplace(scene);
  }
  DumpScene& survey = *m.survey;
  scene.ForEachObject([&](engine::GameObject& o) {
    survey.Visit(o);
    const engine::ObjectId id = o.id();
    if (id.index >= m.slots.size()) m.slots.resize(static_cast<size_t>(id.index) + 1);
    Impl::Slot& slot = m.slots[id.index];
    // The same stamp is the same object with the same fields, unless it has fields of its own.
    const uint64_t stamp = o.changeStamp();
    if (!slot.filled || slot.stamp != stamp || slot.ownFields) {
      bool ownFields = false;
      const uint64_t fingerprint = FingerprintOf(o, ownFields);
      if (!slot.filled || slot.fingerprint != fingerprint) slot.hash = HashFields(o);
      slot.stamp = stamp;
      slot.fingerprint = fingerprint;
      slot.filled = true;
      slot.ownFields = ownFields;
    }
    replay::StateEntry& e = next();
    e.key = id.index;
    e.generation = id.generation;
    e.name = o.name();
    e.hash = slot.hash;
  });
  survey.Surveyed();
  uint32_t key = replay::kFirstExtraKey;
  auto extra = [&](const std::string& name, uint32_t hash) {
    replay::StateEntry& e = next();
    e.key = key++;
    e.generation = 0;
    e.name = name;
    e.hash = hash;
  };
  {
    Hasher h;
    const engine::Random::State s = engine::Random::Shared().state();
    h.U64(s.a);
    h.U64(s.b);
    static const std::string kName = "the shared random generator";
    extra(kName, h.Folded());
  }
  {
    Hasher h;
    const engine::Time& time = scene.time();
    h.U64(bm::engine::BitCast<uint64_t>(time.time));
    h.U64(static_cast<uint64_t>(time.frameCount));
    h.U64(static_cast<uint64_t>(time.stepCount));
    static const std::string kName = "the game clock";
    extra(kName, h.Folded());
  }
  for (size_t i = 0; i < m.sections.size(); ++i) {
    if (i == m.saveSection) {
      const uint64_t writes = storage::RewriteCount();
      std::string path = SaveSystem::GetPath();
      const FileMark mark = FileMark::Of(path);
      if (m.last[i].filled && writes == m.saveWrites && path == m.savePath && mark == m.saveMark) {
        extra(m.sectionNames[i], m.last[i].hash);
        continue;
      }
      m.saveWrites = writes;
      m.savePath = std::move(path);
      m.saveMark = mark;
    }
    std::optional<nlohmann::json> value = m.dump.BuildOne(m.sections[i], survey);
    if (!value) {
      extra(m.sectionNames[i], Hasher().Folded());
      continue;
    }
    DropOutsideValues(m.sections[i], *value);
    Impl::Section& last = m.last[i];
    if (!last.filled || !SameJson(*value, last.value)) {
      // Writing the text and hashing it costs more than comparing with the last value.
      Hasher h;
      h.Text(value->dump());
      last = {true, std::move(*value), h.Folded()};
    }
    extra(m.sectionNames[i], last.hash);
  }
  out.resize(n);
}

}  // namespace bm::app
