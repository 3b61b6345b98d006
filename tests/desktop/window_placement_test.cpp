// The window opens where it last closed (size, place, full screen, from the stored preferences),
// unless that place is off every screen now: then it opens centred.
#include <SDL.h>
#include <gtest/gtest.h>

#include "desktop_test_support.hpp"
#include "platform/desktop/window_placement.hpp"
#include "platform/storage/data_folder.hpp"
#include "platform/storage/prefs.hpp"
#include "support/temp_folder.hpp"

namespace bm::desktop {
namespace {

// Checks where a window opens, first as plain arithmetic and then with real windows. The
// PlaceWindow table needs no display: it takes a stored rectangle and a list of screens and
// compares the result. The StoredPlacement tests write placements to preferences in a temporary
// folder and reset Prefs between steps, so that each load comes from the file as after a restart.
// The last test passes such placements through FrontEnd::Open and StorePlacement and asks SDL
// where the window really is.
const WindowRect kLeft{0, 0, 1920, 1050};      // the primary, its task bar taken off
const WindowRect kRight{1920, 0, 1280, 1024};  // a second screen to its right

TEST(PlaceWindow, AStoredPlaceStandsWhileAGripOfItIsOnAScreen) {
  struct Case {
    const char* name;
    WindowRect stored;
    std::vector<WindowRect> screens;
    WindowRect expected;
  };
  // Centring on the 1920 x 1050 screen gives x = (1920 - 540) / 2 = 690 and y = (1050 - 960) / 2 =
  // 45. The grip limit is 64 pixels: a window at x = 1856 shows 1920 - 1856 = 64 columns and
  // stays, while at 1857 it shows 63 and is centred. A window larger than the screen is cut to the
  // screen's size, and with no screens the stored place is returned as it is.
  const Case cases[] = {
      {"on the primary", {100, 80, 540, 960}, {kLeft}, {100, 80, 540, 960}},
      {"on the second screen", {2100, 40, 540, 960}, {kLeft, kRight}, {2100, 40, 540, 960}},
      {"the second screen is gone", {2100, 40, 540, 960}, {kLeft}, {690, 45, 540, 960}},
      {"64 pixels still show", {1856, 986, 540, 960}, {kLeft}, {1856, 986, 540, 960}},
      {"63 pixels are too few", {1857, 100, 540, 960}, {kLeft}, {690, 45, 540, 960}},
      {"above every screen", {100, -2000, 540, 960}, {kLeft, kRight}, {690, 45, 540, 960}},
      {"too large for the screen it centres on", {-5000, 0, 3000, 2000}, {kLeft}, {0, 0, 1920, 1050}},
      {"a damaged place far away", {2000000000, 2000000000, 540, 960}, {kLeft}, {690, 45, 540, 960}},
      {"no screens known", {-9000, 0, 540, 960}, {}, {-9000, 0, 540, 960}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowRect got = PlaceWindow(c.stored, c.screens);
    EXPECT_EQ(got, c.expected) << got.x << "," << got.y << " " << got.w << "x" << got.h;
  }
}

class StoredPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    storage::DataFolder::Use(folder_.path());
    // Values already in memory would hide the new folder, so they are dropped after the switch.
    storage::Prefs::ResetForNewProcess();
  }
  void TearDown() override { storage::Prefs::ResetForNewProcess(); }
  test::TempFolder folder_;
};

TEST_F(StoredPlacement, WhatIsStoredComesBackAndNonsenseIsNoPlacement) {
  EXPECT_EQ(LoadWindowPlacement(), std::nullopt);
  // A negative x is a valid place, since a screen can stand to the left of the primary.
  const WindowPlacement kept{{-300, 20, 600, 800}, true};
  StoreWindowPlacement(kept);
  storage::Prefs::ResetForNewProcess();  // a new start reads the file
  EXPECT_EQ(LoadWindowPlacement(), kept);
  // The other stored values are still good, but one impossible width rejects the whole placement.
  storage::Prefs::Instance().SetInt("window.width", 3);
  EXPECT_EQ(LoadWindowPlacement(), std::nullopt);
}

TEST_F(StoredPlacement, TheWindowOpensWhereItClosedOrCentredWhenThatIsOffScreen) {
  engine::Scene scene;
  FrontEndOptions options;
  options.hidden = true;
  options.sound = false;
  options.vsync = false;
  options.rememberPlacement = true;
  StoreWindowPlacement({{40, 30, 400, 600}, false});
  std::string why;
  auto fe = FrontEnd::Open(scene, options, &why);
  // A machine without a display skips here. Once this open has worked, a later failure is a real
  // one, so the opens below assert instead.
  if (!fe) GTEST_SKIP() << "no window here: " << why;
  SDL_Window* window = SDL_GetWindowFromID(1);
  // SDL numbers windows upwards within a process, so earlier tests may have used up the low ids;
  // the search takes the first one that is alive.
  for (Uint32 id = 1; !window && id < 64; ++id) window = SDL_GetWindowFromID(id);
  ASSERT_NE(window, nullptr);
  int w = 0, h = 0, x = 0, y = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GetWindowPosition(window, &x, &y);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 30);
  // Moved and resized, then closed: the next start has the new place.
  SDL_SetWindowSize(window, 500, 700);
  SDL_SetWindowPosition(window, 60, 50);
  // The pump lets the front end take in the resize and move before the placement is stored.
  fe->PumpEvents();
  fe->StorePlacement();
  fe.reset();
  storage::Prefs::ResetForNewProcess();
  const auto stored = LoadWindowPlacement();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->rect.w, 500);
  EXPECT_EQ(stored->rect.h, 700);
  EXPECT_FALSE(stored->fullscreen);

  // Off every screen: centred on the first.
  StoreWindowPlacement({{20000, 15000, 400, 600}, false});
  fe = FrontEnd::Open(scene, options, &why);
  ASSERT_NE(fe, nullptr) << why;
  // The old pointer belonged to the closed window. It must also be null for the search loop to run
  // at all.
  window = nullptr;
  for (Uint32 id = 1; !window && id < 64; ++id) window = SDL_GetWindowFromID(id);
  ASSERT_NE(window, nullptr);
  SDL_Rect screen;
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &screen), 0);
  SDL_GetWindowPosition(window, &x, &y);
  // The usable bounds leave out task bars and may not start at 0, hence the added origin. On a
  // screen 1920 wide, the offset is (1920 - 400) / 2 = 760.
  EXPECT_EQ(x, screen.x + (screen.w - 400) / 2);
  EXPECT_EQ(y, screen.y + (screen.h - 600) / 2);
  fe.reset();

  // Full screen: it opens full screen, and keeps the size it goes back to.
  StoreWindowPlacement({{40, 30, 400, 600}, true});
  fe = FrontEnd::Open(scene, options, &why);
  ASSERT_NE(fe, nullptr) << why;
  window = nullptr;
  for (Uint32 id = 1; !window && id < 64; ++id) window = SDL_GetWindowFromID(id);
  ASSERT_NE(window, nullptr);
  // This SDL flag is made of two bits, one shared with plain full screen. Comparing with the whole
  // mask demands both, where a test for non-zero would accept either.
  EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP});
  fe->StorePlacement();
  storage::Prefs::ResetForNewProcess();
  EXPECT_EQ(LoadWindowPlacement(), (WindowPlacement{{40, 30, 400, 600}, true}));
}

}  // namespace
}  // namespace bm::desktop
