#include "app/state_dump.hpp"

#include "platform/ui/widgets.hpp"

namespace bm::app {

void StateDump::Add(std::string name, Section section) {
  for (auto& [n, s] : sections_) {
    if (n == name) {
      s = std::move(section);
      return;
    }
  }
  sections_.emplace_back(std::move(name), std::move(section));
}

bool StateDump::Has(const std::string& name) const {
  for (const auto& [n, s] : sections_) {
    if (n == name) return true;
  }
  return false;
}

nlohmann::json StateDump::Build(engine::Scene& scene) const {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [name, section] : sections_) out[name] = section(scene);
  return out;
}

namespace {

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

Collect CollectFields(engine::Scene& scene, const std::vector<std::string>& types) {
  Collect c;
  scene.ForEachObject([&](engine::GameObject& o) {
    for (const auto& comp : o.components()) {
      for (const auto& t : types) {
        if (comp->TypeName() == t) comp->Inspect(c);
      }
    }
  });
  return c;
}

}  // namespace

nlohmann::json ExposedObjects(engine::Scene& scene, const std::vector<std::string>& types) {
  Collect c = CollectFields(scene, types);
  return {{"objects", c.objects}, {"texts", c.texts}, {"buttons", c.buttons}};
}

}  // namespace bm::app
