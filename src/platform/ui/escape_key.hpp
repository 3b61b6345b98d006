#pragma once
// Escape, the desktop's back key: presses the first of its buttons that is shown and
// interactable (the in-run back control, or the close control of an open panel).
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/object_ref.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::ui {

class EscapeKey : public engine::Component {
  BM_COMPONENT(EscapeKey)
 public:
  std::vector<engine::Ref<Button>> buttons;
  void Update() override;
};

}  // namespace bm::ui
