// How the scene stores what a long road holds: objects in slots that never move, names shared
// between copies, components in pools by size, motion records only for what moves in a step, and
// template lists shared by every copy.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/engine/name_table.hpp"
#include "platform/engine/scene.hpp"
#include "platform/engine/shared_list.hpp"

namespace bm::engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// ---- object slots ----------------------------------------------------------------------------

TEST(ObjectSlots, ObjectsKeepTheirPlaceAndIdWhileOthersComeAndGo) {
  Scene scene;
  // Enough for several chunks of slots.
  std::vector<GameObject*> made;
  std::vector<ObjectRef> refs;
  for (int i = 0; i < 3000; ++i) {
    made.push_back(&scene.CreateObject("o"));
    refs.push_back(made.back());
  }
  // Destroying every second object leaves holes between the survivors, so moving or compacting the
  // storage would show up as a changed pointer below.
  for (size_t i = 0; i < made.size(); i += 2) scene.Destroy(*made[i]);
  scene.Flush();
  EXPECT_EQ(scene.objectCount(), 1500u);
  // New objects take the freed slots under new generations.
  for (int i = 0; i < 1500; ++i) scene.CreateObject("new");
  for (size_t i = 0; i < made.size(); ++i) {
    if (i % 2 == 0) {
      // The slot may hold a new object by now, but the reference carries the old generation and so
      // resolves to null instead of to the newcomer.
      EXPECT_EQ(refs[i].get(), nullptr) << i;
    } else {
      ASSERT_EQ(refs[i].get(), made[i]) << i;
      EXPECT_EQ(made[i]->id(), refs[i].id());
      EXPECT_EQ(made[i]->name(), "o");
    }
  }
}

TEST(ObjectSlots, ReferencesFromBeforeAReloadStayGoneWhenTheSlotsAreUsedAgain) {
  int size = 2500;
  Scene scene;
  std::vector<GameObject*> built;
  // The builder reads size by reference on each load, so the test changes the size of the scene by
  // setting the variable before it asks for a reload.
  scene.SetBuilder([&](Scene& s) {
    built.clear();
    for (int i = 0; i < size; ++i) built.push_back(&s.CreateObject("tile"));
  });
  scene.Load();
  std::vector<ObjectRef> before(built.begin(), built.end());
  // A small scene: the chunks the long one used are given back...
  size = 10;
  scene.RequestReload();
  scene.Flush();
  // ...and a long one again makes them anew, in the same slots.
  size = 2500;
  scene.RequestReload();
  scene.Flush();
  ASSERT_EQ(scene.objectCount(), 2500u);
  std::set<uint32_t> slotsNow;
  for (const GameObject* o : built) slotsNow.insert(o->id().index);
  size_t reused = 0;
  for (const ObjectRef& r : before) {
    EXPECT_EQ(r.get(), nullptr);
    // Compares slot indices alone and leaves the generation out: the same slot must come back,
    // while the reference to its former object must stay null.
    reused += slotsNow.count(r.id().index);
  }
  EXPECT_GT(reused, 2000u) << "the slots are used again, under new generations";
  for (const GameObject* o : built) EXPECT_EQ(scene.Get(o->id()), o);
}

// ---- names and tags --------------------------------------------------------------------------

TEST(SharedNames, EachTextIsKeptOnceAndGoesWithItsLastUser) {
  NameTable table;
  SharedName* a = table.Acquire("Prop0");
  // The second Acquire finds the stored text and adds a user to it, so it returns the same pointer
  // and needs a Release of its own. The entry goes only when the last user releases it.
  SharedName* b = table.Acquire(std::string("Prop0"));
  SharedName* c = table.Acquire("Scenery1");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(a->text, "Prop0");
  EXPECT_EQ(table.size(), 2u);
  // The empty text has one fixed entry outside the table: acquiring it does not raise the size,
  // and releasing it does not lower it.
  EXPECT_EQ(table.Acquire(""), NameTable::Empty());
  table.Release(NameTable::Empty());
  EXPECT_EQ(table.size(), 2u);
  table.Release(a);
  EXPECT_EQ(table.size(), 2u) << "one user of Prop0 is left";
  table.Release(b);
  EXPECT_EQ(table.size(), 1u);
  // Made again from nothing after it went.
  SharedName* again = table.Acquire("Prop0");
  EXPECT_EQ(again->text, "Prop0");
  EXPECT_EQ(again->users, 1u);
  table.Release(again);
  table.Release(c);
  EXPECT_EQ(table.size(), 0u);
}

TEST(SharedNames, CopiesShareTheirNameAndTagAndEachCanStillChangeItsOwn) {
  Scene scene;
  Prefab prefab;
  prefab.name = "Obstacle";
  prefab.tag = "Obstacle";
  GameObject& a = scene.Instantiate(prefab, {0, 0, 0});
  GameObject& b = scene.Instantiate(prefab, {0, 0, 10});
  // The addresses are compared, not the texts: equal strings stored twice would pass a plain
  // comparison and still cost memory for each copy.
  EXPECT_EQ(&a.name(), &b.name()) << "one stored text for both";
  EXPECT_EQ(&a.tag(), &b.tag());
  // Renaming has to move this object to another stored text. Writing into the shared one would
  // rename b as well.
  a.SetName("Renamed");
  a.SetTag("Blocker");
  EXPECT_EQ(a.name(), "Renamed");
  EXPECT_EQ(b.name(), "Obstacle");
  EXPECT_EQ(b.tag(), "Obstacle");
  EXPECT_EQ(scene.FindGameObjectsWithTag("Obstacle"), std::vector<GameObject*>{&b});
  EXPECT_EQ(scene.FindGameObjectsWithTag("Blocker"), std::vector<GameObject*>{&a});
  EXPECT_EQ(scene.FindByName("Renamed"), &a);
  // The name outlives the copy that renamed itself away from it.
  scene.Destroy(b);
  scene.Flush();
  EXPECT_EQ(scene.Instantiate(prefab, {0, 0, 20}).name(), "Obstacle");
  a.SetTag("");
  EXPECT_TRUE(a.tag().empty());
  EXPECT_TRUE(scene.FindGameObjectsWithTag("Blocker").empty());
}

// ---- components ------------------------------------------------------------------------------

template <size_t Bytes>
class Sized : public Component {
  BM_COMPONENT(Sized)
 public:
  // The payload gets a known byte pattern, so a component whose memory overlaps another one can be
  // caught by reading the bytes back. The callback is optional and reports the destruction to the
  // test.
  explicit Sized(std::function<void()> onDestroyed = {}) : onDestroyed_(std::move(onDestroyed)) { payload.fill(0x5A); }
  ~Sized() override {
    if (onDestroyed_) onDestroyed_();
  }
  std::array<unsigned char, Bytes> payload;

 private:
  std::function<void()> onDestroyed_;
};

// Asks for stricter alignment than ordinary heap memory has to give, so that the component storage
// must honour a type's own alignment.
class alignas(64) Wide : public Component {
  BM_COMPONENT(Wide)
 public:
  float lanes[16] = {};
};

TEST(ComponentList, ComponentsReadInTheOrderTheyWereAddedAndGoWithTheirObject) {
  Scene scene;
  std::vector<int> destroyed;
  GameObject& o = scene.CreateObject("o");
  auto& first = o.AddComponent<Sized<8>>([&] { destroyed.push_back(1); });
  auto& second = o.AddComponent<Sized<200>>([&] { destroyed.push_back(2); });
  auto& third = o.AddComponent<Sized<8>>([&] { destroyed.push_back(3); });
  std::vector<Component*> seen;
  for (const auto& c : o.components()) seen.push_back(c.get());
  EXPECT_EQ(seen, (std::vector<Component*>{&first, &second, &third}));
  EXPECT_EQ(o.components().size(), 3u);
  // The type name is the bare class name without its template argument, so Sized<8> and Sized<200>
  // share it. Lookup by type still tells them apart, as the next checks show.
  EXPECT_EQ(o.components().begin()->get()->TypeName(), "Sized");
  EXPECT_EQ(o.GetComponent<Sized<200>>(), &second);
  EXPECT_EQ(o.GetComponents<Sized<8>>(), (std::vector<Sized<8>*>{&first, &third}));
  EXPECT_TRUE(scene.CreateObject("bare").components().empty());
  scene.Destroy(o);
  scene.Flush();
  // Components are destroyed in the order they were added, the reverse of what C++ does with
  // members and local variables.
  EXPECT_EQ(destroyed, (std::vector<int>{1, 2, 3}));
}

TEST(ComponentPools, EverySizeGetsAlignedRoomOfItsOwnAndFreedRoomServesTheNext) {
  Scene scene;
  GameObject& o = scene.CreateObject("o");
  std::vector<std::pair<unsigned char*, size_t>> blocks;
  // Keeps the address and length of each payload so the bytes can be read again once all 1200
  // components exist; this relies on components staying where they were made.
  auto add = [&](auto& c) { blocks.push_back({c.payload.data(), c.payload.size()}); };
  for (int round = 0; round < 300; ++round) {
    add(o.AddComponent<Sized<1>>());
    add(o.AddComponent<Sized<100>>());
    add(o.AddComponent<Sized<470>>());
    add(o.AddComponent<Sized<2000>>());  // past the largest pooled size: the heap's
  }
  for (const auto& c : o.components()) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c.get()) % alignof(std::max_align_t), 0u);
  }
  // No two overlap: each still holds its own bytes.
  for (const auto& [data, size] : blocks) {
    // Each constructor filled its own payload, and a later component placed over an earlier one
    // would have written its object header or other members into these bytes.
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(data[i], 0x5A);
  }
  std::set<const void*> before;
  for (const auto& c : o.components()) before.insert(c.get());
  scene.Destroy(o);
  scene.Flush();
  GameObject& next = scene.CreateObject("next");
  size_t reused = 0;
  // count gives 1 when the new component sits at an address used before and 0 otherwise. The
  // destroyed object had 300 components of this size, so all 300 new ones can be served from freed
  // slots.
  for (int i = 0; i < 300; ++i) reused += before.count(&next.AddComponent<Sized<100>>());
  EXPECT_EQ(reused, 300u) << "the freed slots of that size serve the new components";
  const Wide& wide = next.AddComponent<Wide>();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&wide) % 64, 0u);
}

TEST(ComponentPools, AfterAReloadNewComponentsTakeTheFreedSlotsInAddressOrder) {
  // A size no other test uses, so the pool's free slots are this test's.
  using Odd = Sized<344>;
  constexpr int kCount = 2000;
  Scene scene;
  std::vector<const void*> made;
  // Off during the first load, so that the builder makes nothing then. It is switched on just
  // before the reload, and only components made after the pool was refilled are recorded.
  bool record = false;
  scene.SetBuilder([&](Scene& s) {
    if (!record) return;
    for (int i = 0; i < kCount / 2; ++i) made.push_back(&s.CreateObject("built").AddComponent<Odd>());
  });
  scene.Load();
  std::vector<GameObject*> objects;
  for (int i = 0; i < kCount; ++i) {
    GameObject& o = scene.CreateObject("o");
    o.AddComponent<Odd>();
    objects.push_back(&o);
  }
  // Freed in a scattered order: the slots go back to the pool in that order.
  for (size_t i = 0; i < objects.size(); ++i) scene.Destroy(*objects[(i * 7919) % objects.size()]);
  scene.Flush();
  record = true;
  scene.RequestReload();
  scene.Flush();
  ASSERT_EQ(made.size(), static_cast<size_t>(kCount / 2));
  size_t rising = 0;
  // Counts the neighbours that rise in address; 1000 components have 999 such pairs and all of
  // them must rise. Slots handed out in the order they were freed would fail this.
  for (size_t i = 1; i < made.size(); ++i) rising += made[i] > made[i - 1];
  EXPECT_EQ(rising, made.size() - 1) << "each new component lies past the one made before it";
}

// ---- motion records --------------------------------------------------------------------------

class Stepper : public Component {
  BM_COMPONENT(Stepper)
 public:
  // The hook may be left empty, in which case the step does nothing.
  void FixedUpdate() override {
    if (onStep) onStep(*this);
  }
  std::function<void(Stepper&)> onStep;
};

TEST(MotionRecords, AnObjectTakingAGoneObjectsRecordIsDrawnFromItsOwnStates) {
  Scene scene;
  // Many objects moved in steps, then gone: their records wait for others.
  std::vector<GameObject*> movers;
  for (int i = 0; i < 50; ++i) {
    GameObject& m = scene.CreateObject("mover");
    // The movers jump 100 units per step while the later object moves 1, so a state left over from
    // a mover would put the drawn position far outside the range checked below.
    m.AddComponent<Stepper>().onStep = [](Stepper& s) { s.transform().Translate({0, 0, 100}, Space::World); };
    movers.push_back(&m);
  }
  for (int frame = 0; frame < 6; ++frame) scene.RunFrame(kFrame);
  for (GameObject* m : movers) scene.Destroy(*m);
  // The destroyed movers leave at the end of this frame, before the new objects are created.
  scene.RunFrame(kFrame);

  GameObject& still = scene.CreateObject("still");
  // This object is placed from outside a step and has no stepping component, so its drawn position
  // must equal the set one exactly, with no blending from an older state.
  still.transform().SetPosition({1, 2, 3});
  GameObject& slow = scene.CreateObject("slow");
  slow.AddComponent<Stepper>().onStep = [](Stepper& s) { s.transform().Translate({0, 0, 1}, Space::World); };
  for (int frame = 0; frame < 20; ++frame) {
    scene.RunFrame(kFrame);
    EXPECT_EQ(still.transform().drawnPosition(), glm::vec3(1, 2, 3)) << frame;
    const float now = slow.transform().position().z;
    const float drawn = slow.transform().drawnPosition().z;
    // Between its own last two states: never a gone mover's.
    EXPECT_LE(drawn, now) << frame;
    // Drawing blends between the states before and after the last step. One step covers 1 unit, so
    // the drawn z may trail the current z by at most 1.
    EXPECT_GE(drawn, now - 1.0f) << frame;
  }
  // Moved by a frame hook now: drawn where it is, with no motion kept.
  slow.transform().SetPosition({0, 0, -5});
  // A position set between steps takes effect at once. Blending from the earlier states would draw
  // the object sliding from its old place toward -5.
  EXPECT_EQ(slow.transform().drawnPosition(), glm::vec3(0, 0, -5));
}

// ---- shared lists ----------------------------------------------------------------------------

TEST(SharedList, CopiesShareTheItemsAndAVectorMakesANewList) {
  SharedList<int> empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.begin(), empty.end());
  const std::vector<int> items{3, 1, 4};
  SharedList<int> a = items;
  SharedList<int> b = a;
  // Equal begin pointers prove that both lists refer to the same storage; comparing the items
  // would also pass for a separate copy.
  EXPECT_EQ(a.begin(), b.begin()) << "one list for both";
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[2], 4);
  EXPECT_EQ(std::vector<int>(b.begin(), b.end()), items);
  // Assigning a vector gives b a list of its own and does not write into the shared one, which a
  // still uses.
  b = std::vector<int>{9};
  EXPECT_EQ(b.size(), 1u);
  EXPECT_EQ(a.ToVector(), items) << "the first list is untouched";
  SharedList<int> listed{5, 6};
  EXPECT_EQ(listed.ToVector(), (std::vector<int>{5, 6}));
  SharedList<int> none = std::vector<int>{};
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace bm::engine
