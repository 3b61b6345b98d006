/*
 * Runs a button's listeners when a press is accepted, and splits text with inline sprite tags into
 * ordered segments.
 */
#include "platform/ui/widgets.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/engine/input_tape.hpp"
#include "platform/engine/log.hpp"

namespace bm::ui {

bool Button::Click() {
  if (!interactable || !gameObject().activeInHierarchy()) return false;
  // Recorded before the listeners run, so the press precedes whatever they cause.
  engine::InputTape::Record(engine::TapeEvent::Press(gameObject().id(), gameObject().name()));
  engine::GameCodeScope game;
  // Listeners may reload the scene or destroy this button: copy them first.
  const auto listeners = onClick_;
  for (const auto& listener : listeners) {
    // Caught per listener, so one that throws does not stop the rest; the press still counts as
    // taken.
    try {
      listener();
    } catch (const std::exception& e) {
      log::Error("button {}: {}", gameObject().name(), e.what());
    }
  }
  return true;
}

// With a tag naming G between a and b, the result is text a, sprite G, text b. A tag without its
// closing quote and bracket stays in the trailing plain text, and empty input gives no segments.
std::vector<RichSegment> ParseRichText(const std::string& text) {
  std::vector<RichSegment> out;
  static const std::string kOpen = "<sprite name=\"";
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t tag = text.find(kOpen, pos);
    if (tag == std::string::npos) break;
    const size_t nameEnd = text.find("\">", tag + kOpen.size());
    if (nameEnd == std::string::npos) break;
    if (tag > pos) out.push_back({false, text.substr(pos, tag - pos)});
    out.push_back({true, text.substr(tag + kOpen.size(), nameEnd - tag - kOpen.size())});
    pos = nameEnd + 2;
  }
  if (pos < text.size()) out.push_back({false, text.substr(pos)});
  return out;
}

}  // namespace bm::ui
