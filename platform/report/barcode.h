// The bar-code object: a symbology and its image settings, and the symbols it makes.
// A label run creates one and keeps it in a variable (as a data::ObjectRef of type
// "Barcode" holding a std::shared_ptr<BarcodeObject>); layouts name that variable in
// their bar-code elements. Built on libzint.
//
// A symbol comes in two forms: the bars as rectangles (from zint's vector output) for
// crisp drawing at any size, and a PNG raster at the object's module factor and image
// height. Both include the quiet zones on either side, so a symbol drawn into a box
// scans as it stands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"
#include "platform/report/page_model.h"

namespace report {

enum class Symbology {
  kCode128,
};

enum class ImageType {
  kPng,
};

struct BarcodeSettings {
  Symbology symbology = Symbology::kCode128;
  int module = 1;         // pixels per module of the PNG image (the module factor)
  int image_height = 80;  // pixels of the PNG image
  ImageType image = ImageType::kPng;
};

struct BarcodeSymbol {
  std::string data;
  // The bars in fractions of the symbol (0..1 of its width and height), left to right.
  std::vector<RectF> bars;
  int image_width = 0;  // pixels of `png`
  int image_height = 0;
  std::string png;
};

class BarcodeObject {
 public:
  BarcodeObject() = default;
  explicit BarcodeObject(BarcodeSettings settings) : settings_(settings) {}

  const BarcodeSettings& settings() const { return settings_; }

  // The symbol of `data`. kInvalidArgument for empty data, for settings out of range
  // (module 1..10, image height 1..1000) and for data the symbology cannot encode
  // (with libzint's reason, "Code 128: invalid character in data"); kIOError when
  // libzint fails otherwise.
  core::Result<BarcodeSymbol> encode(std::string_view data) const;

 private:
  BarcodeSettings settings_;
};

}  // namespace report
