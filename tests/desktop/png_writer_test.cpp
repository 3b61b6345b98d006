// Screenshots as PNG files: what is written reads back pixel for pixel and is a valid file.
#include "platform/render/png_writer.hpp"

#include <gtest/gtest.h>

#include "desktop_test_support.hpp"
#include "png_reader.hpp"

namespace bm::render {
namespace {

PixelImage Gradient(int w, int h) {
  PixelImage image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = image.rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
      p[0] = static_cast<uint8_t>(x * 7 + y);
      p[1] = static_cast<uint8_t>(y * 13);
      p[2] = static_cast<uint8_t>((x ^ y) * 3);
      p[3] = static_cast<uint8_t>(255 - x);
    }
  }
  return image;
}

TEST(PngWriter, PixelsReadBackExactly) {
  const PixelImage image = Gradient(37, 23);  // odd sizes: no row padding assumptions
  std::string why;
  const auto back = test::DecodePng(EncodePng(image), &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->width, 37);
  EXPECT_EQ(back->height, 23);
  EXPECT_EQ(back->rgba, image.rgba);
}

TEST(PngWriter, FirstRowIsTheTopOfThePicture) {
  PixelImage image{2, 2, std::vector<uint8_t>(16, 0)};
  image.rgba[0] = 200;  // top left red
  image.rgba[3] = 255;
  const auto back = test::DecodePng(EncodePng(image), nullptr);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->At(0, 0)[0], 200);
  EXPECT_EQ(back->At(0, 1)[0], 0);
}

TEST(PngWriter, WritesIntoAFolderItCreates) {
  test::TempFolder dir;
  const std::string path = dir / "shots/deeper/one.png";
  std::string why;
  ASSERT_TRUE(WritePng(Gradient(8, 8), path, &why)) << why;
  const auto back = test::ReadPngFile(path, &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->rgba, Gradient(8, 8).rgba);
}

TEST(PngWriter, AnEmptyPictureIsNotWritten) {
  test::TempFolder dir;
  EXPECT_TRUE(EncodePng(PixelImage{}).empty());
  // Too few bytes for the stated size: refused rather than read out of bounds.
  PixelImage shortImage{4, 4, std::vector<uint8_t>(10)};
  EXPECT_TRUE(EncodePng(shortImage).empty());
  std::string why;
  EXPECT_FALSE(WritePng(PixelImage{}, dir / "empty.png", &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "empty.png"));
}

TEST(PngWriter, AnUnwritablePathFails) {
  test::TempFolder dir;
  // A path below a regular file cannot be created.
  const std::string file = dir / "file";
  { std::ofstream(file) << "x"; }
  std::string why;
  EXPECT_FALSE(WritePng(Gradient(2, 2), file + "/x.png", &why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace bm::render
