// The ad components on the game manager's object, and the revive and triple buttons wired to
// the rewarded ads.
#include <string>

#include "ads/ad_sdk_starter.hpp"
#include "ads/ads.hpp"
#include "ads/rewarded.hpp"
#include "content/scene_parts.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::content {
namespace {

ui::Button& ButtonNamed(const SceneParts& parts, const std::string& name) {
  engine::GameObject* o = parts.scene->FindByName(name, true);
  // Only a button under the canvas counts: names elsewhere in the scene are not UI.
  for (engine::GameObject* p = o; p; p = p->parent()) {
    if (p == parts.canvas) {
      if (auto* button = o->GetComponent<ui::Button>()) return *button;
      break;
    }
  }
  throw engine::MissingReference("no button " + name + " under the canvas");
}

}  // namespace

void BuildAdsParts(SceneParts& parts) {
  engine::GameObject& gm = *parts.gm;
  const engine::Ref<Rewarded> rewarded(&gm.AddComponent<Rewarded>());
  gm.AddComponent<ADS>();
  gm.AddComponent<AdSdkStarter>();
  ButtonNamed(parts, "button_Revive").AddListener([rewarded] { rewarded->ReviveButtonPressed(); });
  ButtonNamed(parts, "button_Triple").AddListener([rewarded] { rewarded->TripleButtonPressed(); });
}

}  // namespace bm::content
