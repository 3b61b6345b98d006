/*
 * Turns PNG bytes into an RGBA image for tests, giving an empty optional and, if the caller passed
 * a string, a reason when the data is unacceptable. ReadPngFile loads a whole file and hands it to
 * DecodePng, which walks the chunks, gathers the compressed data and inflates it in one go once
 * the end chunk is seen. Rows are then restored top to bottom and left to right, because a
 * filtered byte is predicted from neighbours that must already be restored.
 */
#pragma once
// A strict little PNG reader for what the game writes (8-bit RGBA, no interlace): checks the
// signature, every chunk's CRC and the zlib stream, and undoes the row filters.
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/pixel_image.hpp"

namespace bm::test {

// Big-endian: 00 00 01 02 gives 258. Each byte is widened before the shift, so a high first byte
// never lands in a signed int's sign bit. The caller guarantees four readable bytes.
inline uint32_t ReadU32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Picks the neighbour closest to a + b - c; ties go to a, then b. With a=10, b=20, c=12 the
// estimate is 18, the distances are 8, 2 and 6, so b wins.
inline int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

inline std::optional<render::PixelImage> DecodePng(const std::vector<uint8_t>& bytes, std::string* error) {
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return std::nullopt;
  };
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin())) return fail("no PNG signature");
  size_t pos = 8;
  render::PixelImage image;
  std::vector<uint8_t> packed;
  bool ended = false;
  // Twelve bytes is the smallest chunk: length, type and CRC, four each.
  while (pos + 12 <= bytes.size() && !ended) {
    const uint32_t length = ReadU32(&bytes[pos]);
    if (pos + 12 + length > bytes.size()) return fail("chunk runs past the end");
    const std::string type(bytes.begin() + static_cast<long>(pos) + 4, bytes.begin() + static_cast<long>(pos) + 8);
    const uint8_t* data = &bytes[pos + 8];
    uLong crc = crc32(0L, Z_NULL, 0);
    // The CRC covers the type and the data but not the length field, hence the start at pos + 4.
    crc = crc32(crc, &bytes[pos + 4], length + 4);
    if (crc != ReadU32(data + length)) return fail("bad chunk CRC");
    if (type == "IHDR") {
      if (length != 13) return fail("bad IHDR");
      image.width = static_cast<int>(ReadU32(data));
      image.height = static_cast<int>(ReadU32(data + 4));
      if (data[8] != 8 || data[9] != 6 || data[12] != 0) return fail("not 8-bit RGBA without interlace");
    } else if (type == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so they are joined before
      // inflating.
      packed.insert(packed.end(), data, data + length);
    } else if (type == "IEND") {
      ended = true;
    }
    pos += 12 + length;
  }
  if (!ended) return fail("no IEND");
  // A size above the int range turns negative in the cast and is refused here too.
  if (image.width <= 0 || image.height <= 0) return fail("no size");
  const size_t stride = static_cast<size_t>(image.width) * 4;
  // Each row carries one filter byte ahead of its pixels: a 2 x 2 image needs (8 + 1) * 2 = 18
  // bytes.
  std::vector<uint8_t> raw((stride + 1) * static_cast<size_t>(image.height));
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      rawSize != raw.size()) {
    return fail("bad zlib stream");
  }
  image.rgba.resize(stride * static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    const uint8_t filter = raw[static_cast<size_t>(y) * (stride + 1)];
    const uint8_t* in = &raw[static_cast<size_t>(y) * (stride + 1) + 1];
    uint8_t* out = &image.rgba[static_cast<size_t>(y) * stride];
    // The row above is read from the restored output, not from the filtered input.
    const uint8_t* up = y > 0 ? out - stride : nullptr;
    for (size_t i = 0; i < stride; ++i) {
      const int a = i >= 4 ? out[i - 4] : 0;
      const int b = up ? up[i] : 0;
      const int c = (up && i >= 4) ? up[i - 4] : 0;
      int v = in[i];
      switch (filter) {
        case 0: break;
        case 1: v += a; break;
        case 2: v += b; break;
        case 3: v += (a + b) / 2; break;
        case 4: v += Paeth(a, b, c); break;
        default: return fail("unknown filter");
      }
      // The cast keeps the sum modulo 256, as the filters require: 200 + 100 is stored as 44.
      out[i] = static_cast<uint8_t>(v);
    }
  }
  return image;
}

inline std::optional<render::PixelImage> ReadPngFile(const std::string& path, std::string* error = nullptr) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return std::nullopt;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DecodePng(bytes, error);
}

}  // namespace bm::test
