#pragma once
// A key that stands for on-screen buttons: when it goes down it presses the first of its buttons
// that is shown and interactable. The desktop's back key (the in-run back control, or the close
// control of an open panel) and its main-button key (PLAY, REVIVE, ...) are two of these.
#include <string>
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/object_ref.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::ui {

class ButtonKey : public engine::Component {
  BM_COMPONENT(ButtonKey)
 public:
  std::string key;
  std::vector<engine::Ref<Button>> buttons;  // the first that can be pressed wins
  void Update() override;
};

}  // namespace bm::ui
