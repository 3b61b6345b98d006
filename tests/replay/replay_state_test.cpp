// The state a replay checks: an object's hash keeps the value replays already on disk hold, and
// a capture that reuses the hashes of objects that did not change still sees every change of
// every hashed field, on the object that changed and no other.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/replay_state.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::app {
namespace {

class Plain : public engine::Component {
  BM_COMPONENT(Plain)
};

struct World {
  engine::Scene scene;
  engine::GameObject& label = scene.CreateObject("Label");
  engine::GameObject& other = scene.CreateObject("Other");
  ui::Text& text = label.AddComponent<ui::Text>();
  ui::Button& button = label.AddComponent<ui::Button>();
  Plain& plain = other.AddComponent<Plain>();

  World() {
    label.SetTag("UI");
    label.transform().SetLocalPosition({1.0f, 2.0f, 3.0f});
    text.text = "300";
    button.interactable = false;
  }
};

uint32_t HashIn(const std::vector<replay::StateEntry>& entries, const engine::GameObject& o) {
  for (const auto& e : entries) {
    if (e.key == o.id().index) return e.hash;
  }
  ADD_FAILURE() << o.name() << " is not in the capture";
  return 0;
}

TEST(ReplayState, AnObjectHashesAsReplaysOnDiskHoldIt) {
  World w;
  // FNV-1a over name, tag, active flag, parent, local position, rotation (w, x, y, z), scale,
  // then each component's type name, switch, and a text's text or a button's interactable flag.
  EXPECT_EQ(ReplayState::HashObject(w.label), 0x9e6d99bfu);
  ReplayState state;
  EXPECT_EQ(HashIn(state.Capture(w.scene), w.label), 0x9e6d99bfu);
}

TEST(ReplayState, EveryChangeOfAHashedFieldIsSeenByTheNextCapture) {
  struct Case {
    const char* what;
    std::function<void(World&)> change;
  };
  const Case cases[] = {
      {"name", [](World& w) { w.label.SetName("Label2"); }},
      {"tag", [](World& w) { w.label.SetTag("Other"); }},
      {"own active flag", [](World& w) { w.label.SetActive(false); }},
      {"parent", [](World& w) { w.label.SetParent(&w.other); }},
      {"position",
       [](World& w) {
         w.label.transform().SetLocalPosition({1.0f, 2.0f, 3.5f});
       }},
      {"rotation",
       [](World& w) {
         w.label.transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
       }},
      {"scale",
       [](World& w) {
         w.label.transform().SetLocalScale({2.0f, 1.0f, 1.0f});
       }},
      {"a component switched off", [](World& w) { w.button.SetEnabled(false); }},
      {"a text of the same length", [](World& w) { w.text.text = "301"; }},
      {"a button made pressable", [](World& w) { w.button.interactable = true; }},
      {"a component added", [](World& w) { w.label.AddComponent<Plain>(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    ReplayState state;
    std::vector<replay::StateEntry> entries;
    state.Capture(w.scene, entries);
    const uint32_t before = HashIn(entries, w.label);
    const uint32_t otherBefore = HashIn(entries, w.other);
    c.change(w);
    state.Capture(w.scene, entries);
    EXPECT_NE(HashIn(entries, w.label), before);
    EXPECT_EQ(HashIn(entries, w.label), ReplayState::HashObject(w.label));
    EXPECT_EQ(HashIn(entries, w.other), otherBefore);
    // And a state of its own sees the same.
    ReplayState fresh;
    EXPECT_EQ(HashIn(fresh.Capture(w.scene), w.label), HashIn(entries, w.label));
  }
}

TEST(ReplayState, AChangeUndoneHashesAsBefore) {
  World w;
  ReplayState state;
  std::vector<replay::StateEntry> entries;
  state.Capture(w.scene, entries);
  const uint32_t before = HashIn(entries, w.label);
  w.text.text = "1000";
  state.Capture(w.scene, entries);
  EXPECT_NE(HashIn(entries, w.label), before);
  w.text.text = "300";
  state.Capture(w.scene, entries);
  EXPECT_EQ(HashIn(entries, w.label), before);
}

TEST(ReplayState, ADestroyedObjectLeavesTheCaptureAndANewOneInItsSlotIsHashedAfresh) {
  World w;
  ReplayState state;
  std::vector<replay::StateEntry> entries;
  state.Capture(w.scene, entries);
  const size_t count = entries.size();
  const engine::ObjectId was = w.other.id();
  w.scene.Destroy(w.other);
  w.scene.Flush();
  state.Capture(w.scene, entries);
  EXPECT_EQ(entries.size(), count - 1);
  for (const auto& e : entries) EXPECT_NE(e.key, was.index);
  engine::GameObject& again = w.scene.CreateObject("Again");
  state.Capture(w.scene, entries);
  EXPECT_EQ(HashIn(entries, again), ReplayState::HashObject(again));
  for (const auto& e : entries) {
    if (e.key == again.id().index) {
      EXPECT_EQ(e.name, "Again");
    }
  }
}

}  // namespace
}  // namespace bm::app
