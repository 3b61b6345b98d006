/*
 * On key down, tries the buttons in list order; one that is gone, disabled or refuses the click is
 * passed over.
 */
#include "platform/ui/button_key.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm::ui {

void ButtonKey::Update() {
  if (!scene().input().GetKeyDown(key)) return;
  for (const engine::Ref<Button>& ref : buttons) {
    Button* button = ref.get();
    if (button && button->enabled() && button->Click()) return;
  }
}

}  // namespace bm::ui
