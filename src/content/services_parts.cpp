#include "content/scene_parts.hpp"
#include "platform/ui/widgets.hpp"
#include "services/attribution_starter.hpp"
#include "services/cmp_manager.hpp"
#include "services/crash_report_starter.hpp"
#include "services/new_json_reader.hpp"
#include "services/prevent_screen_capture.hpp"

namespace bm::content {
namespace {

// The guard only needs to know that a menu text is set; the menu's title serves.
engine::GameObject* MenuText(const SceneParts& parts) {
  if (!parts.mainMenu) return nullptr;
  for (engine::GameObject* child : parts.mainMenu->children()) {
    if (child->name() == "MenuTitle") return child;
  }
  for (engine::GameObject* child : parts.mainMenu->children()) {
    if (child->GetComponent<ui::Text>()) return child;
  }
  return nullptr;
}

}  // namespace

// Built before the GM object, so the shared instances exist before the gate's first check.
void BuildServicesParts(SceneParts& parts) {
  engine::Scene& scene = *parts.scene;
  scene.CreateObject("PreventScreenCapture").AddComponent<PreventScreenCapture>().targetTextForPrevention =
      MenuText(parts);
  scene.CreateObject("CMPManager").AddComponent<CMPManager>();
  scene.CreateObject("AttributionStarter").AddComponent<AttributionStarter>();
  scene.CreateObject("CrashReportStarter").AddComponent<CrashReportStarter>();
  auto& reader = scene.CreateObject("WebReader");
  reader.AddComponent<NewJSONReader>();
  parts.webReader = &reader;
}

}  // namespace bm::content
