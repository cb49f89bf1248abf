/*
 * Encodes one text twice with libzint and returns both results in a single BarcodeSymbol: the bars
 * as fractions of the symbol, and a greyscale PNG. encode() checks the text and the settings
 * first, then makes a new zint symbol for each form through make_symbol(), so both forms get the
 * same settings. zint_status() turns libzint's return codes into a Status, and a failure at either
 * step returns an error, not a partial symbol.
 */
#include "platform/report/barcode.h"

#include <zint.h>

#include <memory>

#include "platform/report/png.h"

namespace report {
namespace {

using core::Result;
using core::Status;

// ZBarcode_Delete also frees the vector and bitmap the symbol owns, so encode() copies what it
// needs out of them.
struct SymbolDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

int zint_symbology(Symbology s) {
  switch (s) {
    case Symbology::kCode128:
      return BARCODE_CODE128;
  }
  return BARCODE_CODE128;
}

// zint's raster has two pixels per module at scale 1; its height is in modules.
Result<SymbolPtr> make_symbol(const BarcodeSettings& settings) {
  SymbolPtr s(ZBarcode_Create());
  if (s == nullptr) {
    return Status::IOError("libzint could not create a symbol");
  }
  s->symbology = zint_symbology(settings.symbology);
  s->scale = static_cast<float>(settings.module) / 2.0f;
  // Pixels to modules: an image height of 80 at module 4 asks for 20 modules, which at scale 2
  // take 4 pixels each.
  s->height = static_cast<float>(settings.image_height) / static_cast<float>(settings.module);
  s->output_options |= BARCODE_QUIET_ZONES;
  s->show_hrt = 0;
  return s;
}

Status zint_status(int rc, const zint_symbol& s, std::string_view data) {
  if (rc < ZINT_ERROR) {
    return Status::Ok();  // 0 or a warning
  }
  const std::string why =
      s.errtxt[0] != '\0' ? std::string(s.errtxt) : "error " + std::to_string(rc);
  // These codes blame the text or the options, so the caller gets InvalidArgument; other errors
  // count as a failure of the library.
  if (rc == ZINT_ERROR_TOO_LONG || rc == ZINT_ERROR_INVALID_DATA ||
      rc == ZINT_ERROR_INVALID_CHECK || rc == ZINT_ERROR_INVALID_OPTION) {
    return Status::InvalidArgument("bar code of '" + std::string(data) + "': " + why);
  }
  return Status::IOError("bar code of '" + std::string(data) + "': libzint: " + why);
}

}  // namespace

Result<BarcodeSymbol> BarcodeObject::encode(std::string_view data) const {
  if (data.empty()) {
    return Status::InvalidArgument("bar code of an empty text");
  }
  // The lower bound on module also keeps make_symbol() from dividing by zero.
  if (settings_.module < 1 || settings_.module > 10 || settings_.image_height < 1 ||
      settings_.image_height > 1000) {
    return Status::InvalidArgument("bar-code settings out of range: module " +
                                   std::to_string(settings_.module) + ", image height " +
                                   std::to_string(settings_.image_height));
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  // The length is passed along because a string_view need not end in a NUL.
  const int length = static_cast<int>(data.size());
  BarcodeSymbol out;
  out.data = std::string(data);

  INV_ASSIGN_OR_RETURN(SymbolPtr vec, make_symbol(settings_));
  INV_RETURN_IF_ERROR(
      zint_status(ZBarcode_Encode_and_Buffer_Vector(vec.get(), bytes, length, 0), *vec, data));
  const zint_vector* v = vec->vector;
  if (v == nullptr || v->width <= 0 || v->height <= 0) {
    return Status::IOError("bar code of '" + out.data + "': libzint gave no vector output");
  }
  for (const zint_vector_rect* r = v->rectangles; r != nullptr; r = r->next) {
    // A bar at x 20, 4 wide, in a symbol 200 wide becomes x 0.1 and width 0.02.
    out.bars.push_back(
        RectF{r->x / v->width, r->y / v->height, r->width / v->width, r->height / v->height});
  }

  INV_ASSIGN_OR_RETURN(SymbolPtr ras, make_symbol(settings_));
  INV_RETURN_IF_ERROR(
      zint_status(ZBarcode_Encode_and_Buffer(ras.get(), bytes, length, 0), *ras, data));
  const int w = ras->bitmap_width;
  const int h = ras->bitmap_height;
  if (ras->bitmap == nullptr || w <= 0 || h <= 0) {
    return Status::IOError("bar code of '" + out.data + "': libzint gave no raster output");
  }
  // zint 2.11: packed RGB, three bytes per pixel, no row padding.
  std::vector<uint8_t> grey(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (size_t i = 0; i < grey.size(); ++i) {
    const unsigned char* p = ras->bitmap + i * 3;
    // The channels add up as int, so white gives 765 / 3 = 255 with no overflow.
    grey[i] = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
  }
  INV_ASSIGN_OR_RETURN(out.png, encode_png_gray(grey, w, h));
  out.image_width = w;
  out.image_height = h;
  return out;
}

}  // namespace report
