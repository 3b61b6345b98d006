#pragma once
// The desktop front end of one scene: the window, the 3D and UI renderers, input, sound and the
// test-ad overlay. It draws, plays sound and feeds input; the game itself runs the same as headless.
// Nothing here needs SDL or OpenGL headers, so the app can hold one.
#include <memory>
#include <string>

#include "platform/engine/scene.hpp"
#include "platform/render/pixel_image.hpp"
#include "platform/render/render_style.hpp"

namespace bm::desktop {

struct FrontEndOptions {
  int width = 540;
  int height = 960;
  bool hidden = false;  // tests draw without showing the window
  bool vsync = true;
  int msaa = 4;  // multisampling: 0 (off), 2 or 4 samples a pixel, as the driver allows
  // Waits for the driver to finish each pass, so the pass times include the drawing itself (a
  // driver otherwise does most of it at the present); costs the overlap of the passes.
  bool timePasses = false;
  bool sound = true;               // installs the SDL audio device (before the scene's sources are made)
  bool rememberPlacement = false;  // open where the window last closed (stored preferences)
  // A replay plays: the window's input never reaches the game (closing the window still
  // works), and the screen the game sees (its size, a touch screen) is the replay's.
  bool watchOnly = false;
};

enum class ScreenshotResult { Saved, Refused, Failed };

class FrontEnd {
 public:
  // Opens the window; null with the reason in *error when no display or OpenGL 3.3 is available.
  static std::unique_ptr<FrontEnd> Open(engine::Scene& scene, const FrontEndOptions& options,
                                        std::string* error = nullptr);
  ~FrontEnd();
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;

  // Handles the window's pending events (input, focus, resize, F11, F12). False once the
  // window has been closed.
  bool PumpEvents();
  // Draws the scene and its canvas and shows them.
  void Draw();
  // Whether the game's clock runs: not while the window is minimised, nor until the player has
  // answered "Paused — tap to continue" after it (the sound stops meanwhile).
  bool GameRuns() const;
  // The last drawn frame.
  render::PixelImage Capture();

  // Saves the last drawn frame as a PNG, unless the window is secure ("screenshot refused: the
  // window is secure" in the log). Failures are logged too.
  ScreenshotResult SaveScreenshot(const std::string& path);
  // A new file name in the data folder's screenshots folder.
  static std::string NextScreenshotPath();

  render::RenderStyle& style();
  // Keeps the window's size, place and full-screen state in the stored preferences.
  void StorePlacement();
  // Sleeps as needed to keep to the scene's target frame rate when vsync is not there.
  void Pace();
  bool closed() const;

 private:
  void DrawFlash(glm::ivec2 size);
  struct Impl;
  explicit FrontEnd(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Whether the Android window stand-in is secure now (pending flag changes applied first).
bool WindowIsSecure();

}  // namespace bm::desktop
