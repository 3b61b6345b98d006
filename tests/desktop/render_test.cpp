// The front end's picture of a small scene of its own: a road-coloured plane seen through the main
// camera, a box standing on it and a UI text. Each check is something a broken renderer loses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "desktop_test_support.hpp"
#include "platform/desktop/game_window.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/mesh_builder.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/render/gl_state.hpp"
#include "platform/render/scene_renderer.hpp"
#include "platform/render/text_renderer.hpp"
#include "platform/render/ui_renderer.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::desktop {
namespace {

using test::Rgb;

constexpr glm::vec4 kRoadPink{0.80f, 0.22f, 0.55f, 1.0f};
constexpr glm::vec4 kBoxRed{0.90f, 0.08f, 0.06f, 1.0f};
constexpr glm::vec4 kTextYellow{1.0f, 0.95f, 0.0f, 1.0f};

bool IsRoad(Rgb c) { return c.r > c.g + 80 && c.b > c.g + 40 && c.r > c.b; }
bool IsBox(Rgb c) { return c.r > 130 && c.g < 70 && c.b < 70; }
bool IsText(Rgb c) { return c.r > 200 && c.g > 190 && c.b < 100; }

engine::MeshPtr Box(glm::vec3 centre, glm::vec3 size, glm::vec4 color) {
  engine::MeshBuilder b("test box");
  b.AddBox(centre, size, color);
  return b.Build();
}

struct TestScene {
  engine::GameObject* camera = nullptr;
  engine::GameObject* box = nullptr;
  engine::GameObject* text = nullptr;
};

TestScene Build(engine::Scene& s) {
  TestScene t;
  t.camera = &s.CreateObject("Main Camera");
  t.camera->SetTag("MainCamera");
  t.camera->AddComponent<engine::Camera>();
  t.camera->transform().SetPosition({5.0f, 4.0f, -8.0f});
  t.camera->transform().SetRotation(engine::Euler(18.0f, 0.0f, 0.0f));

  auto& road = s.CreateObject("road");
  road.AddComponent<engine::MeshRenderer>().mesh = Box({5.0f, -0.05f, 100.0f}, {10.0f, 0.1f, 220.0f}, kRoadPink);
  t.box = &s.CreateObject("box");
  t.box->transform().SetPosition({5.0f, 0.0f, 6.0f});
  t.box->AddComponent<engine::MeshRenderer>().mesh = Box({0.0f, 0.75f, 0.0f}, {1.5f, 1.5f, 1.5f}, kBoxRed);

  auto& canvas = s.CreateObject("Canvas");
  canvas.AddComponent<ui::Rect>().stretch = true;
  t.text = &s.CreateObject("title", &canvas);
  auto& r = t.text->AddComponent<ui::Rect>();
  r.anchor = {0.5f, 1.0f};
  r.offset = {0.0f, -120.0f};
  r.size = {500.0f, 100.0f};
  auto& text = t.text->AddComponent<ui::Text>();
  text.text = "BRINDLE";
  text.fontSize = 72.0f;
  text.bold = true;
  text.color = kTextYellow;
  return t;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ForgetEarlierTests(); }
  engine::Scene scene;
};

TEST_F(RenderTest, DrawsTheRoadTheBoxAndTheText) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  Build(scene);
  fe->Draw();
  const render::PixelImage shot = fe->Capture();
  ASSERT_EQ(shot.width, 540);
  ASSERT_EQ(shot.height, 960);
  const int w = shot.width, h = shot.height;

  EXPECT_GT(test::CoarseColourCount(shot), 40u) << "a blank or flat frame";
  // The road fills much of the lower half and nothing of the sky at the top.
  const int roadLow = test::CountPixels(shot, 0, h / 2, w, h, IsRoad);
  EXPECT_GT(roadLow, w * (h / 2) / 4);
  EXPECT_EQ(test::CountPixels(shot, 0, 0, w, h / 8, IsRoad), 0);
  // The sky is a gradient: lighter at the horizon than at the top.
  const Rgb top = test::PixelAt(shot, 10, 5);
  EXPECT_GT(top.b, top.r);
  // The box stands on the road, in the middle of the picture.
  EXPECT_GT(test::CountPixels(shot, w / 3, h / 4, 2 * w / 3, 3 * h / 4, IsBox), 500);
  // The title's letters, where the canvas puts them (120 px below the top).
  EXPECT_GT(test::CountPixels(shot, 0, 60, w, 180, IsText), 1500);
  EXPECT_EQ(test::CountPixels(shot, 0, 300, w, h, IsText), 0);
}

TEST_F(RenderTest, HiddenObjectsAreNotDrawn) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  const TestScene t = Build(scene);
  t.box->SetActive(false);
  t.text->SetActive(false);
  fe->Draw();
  const render::PixelImage shot = fe->Capture();
  EXPECT_EQ(test::CountPixels(shot, 0, 0, shot.width, shot.height, IsBox), 0);
  EXPECT_EQ(test::CountPixels(shot, 0, 0, shot.width, shot.height, IsText), 0);
  EXPECT_GT(test::CountPixels(shot, 0, shot.height / 2, shot.width, shot.height, IsRoad), 1000);
}

TEST_F(RenderTest, WorldRightIsScreenRight) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  const TestScene t = Build(scene);
  t.box->transform().SetPosition({8.5f, 0.0f, 6.0f});  // to the right of the camera's x = 5
  fe->Draw();
  const render::PixelImage shot = fe->Capture();
  const int left = test::CountPixels(shot, 0, 0, shot.width / 2, shot.height, IsBox);
  const int right = test::CountPixels(shot, shot.width / 2, 0, shot.width, shot.height, IsBox);
  EXPECT_GT(right, 300);
  EXPECT_EQ(left, 0);
}

TEST_F(RenderTest, TheBoxFacesTheCameraFromEverySide) {
  // Back-face culling must keep the faces turned to the camera, whichever way the box turns,
  // also when a mirrored scale flips its winding.
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  const TestScene t = Build(scene);
  for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
    for (float mirror : {1.0f, -1.0f}) {
      t.box->transform().SetRotation(engine::Euler(0.0f, yaw + 20.0f, 0.0f));
      t.box->transform().SetLocalScale({mirror, 1.0f, 1.0f});
      fe->Draw();
      const render::PixelImage shot = fe->Capture();
      EXPECT_GT(test::CountPixels(shot, 0, 0, shot.width, shot.height, IsBox), 800)
          << "yaw " << yaw << " mirror " << mirror;
    }
  }
}

TEST_F(RenderTest, AWiderWindowKeepsTheTextInTheCentredCanvas) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  Build(scene);
  // No resize event is needed: the front end follows the window's size at each frame.
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  ASSERT_NE(window, nullptr);
  SDL_SetWindowSize(window, 1080, 960);
  fe->PumpEvents();
  fe->Draw();
  const render::PixelImage shot = fe->Capture();
  ASSERT_EQ(shot.width, 1080);
  EXPECT_EQ(engine::Screen::width, 1080);
  // The canvas (540 wide at scale 1) sits in the middle: no letters in the outer quarters.
  EXPECT_GT(test::CountPixels(shot, 270, 60, 810, 180, IsText), 1500);
  EXPECT_EQ(test::CountPixels(shot, 0, 0, 260, shot.height, IsText), 0);
  EXPECT_EQ(test::CountPixels(shot, 820, 0, 1080, shot.height, IsText), 0);
  // The world fills the whole window.
  EXPECT_GT(test::CountPixels(shot, 0, 480, 270, 960, IsRoad) + test::CountPixels(shot, 810, 480, 1080, 960, IsRoad),
            0);
}

// The sky fills what no opaque mesh covers, however far the mesh stands (up to the far plane),
// and a see-through mesh in front of it blends over the sky's colour.
TEST_F(RenderTest, TheSkyLiesBehindEveryMeshAndUnderSeeThroughOnes) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  Build(scene).text->SetActive(false);
  fe->style().fogStart = 0.97f;  // the far box keeps its colour
  auto& far = scene.CreateObject("far box");
  far.transform().SetPosition({-12.0f, 25.0f, 197.0f});
  far.AddComponent<engine::MeshRenderer>().mesh = Box({0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 1.0f}, kBoxRed);
  auto& glass = scene.CreateObject("glass");
  glass.transform().SetPosition({12.0f, 12.0f, 60.0f});
  auto& pane = glass.AddComponent<engine::MeshRenderer>();
  pane.mesh = Box({0.0f, 0.0f, 0.0f}, {3.0f, 3.0f, 0.2f}, glm::vec4(0.1f, 0.9f, 0.2f, 1.0f));
  pane.tint = glm::vec4(1.0f, 1.0f, 1.0f, 0.5f);
  fe->Draw();
  const render::PixelImage shot = fe->Capture();
  const int w = shot.width, h = shot.height;
  // The far box, in the sky's part of the picture, left of the middle.
  const auto red = [](Rgb c) { return c.r > c.g + 50 && c.r > c.b + 50; };
  EXPECT_GT(test::CountPixels(shot, 0, 0, w / 2, h / 4, red), 1500);
  // The pane: green over the sky's blue, neither the sky alone nor the green alone.
  const auto overSky = [](Rgb c) { return c.g > c.r + 60 && c.g > c.b + 15 && c.b > 110; };
  EXPECT_GT(test::CountPixels(shot, w / 2, 0, w, h / 4, overSky), 1000);
  // And the sky itself above both.
  const Rgb top = test::PixelAt(shot, w / 2, 5);
  EXPECT_GT(top.b, top.r + 60);
}

// The frame's colour is not cleared before the scene: every pixel must be drawn again, so
// nothing of the last frame stays once it is hidden, nor when the camera goes.
TEST_F(RenderTest, NothingOfTheLastFrameStaysOnTheNext) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  const TestScene t = Build(scene);
  fe->Draw();
  ASSERT_GT(test::CountPixels(fe->Capture(), 0, 0, 540, 960, IsBox), 500);
  t.box->SetActive(false);
  fe->Draw();
  render::PixelImage shot = fe->Capture();
  EXPECT_EQ(test::CountPixels(shot, 0, 0, shot.width, shot.height, IsBox), 0);
  EXPECT_GT(test::CountPixels(shot, 0, shot.height / 2, shot.width, shot.height, IsRoad), 1000);
  // No camera: the plain sky alone.
  t.box->SetActive(true);
  fe->Draw();
  t.camera->GetComponent<engine::Camera>()->SetEnabled(false);
  fe->Draw();
  shot = fe->Capture();
  EXPECT_EQ(test::CountPixels(shot, 0, 0, shot.width, shot.height, IsBox), 0);
  EXPECT_EQ(test::CountPixels(shot, 0, 0, shot.width, shot.height, IsRoad), 0);
}

// The light falls on the face turned to it, whichever way the box is turned: the normals turn
// with the box.
TEST_F(RenderTest, TheLitSideFollowsTheLightNotTheBoxsTurn) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  const TestScene t = Build(scene);
  t.text->SetActive(false);
  t.box->GetComponent<engine::MeshRenderer>()->mesh =
      Box({0.0f, 0.75f, 0.0f}, {1.5f, 1.5f, 1.5f}, glm::vec4(0.8f, 0.8f, 0.8f, 1.0f));
  struct Case {
    float yaw;
    float lightX;  // the way the light travels along x
  };
  for (const Case c : {Case{45.0f, 1.0f}, Case{135.0f, 1.0f}, Case{45.0f, -1.0f}, Case{225.0f, -1.0f}}) {
    fe->style().lightDirection = glm::vec3(c.lightX, -0.2f, 0.0f);
    t.box->transform().SetRotation(engine::Euler(0.0f, c.yaw, 0.0f));
    fe->Draw();
    const render::PixelImage shot = fe->Capture();
    const Rgb left = test::PixelAt(shot, 245, 430);
    const Rgb right = test::PixelAt(shot, 295, 430);
    // Light travelling to +x falls on the faces turned to -x: the left one on screen.
    const int lit = c.lightX > 0.0f ? left.r - right.r : right.r - left.r;
    EXPECT_GT(lit, 30) << "yaw " << c.yaw << " light along x " << c.lightX << ": left " << left.r << " right "
                       << right.r;
  }
}

// The first frame is drawn without multisampling (it would cost that frame more than its edges
// are worth); from the next one, a slanted edge blends its pixels.
TEST(GameWindowTest, TheFirstFrameIsPlainAndTheNextOnesMultisampled) {
  std::unique_ptr<GameWindow> window;
  try {
    window = std::make_unique<GameWindow>(WindowOptions{"test", 270, 480, true, false, 4});
  } catch (const std::exception& e) {
    if (!test::DisplayExpected()) GTEST_SKIP() << e.what();
    FAIL() << e.what();
  }
  if (window->samples() == 0) GTEST_SKIP() << "no multisampling here";
  // White below the diagonal, on black.
  render::GlProgram white(R"(
void main() {
  vec2 corner = vec2(float(gl_VertexID == 1), float(gl_VertexID == 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)",
                          R"(
out vec4 colour;
void main() { colour = vec4(1.0); }
)");
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  const auto blended = [&] {
    window->BeginFrame();
    render::gl::Enable(GL_DEPTH_TEST, false);
    render::gl::Enable(GL_CULL_FACE, false);
    white.Use();
    render::gl::BindVertexArray(vao);
    render::gl::DrawArrays(GL_TRIANGLES, 3);
    window->Present();
    const render::PixelImage shot = window->ReadFrame();
    int n = 0;
    for (size_t i = 0; i < shot.rgba.size(); i += 4) n += shot.rgba[i] > 20 && shot.rgba[i] < 235;
    return n;
  };
  EXPECT_EQ(blended(), 0);
  EXPECT_GT(blended(), 200);
  EXPECT_GT(blended(), 200);
  render::gl::BindVertexArray(0);
  glDeleteVertexArrays(1, &vao);
}

TEST(SceneRendererTest, WhatIsDrawnFollowsWhatIsNearNotTheRoadLength) {
  engine::Scene scene;
  std::unique_ptr<GameWindow> window;
  try {
    window = std::make_unique<GameWindow>(WindowOptions{"test", 270, 480, true, false});
  } catch (const std::exception& e) {
    if (!test::DisplayExpected()) GTEST_SKIP() << e.what();
    FAIL() << e.what();
  }
  auto& cam = scene.CreateObject("cam");
  cam.SetTag("MainCamera");
  cam.AddComponent<engine::Camera>();
  cam.transform().SetPosition({5.0f, 4.0f, 10000.0f});
  const engine::MeshPtr box = Box({0, 0.5f, 0}, {1, 1, 1}, kBoxRed);
  for (int i = 0; i < 20000; ++i) {
    auto& o = scene.CreateObject("prop");
    o.transform().SetPosition({5.0f, 0.0f, static_cast<float>(i)});
    o.AddComponent<engine::MeshRenderer>().mesh = box;
  }
  render::TextRenderer text;
  render::SceneRenderer renderer(scene, text);
  window->BeginFrame();
  renderer.Draw(270, 480);
  // The camera's far plane is 220 units away: about that many boxes, all of one mesh, so one
  // instanced draw besides the sky's.
  EXPECT_GT(renderer.lastInstances(), 150u);
  EXPECT_LT(renderer.lastInstances(), 260u);
  EXPECT_EQ(renderer.lastDrawCalls(), 2u);
  EXPECT_LT(renderer.index().lastExamined(), 400u);
}

// A points label the camera catches up with, as in a boost: drawn facing the camera, never taller
// on screen than its cap (9% of the view), and gone once nearer than the near range.
TEST_F(RenderTest, ALabelTheCameraCatchesStaysUnderItsCapAndThenGoes) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  render::TextRenderer fonts;
  if (!fonts.ready()) GTEST_SKIP() << "no DejaVu fonts here";
  auto& cam = scene.CreateObject("cam");
  cam.SetTag("MainCamera");
  cam.AddComponent<engine::Camera>();
  cam.transform().SetPosition({5.0f, 4.0f, 0.0f});
  auto& label = scene.CreateObject("label");
  auto& text = label.AddComponent<engine::TextMesh>();
  text.text = "10";
  text.characterSize = 1.2f;
  text.color = kTextYellow;
  const float cap = 0.09f * 960.0f;
  struct Case {
    float ahead;  // world units in front of the camera
    bool drawn;
  };
  for (const Case c : {Case{30.0f, true}, Case{12.0f, true}, Case{6.0f, true}, Case{4.5f, true}, Case{1.0f, false},
                       Case{0.2f, false}}) {
    label.transform().SetPosition({5.0f, 4.0f, c.ahead});
    fe->Draw();
    const render::PixelImage shot = fe->Capture();
    int top = shot.height, bottom = -1;
    for (int y = 0; y < shot.height; ++y) {
      if (test::CountPixels(shot, 0, y, shot.width, y + 1, IsText) > 0) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    const int rows = bottom >= top ? bottom - top + 1 : 0;
    if (c.drawn) {
      EXPECT_GT(rows, 0) << c.ahead << " units ahead";
    } else {
      EXPECT_EQ(rows, 0) << c.ahead << " units ahead";
    }
    // The letters' rows stay inside the capped line height.
    EXPECT_LE(static_cast<float>(rows), cap) << c.ahead << " units ahead";
  }
}

// The outline baked into a run's texture (green) is, texel for texel, the strongest bilinear
// sample of the coverage (red) on a ring of twelve points `outline` texels out, edges clamped:
// worked out here the plain way, texel by texel, for short runs and a long one.
std::vector<uint8_t> RingOf(const std::vector<uint8_t>& red, int width, int height, float radius) {
  const auto at = [&](int x, int y) {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return static_cast<float>(red[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]);
  };
  std::vector<uint8_t> ring(red.size(), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float strongest = 0.0f;
      for (int k = 0; k < 12 && radius > 0.0f; ++k) {
        // The point sits at (cos, sin) * radius from the texel's centre; a bilinear sample there
        // weighs the four texels around it.
        const float angle = 6.2831853f * static_cast<float>(k) / 12.0f;
        const float dx = std::cos(angle) * radius, dy = std::sin(angle) * radius;
        const float x0 = std::floor(dx), y0 = std::floor(dy);
        const float tx = dx - x0, ty = dy - y0;
        const int ix = x + static_cast<int>(x0), iy = y + static_cast<int>(y0);
        const float top = at(ix, iy) * (1.0f - tx) + at(ix + 1, iy) * tx;
        const float bottom = at(ix, iy + 1) * (1.0f - tx) + at(ix + 1, iy + 1) * tx;
        strongest = std::max(strongest, top * (1.0f - ty) + bottom * ty);
      }
      ring[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(std::lround(std::clamp(strongest, 0.0f, 255.0f)));
    }
  }
  return ring;
}

TEST_F(RenderTest, ARunsOutlineIsTheRingOfItsCoverage) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  render::TextRenderer fonts;
  if (!fonts.ready()) GTEST_SKIP() << "no DejaVu fonts here";
  struct Case {
    std::string text;
    int size;
    bool bold;
    float outline;
  };
  const Case cases[] = {
      {"Hi", 20, false, 1.4f},
      {"Accept", 30, true, render::TextRenderer::OutlineFor(30)},
      {"g", 6, false, 0.5f},
      {"No outline", 18, false, 0.0f},
      {"We and our partners store and read information on your device", 64, true, 4.0f},
  };
  for (const Case& c : cases) {
    const render::TextTexture* texture = fonts.RunTexture(c.text, c.size, c.bold, c.outline);
    ASSERT_NE(texture, nullptr) << c.text;
    std::vector<uint8_t> texels(static_cast<size_t>(texture->width) * static_cast<size_t>(texture->height) * 2);
    render::gl::BindTexture(texture->id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RG, GL_UNSIGNED_BYTE, texels.data());
    std::vector<uint8_t> red(texels.size() / 2), green(texels.size() / 2);
    for (size_t i = 0; i < red.size(); ++i) {
      red[i] = texels[2 * i];
      green[i] = texels[2 * i + 1];
    }
    EXPECT_GT(std::count_if(red.begin(), red.end(), [](uint8_t v) { return v > 0; }), 0) << c.text;
    EXPECT_EQ(green, RingOf(red, texture->width, texture->height, c.outline)) << c.text;
  }
}

// Pixels of an offscreen target the UI renderer draws into, RGBA, bottom row first.
class UiTarget {
 public:
  UiTarget(int width, int height) : width_(width), height_(height) {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    render::gl::Invalidate();
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  }
  ~UiTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &texture_);
    render::gl::Invalidate();
  }
  UiTarget(const UiTarget&) = delete;
  UiTarget& operator=(const UiTarget&) = delete;
  std::vector<uint8_t> Drawn(const std::function<void()>& draw) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glClearColor(0.2f, 0.5f, 0.9f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    draw();
    std::vector<uint8_t> pixels(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

 private:
  int width_, height_;
  GLuint texture_ = 0, fbo_ = 0;
};

int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int largest = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
  return largest;
}

// A panel left out where an opaque panel drawn next covers it fully: the picture is the one drawn
// whole, for square, rounded and round shapes, the upper one inside, shifted, or pressed onto it.
TEST_F(RenderTest, APanelLeftOutUnderAnOpaqueOneLooksTheSameAsDrawnWhole) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  render::TextRenderer fonts;
  render::UiRenderer ui(fonts);
  UiTarget target(200, 200);
  struct Case {
    const char* name;
    glm::vec2 min, max;  // the upper panel; the one under it lies `down` lower
    float down, radius;
  };
  const Case cases[] = {
      {"square corners", {40.0f, 60.0f}, {160.0f, 140.0f}, 6.0f, 0.0f},
      {"rounded, a lip below", {30.5f, 50.25f}, {170.5f, 120.75f}, 5.0f, 18.0f},
      {"round", {40.0f, 40.0f}, {160.0f, 160.0f}, 7.5f, 60.0f},
      {"pressed: the same place", {50.0f, 50.0f}, {150.0f, 110.0f}, 0.0f, 12.0f},
      {"small: a sliver hidden", {90.0f, 90.0f}, {94.0f, 93.0f}, 2.0f, 2.0f},
  };
  const glm::vec4 under(0.45f, 0.20f, 0.10f, 1.0f), underBottom(0.35f, 0.15f, 0.05f, 1.0f);
  const glm::vec4 over(0.95f, 0.85f, 0.30f, 1.0f), overBottom(0.80f, 0.60f, 0.20f, 1.0f);
  for (const Case& c : cases) {
    const glm::vec2 down(0.0f, c.down);
    const auto draw = [&](glm::vec4 hidden) {
      return target.Drawn([&] {
        ui.Begin(200, 200);
        ui.Panel(c.min - down, c.max - down, under, underBottom, c.radius, hidden);
        ui.Panel(c.min, c.max, over, overBottom, c.radius);
        ui.End();
      });
    };
    const std::vector<uint8_t> whole = draw(glm::vec4(0.0f));
    const std::vector<uint8_t> leftOut = draw(render::UiRenderer::Covered(c.min, c.max, c.radius));
    // Cut another way the same quad may round a level differently at an edge; a hole too large
    // shows the background (far off in every channel).
    EXPECT_LE(LargestDifference(whole, leftOut), 1) << c.name;
  }
  // What a panel leaves out it does not draw: with nothing over the hole the background shows.
  const std::vector<uint8_t> holed = target.Drawn([&] {
    ui.Begin(200, 200);
    ui.Panel({20.0f, 20.0f}, {180.0f, 180.0f}, under, under, 10.0f, {60.0f, 60.0f, 140.0f, 140.0f});
    ui.End();
  });
  const auto at = [&](int x, int y) { return holed[(static_cast<size_t>(y) * 200 + static_cast<size_t>(x)) * 4]; };
  EXPECT_EQ(at(100, 100), 51) << "the background's red";
  EXPECT_EQ(at(40, 100), 115) << "the panel's red";
}

}  // namespace
}  // namespace bm::desktop
