#include "app/replay_state.hpp"

#include <string_view>

#include "app/state_dump.hpp"
#include "platform/engine/bit_cast.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/random.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::app {
namespace {

// FNV-1a, 64 bits, folded to 32 when stored.
class Hasher {
 public:
  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * 0x100000001b3ull;
  }
  void Text(std::string_view t) {
    U64(t.size());
    Bytes(t.data(), t.size());
  }
  void U64(uint64_t v) { Bytes(&v, sizeof v); }
  void F32(float v) { U64(bm::engine::BitCast<uint32_t>(v)); }
  void Vec(const glm::vec3& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
  }
  uint32_t Folded() const { return static_cast<uint32_t>(h_ ^ (h_ >> 32)); }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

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

}  // namespace

struct ReplayState::Sections {
  StateDump dump;
};

ReplayState::ReplayState() : sections_(new Sections) { AddGameSections(sections_->dump); }

ReplayState::~ReplayState() { delete sections_; }

uint32_t ReplayState::HashObject(const engine::GameObject& o) {
  Hasher h;
  h.Text(o.name());
  h.Text(o.tag());
  h.U64(o.activeSelf() ? 1 : 0);
  const engine::ObjectId parent = o.parent() ? o.parent()->id() : engine::ObjectId{};
  h.U64((static_cast<uint64_t>(parent.index) << 32) | parent.generation);
  const engine::Transform& t = o.transform();
  h.Vec(t.localPosition());
  const glm::quat& q = t.localRotation();
  h.F32(q.w);
  h.F32(q.x);
  h.F32(q.y);
  h.F32(q.z);
  h.Vec(t.localScale());
  for (const auto& c : o.components()) {
    h.Text(c->TypeName());
    h.U64(c->enabled() ? 1 : 0);
    if (const auto* text = dynamic_cast<const ui::Text*>(c.get())) h.Text(text->text);
    if (const auto* button = dynamic_cast<const ui::Button*>(c.get())) h.U64(button->interactable ? 1 : 0);
  }
  return h.Folded();
}

std::vector<replay::StateEntry> ReplayState::Capture(engine::Scene& scene) const {
  std::vector<replay::StateEntry> out;
  out.reserve(scene.objectCount() + 2 + std::size(kSections));
  scene.ForEachObject([&out](engine::GameObject& o) {
    out.push_back({o.id().index, o.id().generation, o.name(), HashObject(o)});
  });
  uint32_t key = replay::kFirstExtraKey;
  {
    Hasher h;
    const engine::Random::State s = engine::Random::Shared().state();
    h.U64(s.a);
    h.U64(s.b);
    out.push_back({key++, 0, "the shared random generator", h.Folded()});
  }
  {
    Hasher h;
    const engine::Time& time = scene.time();
    h.U64(bm::engine::BitCast<uint64_t>(time.time));
    h.U64(static_cast<uint64_t>(time.frameCount));
    h.U64(static_cast<uint64_t>(time.stepCount));
    out.push_back({key++, 0, "the game clock", h.Folded()});
  }
  const nlohmann::json all = sections_->dump.Build(scene);
  for (const char* name : kSections) {
    Hasher h;
    if (all.contains(name)) {
      nlohmann::json value = all[name];
      DropOutsideValues(name, value);
      h.Text(value.dump());
    }
    out.push_back({key++, 0, std::string("the dump section ") + name, h.Folded()});
  }
  return out;
}

}  // namespace bm::app
