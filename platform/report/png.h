// PNG files of the rasters the report layer makes itself (bar-code images), written
// and read through libpng: 8-bit greyscale, no interlace. No Qt here; PNG pages of
// whole reports are the Qt back end's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/status.h"

namespace report {

// The PNG file of a `width` x `height` greyscale image (`pixels` row by row, one byte
// per pixel, 0 black .. 255 white). kInvalidArgument for an empty image or a pixel
// count that disagrees with the size; kIOError when libpng refuses.
core::Result<std::string> encode_png_gray(const std::vector<uint8_t>& pixels, int width,
                                          int height);

// Width and height of a PNG file from its header. kCorruption naming the offset when
// the signature is missing (offset 0) or the IHDR chunk that follows it is missing or
// damaged (offset 8).
struct PngSize {
  int width = 0;
  int height = 0;
};
core::Result<PngSize> png_size(const std::string& png);

}  // namespace report
