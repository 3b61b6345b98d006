#pragma once
// The browser front end of one scene: the page's canvas with a WebGL2 context, the same 3D and
// UI renderers as desktop, the page's input, Web Audio, and the consent and test-ad overlays. It
// draws, plays sound and feeds input; the game itself runs the same as headless.
//
// A lost WebGL context (a phone's GPU taking its memory back) is kept restorable; meanwhile
// nothing is drawn, the game is paused and the page says "Restoring graphics…". Once the browser
// restores it, every GL object is made anew by the renderers' own start-up code and the game
// waits, paused, for the player; when that fails the page says so and offers a reload.
#include <glm/glm.hpp>

#include <memory>
#include <optional>
#include <string>

#include "platform/engine/scene.hpp"
#include "platform/render/render_style.hpp"

namespace bm::web {

class WebFrontEnd {
 public:
  // Takes the canvas (a CSS selector such as "#canvas"); null with the reason in *error when the
  // browser gives no WebGL2 context. The sound device goes in before the scene's sources are made.
  // Watch-only (a replay being watched): the page's input never reaches the game and the canvas's
  // size is not the game's screen, which the replay sets.
  static std::unique_ptr<WebFrontEnd> Open(engine::Scene& scene, const char* canvasSelector,
                                           std::string* error = nullptr, bool watchOnly = false);
  ~WebFrontEnd();
  WebFrontEnd(const WebFrontEnd&) = delete;
  WebFrontEnd& operator=(const WebFrontEnd&) = delete;

  // Before each frame: follows the canvas's size on the page and lets go of held input when a
  // screen opens over the game.
  void BeginFrame();
  // Draws the scene, its canvas and the overlays into the canvas (nothing while the GPU has taken
  // the graphics back).
  void Draw();
  // Whether the game's clock runs: not while the page is away or has no picture, nor until the
  // player has answered "Paused — tap to continue" after it, nor while the phone lies on its side.
  bool GameRuns() const;
  render::RenderStyle& style();
  // How the 3D scene is drawn now: its scale of the canvas's pixels, and whether multisampled.
  float sceneScale() const;
  bool sceneMultisampled() const;

  // Where the shown element NAME lies on the page: left, top, width and height in CSS client
  // pixels (overlay::FrontEndCore::Locate names them), for the browser test to tap it as a
  // player would. Empty when it is not on screen.
  std::optional<glm::vec4> ClientBox(const std::string& name);

 private:
  struct Impl;
  explicit WebFrontEnd(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace bm::web
