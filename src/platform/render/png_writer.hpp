#pragma once
// PNG encoding of screenshots (8-bit RGBA, zlib-compressed).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/pixel_image.hpp"

namespace bm::render {

// The PNG file's bytes; empty when the picture is empty.
std::vector<uint8_t> EncodePng(const PixelImage& image);
// Writes the PNG to path (creating its folder); false with a reason in *error on failure.
bool WritePng(const PixelImage& image, const std::string& path, std::string* error = nullptr);

}  // namespace bm::render
