/*
 * Writes a greyscale raster as PNG bytes in memory, and reads width and height back from such
 * bytes, through libpng's simplified png_image calls. Each call builds its own Image, so the two
 * functions share no state.
 */
#include "platform/report/png.h"

#include <png.h>

#include <cstring>

namespace report {
namespace {

constexpr size_t kSignatureBytes = 8;

// A png_image for one call, freed on every path.
struct Image {
  Image() {
    std::memset(&image, 0, sizeof image);
    // libpng checks the version before it uses the structure; the zeroed opaque pointer says that
    // nothing is allocated yet.
    image.version = PNG_IMAGE_VERSION;
  }
  ~Image() { png_image_free(&image); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  png_image image;
};

}  // namespace

core::Result<std::string> encode_png_gray(const std::vector<uint8_t>& pixels, int width,
                                          int height) {
  // The sign test comes first so that the casts to size_t cannot wrap. A 3 x 2 image needs exactly
  // 6 bytes.
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return core::Status::InvalidArgument("PNG image of " + std::to_string(width) + " x " +
                                         std::to_string(height) + " pixels with " +
                                         std::to_string(pixels.size()) + " pixel bytes");
  }
  Image png;
  png.image.width = static_cast<png_uint_32>(width);
  png.image.height = static_cast<png_uint_32>(height);
  png.image.format = PNG_FORMAT_GRAY;
  // An upper bound only: the write call replaces size with the bytes written, and out is then cut
  // to that.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png.image);
  std::string out(size, '\0');
  if (png_image_write_to_memory(&png.image, out.data(), &size, 0, pixels.data(), 0, nullptr) == 0) {
    return core::Status::IOError("libpng could not write a PNG image of " + std::to_string(width) +
                                 " x " + std::to_string(height) + ": " + png.image.message);
  }
  out.resize(size);
  return out;
}

core::Result<PngSize> png_size(const std::string& png) {
  // The signature check reads 8 bytes, so shorter input must be turned away first.
  if (png.size() < kSignatureBytes ||
      png_sig_cmp(reinterpret_cast<png_const_bytep>(png.data()), 0, kSignatureBytes) != 0) {
    return core::Status::Corruption("PNG: no signature at offset 0");
  }
  Image header;
  if (png_image_begin_read_from_memory(&header.image, png.data(), png.size()) == 0) {
    return core::Status::Corruption(std::string("PNG: no readable IHDR chunk at offset 8: ") +
                                    header.image.message);
  }
  return PngSize{static_cast<int>(header.image.width), static_cast<int>(header.image.height)};
}

}  // namespace report
