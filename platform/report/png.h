// A small PNG writer for the rasters the report layer makes itself (bar-code images):
// 8-bit greyscale, no interlace, one zlib stream. No Qt here; PNG pages of whole
// reports are the Qt back end's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/status.h"

namespace report {

// The PNG file of a `width` x `height` greyscale image (`pixels` row by row, one byte
// per pixel, 0 black .. 255 white). kInvalidArgument for an empty image or a pixel
// count that disagrees with the size; kIOError when zlib refuses.
core::Result<std::string> encode_png_gray(const std::vector<uint8_t>& pixels, int width,
                                          int height);

// Width and height of a PNG file from its IHDR chunk. kCorruption naming the offset
// when the signature or the IHDR chunk is missing.
struct PngSize {
  int width = 0;
  int height = 0;
};
core::Result<PngSize> png_size(const std::string& png);

}  // namespace report
