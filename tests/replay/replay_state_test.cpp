// The state a replay checks: an object's hash keeps the value replays already on disk hold, and
// a capture that reuses the hashes of objects that did not change still sees every change of
// every hashed field, on the object that changed and no other.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/replay_state.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"
#include "platform/storage/data_folder.hpp"
#include "platform/storage/durable_file.hpp"
#include "platform/ui/widgets.hpp"
#include "save/save_system.hpp"
#include "support/temp_folder.hpp"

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

struct Change {
  const char* what;
  std::function<void(World&)> apply;
};

// The change made between two captures of one state moves the hash of the object it is made on,
// to what hashing that object alone gives, and leaves the other object's hash alone. A fresh
// state sees the same hash.
void ExpectSeenOnlyOn(const Change& c, engine::GameObject& (*changed)(World&),
                      engine::GameObject& (*untouched)(World&)) {
  SCOPED_TRACE(c.what);
  World w;
  ReplayState state;
  std::vector<replay::StateEntry> entries;
  state.Capture(w.scene, entries);
  const uint32_t before = HashIn(entries, changed(w));
  const uint32_t untouchedBefore = HashIn(entries, untouched(w));
  c.apply(w);
  state.Capture(w.scene, entries);
  EXPECT_NE(HashIn(entries, changed(w)), before);
  EXPECT_EQ(HashIn(entries, changed(w)), ReplayState::HashObject(changed(w)));
  EXPECT_EQ(HashIn(entries, untouched(w)), untouchedBefore);
  ReplayState fresh;
  EXPECT_EQ(HashIn(fresh.Capture(w.scene), changed(w)), HashIn(entries, changed(w)));
}

engine::GameObject& LabelOf(World& w) { return w.label; }
engine::GameObject& OtherOf(World& w) { return w.other; }

TEST(ReplayState, AnObjectHashesAsReplaysOnDiskHoldIt) {
  World w;
  // FNV-1a over name, tag, active flag, parent, local position, rotation (w, x, y, z), scale,
  // then each component's type name, switch, and a text's text or a button's interactable flag.
  EXPECT_EQ(ReplayState::HashObject(w.label), 0x9e6d99bfu);
  ReplayState state;
  EXPECT_EQ(HashIn(state.Capture(w.scene), w.label), 0x9e6d99bfu);
}

// A capture hashes the fields directly instead of the bytes they are written as: the same value
// for every kind of byte pattern (zero bytes inside a number, long texts, negative zero).
TEST(ReplayState, ACaptureHashesEveryObjectAsItsBytesHash) {
  engine::Scene scene;
  engine::GameObject& parent = scene.CreateObject("P");
  const std::vector<std::function<void(engine::GameObject&)>> shapes = {
      [](engine::GameObject&) {},
      [](engine::GameObject& o) { o.SetName(std::string(256, 'n')); },
      [](engine::GameObject& o) { o.SetName(std::string(1, '\0') + "x"); },
      [](engine::GameObject& o) { o.SetTag(std::string(70000, 't')); },
      [&parent](engine::GameObject& o) { o.SetParent(&parent, false); },
      [](engine::GameObject& o) {
        o.transform().SetLocalPosition({-0.0f, 1e-45f, 3.4e38f});
      },
      [](engine::GameObject& o) {
        o.transform().SetLocalScale({256.0f, 0.5f, -2.0f});
      },
      [](engine::GameObject& o) {
        o.transform().SetEulerAngles({10.0f, 200.0f, -30.0f});
      },
      [](engine::GameObject& o) { o.AddComponent<ui::Text>().text = std::string(300, 'a'); },
      [](engine::GameObject& o) { o.AddComponent<ui::Button>().SetEnabled(false); },
      [](engine::GameObject& o) { o.AddComponent<Plain>(); },
  };
  std::vector<engine::GameObject*> made;
  for (size_t i = 0; i < shapes.size(); ++i) {
    made.push_back(&scene.CreateObject("O"));
    shapes[i](*made.back());
  }
  ReplayState state;
  const std::vector<replay::StateEntry> entries = state.Capture(scene);
  for (size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(HashIn(entries, *made[i]), ReplayState::HashObject(*made[i]));
  }
}

TEST(ReplayState, EveryChangeOfAHashedFieldIsSeenByTheNextCapture) {
  const Change changes[] = {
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
  for (const Change& c : changes) ExpectSeenOnlyOn(c, LabelOf, OtherOf);
}

// An object without texts or buttons keeps its hash by its change stamp alone: whatever is
// done to it through the engine is still seen.
TEST(ReplayState, EveryChangeOfAnObjectWithoutTextsIsSeenByTheNextCapture) {
  const Change changes[] = {
      {"name", [](World& w) { w.other.SetName("Other2"); }},
      {"tag", [](World& w) { w.other.SetTag("UI"); }},
      {"own active flag", [](World& w) { w.other.SetActive(false); }},
      {"parent", [](World& w) { w.other.SetParent(&w.label, false); }},
      {"moved in the world",
       [](World& w) {
         w.other.transform().Translate({0.0f, 0.0f, 0.25f}, engine::Space::World);
       }},
      {"turned",
       [](World& w) {
         w.other.transform().Rotate({0.0f, 1.0f, 0.0f}, 10.0f);
       }},
      {"scale",
       [](World& w) {
         w.other.transform().SetLocalScale({1.0f, 1.0f, 3.0f});
       }},
      {"a component switched off", [](World& w) { w.plain.SetEnabled(false); }},
      {"a component added", [](World& w) { w.other.AddComponent<Plain>(); }},
  };
  for (const Change& c : changes) ExpectSeenOnlyOn(c, OtherOf, LabelOf);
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

// A section keeps its hash while its value stays the same: "the same" must never take in two
// values written differently.
TEST(ReplayState, ValuesTakenForTheSameAreWrittenTheSame) {
  using nlohmann::json;
  const std::vector<json> values = {
      json(),
      json(0),
      json(0u),
      json(0.0),
      json(-0.0),
      json(1),
      json(1.0),
      json(1.0000001),
      json(-1),
      json(false),
      json(true),
      json(""),
      json("0"),
      json("a"),
      json::array(),
      json::array({1}),
      json::array({1.0}),
      json::array({1, 2}),
      json::array({2, 1}),
      json::object(),
      json{{"a", 1}},
      json{{"a", 1.0}},
      json{{"b", 1}},
      json{{"a", 1}, {"b", 2}},
      json{{"a", json{{"x", -0.0}}}},
      json{{"a", json{{"x", 0.0}}}},
      json{{"a", json::array({"text", nullptr})}},
      json{{"a", json::array({"text", false})}},
  };
  for (size_t i = 0; i < values.size(); ++i) {
    const json copy = values[i];
    EXPECT_TRUE(SameJson(values[i], copy)) << values[i].dump();
    for (size_t j = 0; j < values.size(); ++j) {
      if (values[i].dump() != values[j].dump()) {
        EXPECT_FALSE(SameJson(values[i], values[j])) << values[i].dump() << " against " << values[j].dump();
      }
    }
  }
  const json nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(SameJson(nan, nan));  // it could stand for anything
}

uint32_t SectionHash(const std::vector<replay::StateEntry>& entries, const std::string& section) {
  for (const auto& e : entries) {
    if (e.name == "the dump section " + section) return e.hash;
  }
  ADD_FAILURE() << section << " is not in the capture";
  return 0;
}

// A world over a data folder of its own, and a record of 300 points not saved yet.
struct SavedWorld {
  test::TempFolder folder{"replay-state"};
  bool inFolder = [this] {
    storage::DataFolder::Use(folder.path());
    return true;
  }();
  World w;
  ReplayState state;
  std::vector<replay::StateEntry> entries;
  SaveData record;
  SavedWorld() { record.totalPoints = 300; }
};

TEST(ReplayState, EveryChangeOfTheSaveFileIsSeenByTheNextCapture) {
  SavedWorld t;
  auto& [folder, inFolder, w, state, entries, record] = t;
  ASSERT_TRUE(SaveSystem::Save(record));
  state.Capture(w.scene, entries);
  const uint32_t first = SectionHash(entries, "save");
  state.Capture(w.scene, entries);
  EXPECT_EQ(SectionHash(entries, "save"), first);

  record.totalPoints = 301;
  ASSERT_TRUE(SaveSystem::Save(record));
  state.Capture(w.scene, entries);
  const uint32_t second = SectionHash(entries, "save");
  EXPECT_NE(second, first);
  ReplayState fresh;
  EXPECT_EQ(SectionHash(fresh.Capture(w.scene), "save"), second);

  record.totalPoints = 300;
  ASSERT_TRUE(SaveSystem::Save(record));
  state.Capture(w.scene, entries);
  EXPECT_EQ(SectionHash(entries, "save"), first);

  std::filesystem::remove(SaveSystem::GetPath());
  state.Capture(w.scene, entries);
  EXPECT_NE(SectionHash(entries, "save"), first);
  EXPECT_EQ(SectionHash(entries, "save"), SectionHash(ReplayState().Capture(w.scene), "save"));
}

// Appends do not move the count the save section trusts (the replay's own file takes one a
// second): the file's size must show them.
TEST(ReplayState, ASaveFileWrittenByAppendsIsSeenByTheNextCapture) {
  SavedWorld t;
  auto& [folder, inFolder, w, state, entries, record] = t;
  ASSERT_TRUE(SaveSystem::Save(record));
  const std::optional<std::string> bytes = SaveSystem::PeekBytes();
  ASSERT_TRUE(bytes);
  state.Capture(w.scene, entries);
  const uint32_t saved = SectionHash(entries, "save");

  // Its first half, then the rest appended to the same file.
  const size_t half = bytes->size() / 2;
  storage::FileError error;
  ASSERT_TRUE(storage::WriteFileDurably(SaveSystem::GetPath(), bytes->substr(0, half), error)) << error.message;
  state.Capture(w.scene, entries);
  ASSERT_NE(SectionHash(entries, "save"), saved);

  std::unique_ptr<storage::AppendFile> file = storage::AppendFile::Open(SaveSystem::GetPath(), error);
  ASSERT_TRUE(file) << error.message;
  const uint64_t rewrites = storage::RewriteCount();
  ASSERT_TRUE(file->Append(bytes->substr(half), error)) << error.message;
  ASSERT_EQ(storage::RewriteCount(), rewrites);
  state.Capture(w.scene, entries);
  EXPECT_EQ(SectionHash(entries, "save"), saved);
}

}  // namespace
}  // namespace bm::app
