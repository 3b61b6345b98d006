/*
 * When escape goes down, walks the buttons in order and stops at the first whose Click() takes the
 * press.
 */
#include "platform/ui/escape_key.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm::ui {

void EscapeKey::Update() {
  if (!scene().input().GetKeyDown("escape")) return;
  for (const engine::Ref<Button>& ref : buttons) {
    Button* button = ref.get();
    if (button && button->enabled() && button->Click()) return;
  }
}

}  // namespace bm::ui
