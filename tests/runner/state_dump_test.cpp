// The dump's sections read the scene through one walk: what they find must be what a walk of
// their own would find (the first component of a type, active or not; the objects that carry
// one and are shown, each once; the exposed references in the walk's order).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/state_dump.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm::app {
namespace {

class Marker : public engine::Component {
  BM_COMPONENT(Marker)
 public:
  explicit Marker(int n = 0) : n(n) {}
  int n;
};

// Exposes one field, "target", pointing at its object.
class Exposer : public engine::Component {
  BM_COMPONENT(Exposer)
 public:
  explicit Exposer(std::string field) : field_(std::move(field)) {}
  void Inspect(engine::Inspector& inspector) override {
    inspector.Field(field_, gameObject().ref(), engine::FieldKind::Object);
  }

 private:
  std::string field_;
};

struct World {
  engine::Scene scene;
  engine::GameObject& hidden = scene.CreateObject("hidden");
  engine::GameObject& twice = scene.CreateObject("twice");
  engine::GameObject& parent = scene.CreateObject("parent");
  engine::GameObject& child = scene.CreateObject("child", &parent);
  engine::GameObject& plain = scene.CreateObject("plain");

  World() {
    hidden.AddComponent<Marker>(1);
    twice.AddComponent<Marker>(2);
    twice.AddComponent<Marker>(3);
    child.AddComponent<Marker>(4);
    hidden.SetActive(false);
    parent.SetActive(false);  // the child is not shown either
  }
};

TEST(DumpScene, TheFirstOfATypeIsFoundShownOrNot) {
  World w;
  DumpScene d(w.scene);
  ASSERT_NE(d.First<Marker>(), nullptr);
  EXPECT_EQ(d.First<Marker>()->n, 1);
  EXPECT_EQ(d.First<Exposer>(), nullptr);
  std::vector<int> order;
  for (engine::Component* c : d.Of("Marker")) order.push_back(static_cast<Marker*>(c)->n);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(DumpScene, ShownObjectsCountOnceHoweverManyTheyCarry) {
  World w;
  DumpScene d(w.scene);
  EXPECT_EQ(d.CountActive("Marker"), 1);
  w.parent.SetActive(true);
  d.Reset(w.scene);
  EXPECT_EQ(d.CountActive("Marker"), 2);
  EXPECT_EQ(d.CountActive("Nothing"), 0);
}

TEST(DumpScene, AWalkTheCallerMadeServesTheSections) {
  World w;
  DumpScene d(w.scene);
  w.scene.ForEachObject([&d](engine::GameObject& o) { d.Visit(o); });
  d.Surveyed();
  EXPECT_EQ(d.CountActive("Marker"), 1);
  EXPECT_EQ(d.Of("Marker").size(), 4u);
}

TEST(DumpScene, ExposedReferencesGoInTheWalksOrderTheLaterWinning) {
  World w;
  w.plain.AddComponent<Exposer>("target");
  w.hidden.AddComponent<Exposer>("target");  // earlier in the walk: the plain object's wins
  w.twice.AddComponent<Exposer>("second");
  const nlohmann::json exposed = ExposedObjects(w.scene, {"Exposer"});
  EXPECT_EQ(exposed["objects"], (nlohmann::json{{"target", true}, {"second", true}})) << exposed.dump();
  w.plain.SetActive(false);
  EXPECT_EQ(ExposedObjects(w.scene, {"Exposer"})["objects"]["target"], false);
}

TEST(StateDump, ASectionOfEitherKindIsBuiltAndOneCanBeBuiltAlone) {
  World w;
  StateDump dump;
  dump.Add("count", [](DumpScene& d) { return nlohmann::json(d.CountActive("Marker")); });
  dump.Add("objects", [](engine::Scene& s) { return nlohmann::json(s.objectCount()); });
  const nlohmann::json all = dump.Build(w.scene);
  EXPECT_EQ(all, (nlohmann::json{{"count", 1}, {"objects", 5}}));
  DumpScene d(w.scene);
  EXPECT_EQ(dump.BuildOne("count", d), nlohmann::json(1));
  EXPECT_FALSE(dump.BuildOne("missing", d).has_value());
}

}  // namespace
}  // namespace bm::app
