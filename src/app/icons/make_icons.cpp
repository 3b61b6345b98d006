// Build step: draws the game's first car from the roster as the scene renders it, and writes the
// application icon at the usual hicolor sizes: DIR/NxN/apps/NAME.png. With --web, the web site's
// icons instead: DIR/icon-192.png, icon-512.png, icon-maskable-512.png (the picture inside the
// circle a launcher may cut it to) and apple-touch-icon.png (180 px, square: iOS rounds it). Runs
// without a display (SDL's offscreen video driver) as well as under X.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "content/car_templates.hpp"
#include "content/palette.hpp"
#include "platform/desktop/front_end.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/render/png_writer.hpp"
#include "platform/storage/data_folder.hpp"

namespace {

namespace fs = std::filesystem;
using bm::render::PixelImage;

constexpr int kRenderSize = 512;
// None exceeds kRenderSize, so the drawn frame is never enlarged; 512 is a one-to-one copy.
constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

// Handed to the scene as its builder, so it runs inside scene.Load(). With an empty roster the
// scene holds just the camera.
void BuildIconScene(bm::engine::Scene& scene) {
  const auto& cars = bm::content::CarTemplates();
  if (!cars.empty() && cars.front()) scene.Instantiate(*cars.front(), glm::vec3(0.0f));
  // Three-quarter view of the car's nose from above, the car filling the square.
  const glm::vec3 eye{2.9f, 2.3f, 4.6f};
  const glm::vec3 target{0.0f, 0.45f, 0.1f};
  const glm::vec3 d = target - eye;
  // Yaw is measured from +z towards +x, and a positive pitch looks down, hence the minus on d.y.
  // Here d is (-2.9, -1.85, -4.5), giving a yaw of about -147 degrees and a pitch of about 19.
  const float yaw = glm::degrees(std::atan2(d.x, d.z));
  const float pitch = glm::degrees(std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)));
  auto& camera = scene.CreateObject("Main Camera");
  camera.SetTag("MainCamera");
  camera.AddComponent<bm::engine::Camera>().fieldOfView = 34.0f;
  camera.transform().SetPosition(eye);
  camera.transform().SetRotation(bm::engine::Euler(pitch, yaw, 0.0f));
}

// A rounded square: the corners become transparent, with a soft edge one pixel wide.
void RoundCorners(PixelImage& image) {
  // For the 512 pixel frame the radius is about 92 pixels.
  const float r = static_cast<float>(image.width) * 0.18f;
  const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      // The nearest point of the inner rectangle, inset by r on each side. In a corner that is the
      // arc's centre; along a straight side the distance to it stays below r, so those pixels
      // remain opaque.
      const float cx = std::clamp(px, r, w - r), cy = std::clamp(py, r, h - r);
      const float outside = std::hypot(px - cx, py - cy) - r;
      // Fades from 1 to 0 as the pixel's centre goes from half a pixel inside the arc to half a
      // pixel outside. A centre right on the arc gets 0.5, stored as 128.
      const float keep = std::clamp(0.5f - outside, 0.0f, 1.0f);
      uint8_t* p = image.rgba.data() + (static_cast<size_t>(y) * image.width + x) * 4;
      // Replaces the captured alpha and leaves the colour alone, so Shrink must weight by alpha to
      // keep hidden corner colours out.
      p[3] = static_cast<uint8_t>(std::lround(keep * 255.0f));
    }
  }
}

// Area averaging, weighted by alpha so the transparent corners do not darken the edge.
PixelImage Shrink(const PixelImage& src, int size) {
  PixelImage out;
  out.width = out.height = size;
  out.rgba.assign(static_cast<size_t>(size) * size * 4, 0);
  const double scale = static_cast<double>(src.width) / size;
  for (int y = 0; y < size; ++y) {
    // The end of one block is computed just as the start of the next, so blocks meet without gaps
    // or overlap even when the scale isn't whole. From 512 to 24 the scale is 21.33: the first
    // block covers rows 0 to 20, the second 21 to 41. The max keeps at least one row in a block.
    const int y0 = static_cast<int>(std::floor(y * scale)),
              y1 = std::max(y0 + 1, static_cast<int>(std::floor((y + 1) * scale)));
    for (int x = 0; x < size; ++x) {
      const int x0 = static_cast<int>(std::floor(x * scale)),
                x1 = std::max(x0 + 1, static_cast<int>(std::floor((x + 1) * scale)));
      double sum[4] = {0, 0, 0, 0};
      int count = 0;
      for (int sy = y0; sy < std::min(y1, src.height); ++sy) {
        for (int sx = x0; sx < std::min(x1, src.width); ++sx) {
          const uint8_t* p = src.At(sx, sy);
          const double a = p[3] / 255.0;
          // An opaque pixel of 200 beside a fully transparent one of 40 gives 200 / 1 = 200, where
          // a plain average would give 120.
          for (int c = 0; c < 3; ++c) sum[c] += p[c] * a;
          sum[3] += a;
          ++count;
        }
      }
      uint8_t* q = out.rgba.data() + (static_cast<size_t>(y) * size + x) * 4;
      // A fully transparent block stays all zero from the assign above, and the division by sum[3]
      // is avoided.
      if (count == 0 || sum[3] <= 0.0) continue;
      for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(std::lround(std::clamp(sum[c] / sum[3], 0.0, 255.0)));
      // Alpha is divided by the pixel count, not the weights: one opaque pixel of two gives 128.
      q[3] = static_cast<uint8_t>(std::lround(std::clamp(sum[3] / count * 255.0, 0.0, 255.0)));
    }
  }
  return out;
}

// The square picture on a solid colour, as a whole: iOS shows transparent pixels black.
PixelImage Opaque(const PixelImage& src, glm::u8vec3 back) {
  PixelImage out = src;
  for (size_t i = 0; i < out.rgba.size(); i += 4) {
    const unsigned a = out.rgba[i + 3];
    for (int c = 0; c < 3; ++c)
      out.rgba[i + c] = static_cast<uint8_t>((out.rgba[i + c] * a + back[c] * (255 - a) + 127) / 255);
    out.rgba[i + 3] = 255;
  }
  return out;
}

// A maskable icon: the solid colour to every edge and the rounded picture in the middle, small
// enough that even its corners stay inside the central circle of 80% of the width.
PixelImage Maskable(const PixelImage& rounded, int size, glm::u8vec3 back) {
  // The corner arcs of a square of side s with radius 0.18 s reach 0.6325 s from its centre.
  const int side = static_cast<int>(std::floor(0.4 * size / 0.6325)) & ~1;
  const PixelImage art = Shrink(rounded, side);
  PixelImage out;
  out.width = out.height = size;
  out.rgba.resize(static_cast<size_t>(size) * size * 4);
  for (size_t i = 0; i < out.rgba.size(); i += 4) {
    for (int c = 0; c < 3; ++c) out.rgba[i + c] = back[c];
    out.rgba[i + 3] = 255;
  }
  const int at = (size - side) / 2;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const uint8_t* p = art.At(x, y);
      uint8_t* q = out.rgba.data() + (static_cast<size_t>(y + at) * size + (x + at)) * 4;
      for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>((p[c] * p[3] + q[c] * (255 - p[3]) + 127) / 255);
    }
  }
  return out;
}

bool Write(const PixelImage& image, const fs::path& path) {
  std::string why;
  if (bm::render::WritePng(image, path.string(), &why)) return true;
  std::cerr << "make_icons: " << why << '\n';
  return false;
}

// The page's theme colour, behind the maskable and the touch icons.
constexpr glm::u8vec3 kWebBackground{0x10, 0x18, 0x20};

bool WriteWebIcons(const PixelImage& square, const PixelImage& rounded, const fs::path& dir) {
  return Write(Shrink(rounded, 192), dir / "icon-192.png") && Write(Shrink(rounded, 512), dir / "icon-512.png") &&
         Write(Maskable(rounded, 512, kWebBackground), dir / "icon-maskable-512.png") &&
         Write(Opaque(Shrink(square, 180), kWebBackground), dir / "apple-touch-icon.png");
}

}  // namespace

int main(int argc, char** argv) {
  const bool web = argc == 3 && std::string(argv[1]) == "--web";
  if (argc != 3) {
    std::cerr << "usage: make_icons DIR NAME | make_icons --web DIR\n";
    return 2;
  }
  const fs::path dir = web ? argv[2] : argv[1];
  const std::string name = web ? "" : argv[2];
  std::error_code ec;
  // The front end keeps its screenshots and log in a data folder: a throw-away one.
  const fs::path data = dir / ".data";
  fs::create_directories(data, ec);
  bm::storage::DataFolder::Use(data.string());
  bm::engine::Scene scene;
  scene.SetBuilder(BuildIconScene);
  bm::desktop::FrontEndOptions options;
  options.width = options.height = kRenderSize;
  options.hidden = true;
  options.vsync = false;
  options.sound = false;
  std::string why;
  auto fe = bm::desktop::FrontEnd::Open(scene, options, &why);
  if (!fe) {
    std::cerr << "make_icons: no window to draw in: " << why << '\n';
    return 1;
  }
  namespace pal = bm::content::palette;
  fe->style().skyTop = glm::vec3(pal::kSkyTop);
  fe->style().skyHorizon = glm::vec3(pal::kFog);
  fe->style().ground = glm::vec3(pal::kGrass);
  scene.Load();
  scene.RunFrame(1.0f / 60.0f);
  fe->Draw();
  PixelImage frame = fe->Capture();
  if (frame.empty() || frame.width != frame.height) {
    std::cerr << "make_icons: the drawn frame is " << frame.width << "x" << frame.height << ", not square\n";
    return 1;
  }
  const PixelImage square = frame;
  RoundCorners(frame);
  for (int size : kSizes) {
    if (web) break;
    const std::string px = std::to_string(size);
    const fs::path folder = dir / (px + "x" + px) / "apps";
    fs::create_directories(folder, ec);
    if (!bm::render::WritePng(Shrink(frame, size), (folder / (name + ".png")).string(), &why)) {
      std::cerr << "make_icons: " << why << '\n';
      return 1;
    }
  }
  if (web && !WriteWebIcons(square, frame, dir)) return 1;
  scene.Clear();
  fe.reset();
  fs::remove_all(data, ec);
  return 0;
}
