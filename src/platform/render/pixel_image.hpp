#pragma once
// An 8-bit RGBA picture, top row first: what a screenshot holds before it becomes a PNG.
#include <cstdint>
#include <vector>

namespace bm::render {

struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes

  bool empty() const { return width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4; }
  // The pixel at column x, row y (0 = top); callers keep x and y inside the picture.
  const uint8_t* At(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

}  // namespace bm::render
