// The overlay stack on its own, with layers that record what reaches them: the order layers are
// drawn and asked in, who owns a pointer from its down to its up, and who gets the keys.
#include "platform/overlay/overlay_stack.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bm::overlay {
namespace {

// A layer covering the box it is given (or the whole screen when modal), logging every call.
class ProbeLayer final : public OverlayLayer {
 public:
  // The log is held by reference so that several layers can write to one list, which keeps the
  // order of calls across layers. It must outlive the layer.
  ProbeLayer(std::string name, std::vector<std::string>& log, bool modal, ViewBox box = {{0, 0}, {100, 100}})
      : name_(std::move(name)), log_(log), modal_(modal), box_(box) {}
  bool shown = true;
  std::string usesKey;  // the one key the layer uses
  bool holds = false;

  bool HoldsGame() const override { return holds; }
  bool Shown() const override { return shown; }
  bool Modal() const override { return modal_; }
  // A modal layer takes a press anywhere and its box is not consulted; otherwise only points
  // inside the box count.
  bool Takes(glm::vec2 at, const ScreenFrame&) const override { return modal_ || box_.Contains(at); }
  void PressDown(glm::vec2, const ScreenFrame&) override { log_.push_back(name_ + " down"); }
  void PressMove(glm::vec2, const ScreenFrame&) override { log_.push_back(name_ + " move"); }
  void PressUp(glm::vec2, const ScreenFrame&) override { log_.push_back(name_ + " up"); }
  void Cancel() override { log_.push_back(name_ + " cancel"); }
  // Logs before answering, so the log also shows layers that were asked and declined.
  bool Key(const std::string& key) override {
    log_.push_back(name_ + " key " + key);
    return key == usesKey;
  }
  void Draw(render::UiRenderer&, const ScreenFrame&) override { log_.push_back(name_ + " draw"); }
  // Answers to its own name only, which also lets a test find out which layer it has been handed.
  std::optional<ViewBox> Locate(const std::string& name, const ScreenFrame&) const override {
    if (name != name_) return std::nullopt;
    return box_;
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  bool modal_;
  ViewBox box_;
};

class OverlayStackTest : public ::testing::Test {
 protected:
  // The stack owns the layer and hands back a reference to its base type. The cast is valid
  // because the object was made as a ProbeLayer right here.
  ProbeLayer& Add(const std::string& name, int order, bool modal, ViewBox box = {{0, 0}, {100, 100}}) {
    return static_cast<ProbeLayer&>(stack.Add(std::make_unique<ProbeLayer>(name, log, modal, box), order));
  }
  // Empties the log as it returns it, so each check sees only the calls since the previous one.
  std::vector<std::string> Take() { return std::exchange(log, {}); }

  // Declared before the stack, so it is destroyed after the layers that refer to it.
  std::vector<std::string> log;
  OverlayStack stack;
  ScreenFrame frame;
  static constexpr PointerId kFinger1 = {false, 1}, kFinger2 = {false, 2};
};

TEST_F(OverlayStackTest, LayersAreDrawnLowestFirstWhateverTheOrderTheyWereAddedIn) {
  Add("notice", OverlayStack::kNotice, true);
  Add("banner", OverlayStack::kBanner, false);
  Add("video", OverlayStack::kVideo, true).shown = false;
  Add("consent", OverlayStack::kConsent, true);
  std::vector<std::string> drawn;
  // The callback gets only the base type, so each layer is identified by the one name its Locate
  // answers to. The hidden video must not turn up.
  stack.ForEachShown([&](OverlayLayer& layer) {
    for (const char* name : {"banner", "video", "consent", "notice"}) {
      if (layer.Locate(name, frame)) drawn.push_back(name);
    }
  });
  EXPECT_EQ(drawn, (std::vector<std::string>{"banner", "consent", "notice"}));
}

TEST_F(OverlayStackTest, ANewPressGoesToTheTopmostShownLayerThatTakesIt) {
  Add("banner", OverlayStack::kBanner, false, {{0, 0}, {100, 50}});
  ProbeLayer& consent = Add("consent", OverlayStack::kConsent, true);
  // The point lies in both the banner's box and the modal consent screen; the higher order wins
  // and the banner hears nothing.
  EXPECT_TRUE(stack.PointerDown(kFinger1, {50, 20}, frame));
  EXPECT_EQ(Take(), (std::vector<std::string>{"consent down"}));
  consent.shown = false;
  // Still the consent screen's until it lifts, though it has gone.
  EXPECT_TRUE(stack.PointerMove(kFinger1, {50, 20}, frame));
  EXPECT_TRUE(stack.PointerUp(kFinger1, {50, 20}, frame));
  EXPECT_EQ(Take(), (std::vector<std::string>{"consent move", "consent up"}));
  // With it gone, the banner takes presses on it and leaves the rest to the game.
  EXPECT_TRUE(stack.PointerDown(kFinger2, {50, 20}, frame));
  // y = 80 is below the banner's box, which ends at 50, so this press belongs to the game. It
  // stays there: the move and the up at y = 20 are over the banner and are still refused.
  EXPECT_FALSE(stack.PointerDown(PointerId::Mouse(), {50, 80}, frame));
  EXPECT_FALSE(stack.PointerMove(PointerId::Mouse(), {50, 20}, frame));
  EXPECT_FALSE(stack.PointerUp(PointerId::Mouse(), {50, 20}, frame));
  EXPECT_EQ(Take(), (std::vector<std::string>{"banner down"}));
}

TEST_F(OverlayStackTest, ALayerHoldsOnePointerAndSwallowsTheOthersItTakes) {
  Add("video", OverlayStack::kVideo, true);
  EXPECT_TRUE(stack.PointerDown(kFinger1, {10, 10}, frame));
  // Returning true keeps the second finger from the game, but the layer is not told about it. Its
  // lift must not end the first finger's hold either, so "video up" comes from finger 1 alone.
  EXPECT_TRUE(stack.PointerDown(kFinger2, {90, 90}, frame));
  EXPECT_TRUE(stack.PointerUp(kFinger2, {90, 90}, frame));
  EXPECT_TRUE(stack.PointerUp(kFinger1, {10, 10}, frame));
  EXPECT_EQ(Take(), (std::vector<std::string>{"video down", "video up"}));
}

TEST_F(OverlayStackTest, KeysGoTopDownAndACoveringLayerTakesEveryKey) {
  struct Case {
    const char* name;
    bool modalShown;
    std::string key;
    bool taken;
    std::vector<std::string> log;
  };
  // In the second case consent declines "space" and the banner is asked too, yet the key counts as
  // taken because a modal layer is shown. In the third, consent is hidden and not asked, so the
  // key is left to the game.
  const Case cases[] = {
      {"a key the top layer uses", true, "return", true, {"consent key return"}},
      {"a key no layer uses, under a covering layer", true, "space", true, {"consent key space", "banner key space"}},
      {"a key no layer uses, nothing covering", false, "space", false, {"banner key space"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new stack and key log for each case, so no layer or entry carries over.
    OverlayStack fresh;
    std::vector<std::string> keys;
    fresh.Add(std::make_unique<ProbeLayer>("banner", keys, false), OverlayStack::kBanner);
    auto& consent = static_cast<ProbeLayer&>(
        fresh.Add(std::make_unique<ProbeLayer>("consent", keys, true), OverlayStack::kConsent));
    consent.usesKey = "return";
    consent.shown = c.modalShown;
    EXPECT_EQ(fresh.Modal(), c.modalShown);
    EXPECT_EQ(fresh.KeyDown(c.key), c.taken);
    EXPECT_EQ(keys, c.log);
  }
}

TEST_F(OverlayStackTest, ReleasingAllCancelsHeldPressesAndForgetsThePointers) {
  Add("video", OverlayStack::kVideo, true);
  stack.PointerDown(kFinger1, {10, 10}, frame);
  stack.ReleaseAll();
  // The pointer has no owner after the release, so its late up is refused and the layer gets a
  // cancel in place of an up.
  EXPECT_FALSE(stack.PointerUp(kFinger1, {10, 10}, frame));
  EXPECT_EQ(Take(), (std::vector<std::string>{"video down", "video cancel"}));
}

TEST_F(OverlayStackTest, OnlyAShownLayerThatHoldsTheGameHoldsItsClock) {
  ProbeLayer& notice = Add("notice", OverlayStack::kNotice, true);
  Add("video", OverlayStack::kVideo, true);
  EXPECT_FALSE(stack.HoldsGame());  // a video plays in game time
  notice.holds = true;
  EXPECT_TRUE(stack.HoldsGame());
  // The layer's own flag is still true here; being hidden is what ends the hold.
  notice.shown = false;
  EXPECT_FALSE(stack.HoldsGame());
}

TEST_F(OverlayStackTest, LocateAsksOnlyShownLayers) {
  Add("banner", OverlayStack::kBanner, false, {{10, 0}, {90, 40}});
  ASSERT_TRUE(stack.Locate("banner", frame));
  EXPECT_EQ(stack.Locate("banner", frame)->max, glm::vec2(90, 40));
  // This layer would answer to "x", so the empty result below comes from it being hidden and not
  // from a name mismatch.
  static_cast<ProbeLayer&>(stack.Add(std::make_unique<ProbeLayer>("x", log, false), OverlayStack::kVideo)).shown =
      false;
  EXPECT_FALSE(stack.Locate("x", frame));
}

}  // namespace
}  // namespace bm::overlay
