/*
 * Builds the dump from named sections and spares them a walk over the scene each. Build hands one
 * DumpScene to its sections in turn; the first question about a type starts a walk that files the
 * components by class, and later questions read those lists. The lists hold plain pointers that
 * own nothing, so the scene must not change between the walk and the last question.
 */
#include "app/state_dump.hpp"

#include <algorithm>

#include "platform/ui/widgets.hpp"

namespace bm::app {

void DumpScene::Reset(engine::Scene& scene) {
  scene_ = &scene;
  surveyed_ = false;
  visited_ = 0;
  // Only the lists are emptied. The types keep their positions, so the indexes in typeIndex_ and
  // recent_ stay valid for the next walk.
  for (Type& t : types_) t.found.clear();
  exposed_.clear();
}

void DumpScene::Visit(const engine::GameObject& object) {
  for (const auto& c : object.components()) {
    const std::string_view name = c->TypeName();
    // The address of the name, not its text, picks one of 64 slots: 0x1008 shifted by 3 is 513,
    // which is slot 1. A match skips the hash map; two types that share a slot only overwrite each
    // other and cost a lookup.
    auto& [key, index] = recent_[(reinterpret_cast<uintptr_t>(name.data()) >> 3) % recent_.size()];
    if (key != name.data()) {
      // types_.size() is the position a new type is about to take, so index and entry agree.
      auto [it, added] = typeIndex_.try_emplace(name.data(), types_.size());
      if (added) types_.push_back({name, {}});
      key = name.data();
      index = it->second;
    }
    // The number runs on across all types, so lists of different types can later be merged back
    // into the walk's order.
    types_[index].found.push_back({visited_++, c.get()});
  }
}

void DumpScene::Survey() {
  if (surveyed_) return;
  scene_->ForEachObject([this](engine::GameObject& o) { Visit(o); });
  surveyed_ = true;
}

std::vector<DumpScene::Found> DumpScene::Listed(std::string_view typeName) {
  Survey();
  std::vector<Found> all;
  size_t lists = 0;
  for (const Type& t : types_) {
    // Compared as text here, since the caller's string need not lie at the address the class uses.
    if (t.name != typeName) continue;
    all.insert(all.end(), t.found.begin(), t.found.end());
    ++lists;
  }
  // Two classes of one name (only tests make them) come back in the walk's order too.
  if (lists > 1) std::sort(all.begin(), all.end(), [](const Found& a, const Found& b) { return a.order < b.order; });
  return all;
}

std::vector<engine::Component*> DumpScene::Of(std::string_view typeName) {
  std::vector<engine::Component*> out;
  for (const Found& f : Listed(typeName)) out.push_back(f.component);
  return out;
}

int DumpScene::CountActive(std::string_view typeName) {
  int n = 0;
  const engine::GameObject* last = nullptr;
  for (engine::Component* c : Of(typeName)) {
    // An object counts once, however many it carries (they come one after another).
    const engine::GameObject& o = c->gameObject();
    if (&o == last) continue;
    last = &o;
    if (o.activeInHierarchy()) ++n;
  }
  return n;
}

void StateDump::Add(std::string name, Section section) {
  for (auto& [n, s] : sections_) {
    if (n == name) {
      // Replacing in place keeps the section's position in the order.
      s = std::move(section);
      return;
    }
  }
  sections_.emplace_back(std::move(name), std::move(section));
}

void StateDump::Add(std::string name, std::function<nlohmann::json(engine::Scene&)> section) {
  Add(std::move(name), Section([section = std::move(section)](DumpScene& d) { return section(d.scene()); }));
}

bool StateDump::Has(const std::string& name) const {
  for (const auto& [n, s] : sections_) {
    if (n == name) return true;
  }
  return false;
}

nlohmann::json StateDump::Build(engine::Scene& scene) const {
  DumpScene survey(scene);
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [name, section] : sections_) out[name] = section(survey);
  return out;
}

// The caller brings the DumpScene, so several calls can share one walk. An unknown name gives
// nullopt, which differs from a section whose value is null.
std::optional<nlohmann::json> StateDump::BuildOne(const std::string& name, DumpScene& scene) const {
  for (const auto& [n, section] : sections_) {
    if (n == name) return section(scene);
  }
  return std::nullopt;
}

namespace {

// Gets one call per exposed reference. An empty reference is still entered, as null, in texts or
// objects; buttons gets an entry only when the object carries a Button.
class Collect final : public engine::Inspector {
 public:
  nlohmann::json objects = nlohmann::json::object();
  nlohmann::json texts = nlohmann::json::object();
  nlohmann::json buttons = nlohmann::json::object();

  void Field(std::string_view name, const engine::ObjectRef& ref, engine::FieldKind kind) override {
    const std::string key(name);
    engine::GameObject* o = ref.get();
    if (kind == engine::FieldKind::Text) {
      auto* text = o ? o->GetComponent<ui::Text>() : nullptr;
      texts[key] = text ? nlohmann::json(text->text) : nlohmann::json();
      return;
    }
    if (kind == engine::FieldKind::Audio) return;
    objects[key] = o ? nlohmann::json(o->activeSelf()) : nlohmann::json();
    if (auto* button = o ? o->GetComponent<ui::Button>() : nullptr) buttons[key] = button->interactable;
  }
};

}  // namespace

nlohmann::json ExposedObjects(DumpScene& scene, const std::vector<std::string>& types) { return scene.Exposed(types); }

nlohmann::json ExposedObjects(engine::Scene& scene, const std::vector<std::string>& types) {
  DumpScene survey(scene);
  // Returned by value, so the result outlives the local survey that holds the original.
  return ExposedObjects(survey, types);
}

const nlohmann::json& DumpScene::Exposed(const std::vector<std::string>& types) {
  for (const auto& [t, value] : exposed_) {
    // The list must match exactly; the same types in another order are worked out again.
    if (t == types) return value;
  }
  // Each component of the named types in the walk's order, inspected once per time its type is
  // named; a later field of the same name wins.
  std::vector<Found> all;
  for (const auto& t : types) {
    const std::vector<Found> of = Listed(t);
    all.insert(all.end(), of.begin(), of.end());
  }
  // With one type at 0 and 4 and another at 2, the result runs 0, 2, 4.
  std::stable_sort(all.begin(), all.end(), [](const Found& a, const Found& b) { return a.order < b.order; });
  Collect c;
  for (const Found& f : all) f.component->Inspect(c);
  exposed_.emplace_back(types, nlohmann::json{{"objects", c.objects}, {"texts", c.texts}, {"buttons", c.buttons}});
  // The reference holds only until a call with a new list, which may move the stored entries, or a
  // Reset.
  return exposed_.back().second;
}

}  // namespace bm::app
