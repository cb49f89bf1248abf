/*
 * Checks the bar-code encoder and the PNG writer beneath it, partly by arithmetic and partly with
 * readers that share no code with them. Symbol widths and bar positions are worked out by hand
 * from the Code 128 rules, while zbarimg reads whole images back as text. The PNG writer is
 * checked by decoding its output with libpng and comparing pixels. Refused input must come back as
 * a status with a fitting code. The zbarimg test is skipped where the tool is not installed.
 */
#include "platform/report/barcode.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/report/png.h"
#include "tests/support/test_util.h"

namespace {

using report::BarcodeObject;
using report::BarcodeSettings;

// zbarimg's symbols in `png_path`, one "TYPE:data" per line.
std::string zbar(const std::string& png_path) {
  // Messages on stderr are dropped. If the pipe cannot be opened or no symbol is found, the result
  // is empty and the caller's comparison fails.
  const std::string cmd = "zbarimg --quiet " + png_path + " 2>/dev/null";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    // fgets stops at a newline or a full buffer; appending each piece joins a longer line again.
    while (fgets(buf, sizeof buf, p) != nullptr) {
      out += buf;
    }
    pclose(p);
  }
  return out;
}

TEST(Barcode, Code128ImageHasTheObjectsSettings) {
  const BarcodeObject object;  // Code 128, module factor 1, 80 pixels high, PNG
  auto s = object.encode("ABCDEFGHIJKLM");
  ASSERT_TRUE(s.ok()) << s.status().to_string();
  auto size = report::png_size(s->png);
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(size->height, 80);
  EXPECT_EQ(s->image_height, 80);
  // 13 letters in code set B: start, 13 data, check, stop = 16 symbols of 11 modules
  // plus 2 for the stop's bar; 10 modules of quiet zone on each side; 1 pixel a module.
  EXPECT_EQ(size->width, 16 * 11 + 2 + 20);

  // Doubling the module factor widens the image from 198 to 396 pixels, quiet zones included, but
  // leaves the height at 80.
  auto wide =
      BarcodeObject(BarcodeSettings{report::Symbology::kCode128, 2, 80}).encode("ABCDEFGHIJKLM");
  ASSERT_TRUE(wide.ok());
  EXPECT_EQ(wide->image_width, 2 * size->width);
  EXPECT_EQ(wide->image_height, 80);

  // The bars, left to right, inside the quiet zones, whole height.
  ASSERT_FALSE(s->bars.empty());
  // Bars are given as fractions of the image, not pixels. Each must start at or after the end of
  // the one before, so they are in order and do not overlap. With 198 pixels the first begins at
  // 10/198, about 0.051, and the last ends at about 0.949.
  double last = 0;
  for (const report::RectF& bar : s->bars) {
    EXPECT_GE(bar.x, last);
    EXPECT_GT(bar.width, 0);
    EXPECT_NEAR(bar.y, 0, 1e-6);
    EXPECT_NEAR(bar.height, 1, 1e-6);
    last = bar.x + bar.width;
  }
  EXPECT_NEAR(s->bars.front().x, 10.0 / size->width, 1e-6);
  EXPECT_NEAR(last, 1 - 10.0 / size->width, 1e-6);
}

TEST(Barcode, ImageDecodesToTheItem) {
  if (!testing_support::have_tool("zbarimg")) {
    GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  }
  testing_support::TempDir dir;
  struct Case {
    std::string item;
    int module;
  };
  // zbar reads most symbols at one pixel a module, not every one ("BP-100 LH").
  for (const Case& c : {Case{"ART-4711-0042", 1}, Case{"000123", 1}, Case{"BP-100 LH", 2}}) {
    const std::string& item = c.item;
    auto s = BarcodeObject(BarcodeSettings{report::Symbology::kCode128, c.module, 80}).encode(item);
    ASSERT_TRUE(s.ok()) << s.status().to_string();
    const std::string path = dir.file("code.png");
    testing_support::write_bytes(path, s->png);
    // The newline is part of zbarimg's output; a second symbol found in the image would add a line
    // and fail the check.
    EXPECT_EQ(zbar(path), "CODE-128:" + item + "\n");
  }
}

// An empty item, one of 300 letters and a height of 0 are each refused with kInvalidArgument. The
// message for the long item must quote its beginning, so that the item can be recognised.
TEST(Barcode, RefusesWhatItCannotEncode) {
  EXPECT_EQ(BarcodeObject().encode("").status().code(), core::StatusCode::kInvalidArgument);
  auto too_long = BarcodeObject().encode(std::string(300, 'A'));
  ASSERT_FALSE(too_long.ok());
  EXPECT_EQ(too_long.status().code(), core::StatusCode::kInvalidArgument);
  EXPECT_NE(too_long.status().message().find("bar code of 'AAAA"), std::string::npos);
  auto flat = BarcodeObject(BarcodeSettings{report::Symbology::kCode128, 1, 0}).encode("A");
  EXPECT_EQ(flat.status().code(), core::StatusCode::kInvalidArgument);
}

// The pixels of a greyscale PNG, read back by libpng; empty when it refuses the file.
std::vector<uint8_t> decoded(const std::string& png, int& width, int& height) {
  // libpng's simplified interface wants the structure zeroed and the version set before the first
  // call.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint8_t> pixels;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) != 0) {
    // Set between the two read calls, because the first fills in the file's own format. Asking for
    // grey gives one byte a pixel, and the buffer size is derived from this format.
    image.format = PNG_FORMAT_GRAY;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) pixels.clear();
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  png_image_free(&image);
  return pixels;
}

TEST(Png, ReadsBackPixelForPixel) {
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{300, 2}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    // The pattern changes from pixel to pixel and, through i / 7, does not run evenly, so swapped
    // or shifted rows show up. Pixel 7, for example, is 259 + 1 = 260, kept as 4.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + i / 7);
    auto png = report::encode_png_gray(pixels, width, height);
    ASSERT_TRUE(png.ok()) << png.status().to_string();
    // IHDR: 8-bit greyscale, not interlaced.
    ASSERT_GE(png->size(), 33u);
    // A PNG starts with 8 signature bytes and the 4-byte chunk length, so the chunk type is at 12.
    // Width and height take 16 to 23, and the five bytes from 24 begin with the bit depth.
    // Signature and IHDR chunk together make 33 bytes.
    EXPECT_EQ(png->substr(12, 4), "IHDR");
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(png->substr(24, 5), std::string("\x08\x00\x00\x00\x00", 5));
    int w = 0;
    int h = 0;
    EXPECT_EQ(decoded(*png, w, h), pixels);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
  }
}

TEST(Png, SizeOfDamagedFiles) {
  auto good = report::encode_png_gray(std::vector<uint8_t>(6, 255), 3, 2);
  ASSERT_TRUE(good.ok());
  auto size = report::png_size(*good);
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(size->width, 3);
  EXPECT_EQ(size->height, 2);
  EXPECT_EQ(report::png_size("GIF89a").status().code(), core::StatusCode::kCorruption);
  // Twenty bytes end just before the height field, so the size cannot be read although the
  // signature is intact.
  EXPECT_EQ(report::png_size(good->substr(0, 20)).status().code(), core::StatusCode::kCorruption);
  // A 3 by 2 image needs 6 pixels; 5 are refused.
  EXPECT_EQ(report::encode_png_gray(std::vector<uint8_t>(5, 0), 3, 2).status().code(),
            core::StatusCode::kInvalidArgument);
}

}  // namespace
