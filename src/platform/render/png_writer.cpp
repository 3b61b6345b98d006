/*
 * Encodes an RGBA picture as PNG in memory and writes it to disk. EncodePng filters the rows,
 * deflates them with zlib and wraps the result in header, data and end chunks; WritePng saves
 * those bytes. Failure is an empty vector from the first and false with a reason from the second.
 */
#include "platform/render/png_writer.hpp"

#include <zlib.h>

#include <array>
#include <filesystem>
#include <fstream>

namespace bm::render {
namespace {

// PNG integers are big-endian: 258 is stored as 0, 0, 1, 2.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// The length counts the data alone, so the empty IEND chunk takes 12 bytes: 4 of length, 4 of type
// and 4 of CRC. The type's array size of 5 includes the literal's terminator, which is not copied.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the type and the data.
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
  PutU32(out, static_cast<uint32_t>(crc));
}

// Each row gets the "Up" filter (difference to the row above): screenshots have large flat areas
// and vertical gradients, which it turns into runs of zeros.
std::vector<uint8_t> FilteredRows(const PixelImage& image) {
  const size_t stride = static_cast<size_t>(image.width) * 4;
  std::vector<uint8_t> rows;
  rows.reserve((stride + 1) * static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = image.rgba.data() + stride * static_cast<size_t>(y);
    const uint8_t* above = y > 0 ? row - stride : nullptr;
    // Each row starts with its filter type: 2 for Up, or 0 for the first row, which has none
    // above.
    rows.push_back(above ? 2 : 0);
    // The difference wraps modulo 256: 10 below 20 is stored as 246, and a decoder's 246 + 20
    // wraps back to 10.
    for (size_t i = 0; i < stride; ++i) rows.push_back(static_cast<uint8_t>(row[i] - (above ? above[i] : 0)));
  }
  return rows;
}

}  // namespace

std::vector<uint8_t> EncodePng(const PixelImage& image) {
  if (image.empty()) return {};
  const std::vector<uint8_t> raw = FilteredRows(image);
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
  // compress2 replaced the capacity in packedSize with the bytes actually used.
  packed.resize(packedSize);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  PutU32(header, static_cast<uint32_t>(image.width));
  PutU32(header, static_cast<uint32_t>(image.height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", {});
  return out;
}

bool WritePng(const PixelImage& image, const std::string& path, std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  const std::vector<uint8_t> bytes = EncodePng(image);
  // Empty also covers a failed compression.
  if (bytes.empty()) return fail("nothing to save");
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // The error code only stops an exception; if the folder is still missing, opening the file fails
  // below.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return fail("cannot open " + path);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes buffered bytes, so a late write error, such as a full disk, is seen by the
  // check that follows.
  file.close();
  if (!file) return fail("cannot write " + path);
  return true;
}

}  // namespace bm::render
