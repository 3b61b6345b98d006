// An object's change stamp: new after every change of what it carries itself (name, tag, own
// active flag, parent, local transform, components added or switched), and never one that
// another object, in this scene or another, had before.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm::engine {
namespace {

class Plain : public Component {
  BM_COMPONENT(Plain)
};

struct Two {
  Scene scene;
  GameObject& a = scene.CreateObject("A");
  GameObject& b = scene.CreateObject("B");
  Plain& plain = a.AddComponent<Plain>();
};

TEST(ChangeStamp, EveryChangeOfAnObjectGivesItANewStampAndNoOtherObject) {
  struct Case {
    const char* what;
    std::function<void(Two&)> change;
  };
  const Case cases[] = {
      {"name", [](Two& t) { t.a.SetName("A2"); }},
      {"tag", [](Two& t) { t.a.SetTag("Other"); }},
      {"switched off", [](Two& t) { t.a.SetActive(false); }},
      {"parent", [](Two& t) { t.a.SetParent(&t.b); }},
      {"parent kept in place", [](Two& t) { t.a.SetParent(&t.b, false); }},
      {"local position",
       [](Two& t) {
         t.a.transform().SetLocalPosition({0.0f, 0.0f, 1.0f});
       }},
      {"world position",
       [](Two& t) {
         t.a.transform().SetPosition({0.0f, 0.0f, 1.0f});
       }},
      {"moved",
       [](Two& t) {
         t.a.transform().Translate({1.0f, 0.0f, 0.0f});
       }},
      {"local rotation", [](Two& t) { t.a.transform().SetLocalRotation(glm::quat(0.0f, 0.0f, 1.0f, 0.0f)); }},
      {"world rotation", [](Two& t) { t.a.transform().SetRotation(glm::quat(0.0f, 0.0f, 1.0f, 0.0f)); }},
      {"turned",
       [](Two& t) {
         t.a.transform().Rotate({0.0f, 1.0f, 0.0f}, 30.0f);
       }},
      {"angles",
       [](Two& t) {
         t.a.transform().SetEulerAngles({0.0f, 45.0f, 0.0f});
       }},
      {"scale",
       [](Two& t) {
         t.a.transform().SetLocalScale({2.0f, 2.0f, 2.0f});
       }},
      {"component switched off", [](Two& t) { t.plain.SetEnabled(false); }},
      {"component added", [](Two& t) { t.a.AddComponent<Plain>(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Two t;
    const uint64_t a = t.a.changeStamp();
    const uint64_t b = t.b.changeStamp();
    c.change(t);
    EXPECT_NE(t.a.changeStamp(), a);
    EXPECT_EQ(t.b.changeStamp(), b);
  }
}

TEST(ChangeStamp, NoStampIsHandedOutTwice) {
  std::set<uint64_t> seen;
  auto fresh = [&seen](uint64_t stamp) { EXPECT_TRUE(seen.insert(stamp).second) << stamp; };
  Scene first;
  GameObject& a = first.CreateObject("A");
  fresh(a.changeStamp());
  a.transform().SetLocalPosition({1.0f, 0.0f, 0.0f});
  fresh(a.changeStamp());
  fresh(first.CreateObject("B").changeStamp());
  // Another scene, and an object in the slot of one destroyed, start from numbers of their own.
  Scene second;
  fresh(second.CreateObject("A").changeStamp());
  const uint32_t slot = a.id().index;
  first.Destroy(a);
  first.Flush();
  GameObject& again = first.CreateObject("A");
  EXPECT_EQ(again.id().index, slot);
  fresh(again.changeStamp());
}

}  // namespace
}  // namespace bm::engine
