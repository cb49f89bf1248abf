// PNG layout (all integers big-endian):
//   offset 0   8 bytes  signature 89 50 4E 47 0D 0A 1A 0A
//   then chunks: 4-byte data length, 4-byte type, data, 4-byte CRC-32 of type + data
//   IHDR (13 bytes): width 4, height 4, bit depth 1, colour type 1 (0 = greyscale),
//                    compression 1, filter 1, interlace 1
//   IDAT: zlib stream of the rows, each prefixed with its filter byte (0 = none)
//   IEND: empty
#include "platform/report/png.h"

#include <zlib.h>

namespace report {
namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";

void put32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

uint32_t get32(const std::string& s, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3]));
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.append(type, 4);
  out += data;
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start),
                          static_cast<uInt>(out.size() - start));
  put32(out, static_cast<uint32_t>(crc));
}

}  // namespace

core::Result<std::string> encode_png_gray(const std::vector<uint8_t>& pixels, int width,
                                          int height) {
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return core::Status::InvalidArgument("PNG image of " + std::to_string(width) + " x " +
                                         std::to_string(height) + " pixels with " +
                                         std::to_string(pixels.size()) + " pixel bytes");
  }
  std::string raw;
  raw.reserve(static_cast<size_t>(height) * (static_cast<size_t>(width) + 1));
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(pixels.data()) + static_cast<size_t>(y) * width,
               static_cast<size_t>(width));
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    return core::Status::IOError("zlib could not compress a PNG image");
  }
  packed.resize(packed_size);

  std::string out(kSignature, 8);
  std::string ihdr;
  put32(ihdr, static_cast<uint32_t>(width));
  put32(ihdr, static_cast<uint32_t>(height));
  ihdr += '\x08';  // bit depth
  ihdr += '\x00';  // greyscale
  ihdr += '\x00';  // deflate
  ihdr += '\x00';  // adaptive filtering
  ihdr += '\x00';  // no interlace
  put_chunk(out, "IHDR", ihdr);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", std::string());
  return out;
}

core::Result<PngSize> png_size(const std::string& png) {
  if (png.size() < 8 || png.compare(0, 8, std::string(kSignature, 8)) != 0) {
    return core::Status::Corruption("PNG: no signature at offset 0");
  }
  if (png.size() < 24 || png.compare(12, 4, "IHDR") != 0) {
    return core::Status::Corruption("PNG: no IHDR chunk at offset 8");
  }
  PngSize s;
  s.width = static_cast<int>(get32(png, 16));
  s.height = static_cast<int>(get32(png, 20));
  if (s.width <= 0 || s.height <= 0) {
    return core::Status::Corruption("PNG: image size " + std::to_string(s.width) + " x " +
                                    std::to_string(s.height) + " at offset 16");
  }
  return s;
}

}  // namespace report
