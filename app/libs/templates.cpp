#include "app/libs/templates.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <numbers>
#include <numeric>
#include <span>
#include <vector>

#include "platform/core/decimal.h"
#include "platform/core/value.h"
#include "platform/table/table.h"

namespace app::templates {

namespace {

// Designed widths in pixels, column n at index n - 1 (the grid tables of the form):
// Order NOW, Inventory Item, Location, Description, Shelf/Bin, Qty On Hand, Qty On
// Order, Max Qty, Cost, Vendor #, Vendor Name, Supplier Phone, Type Item, Reorder Qty,
// Budget Account, Vehicle, Category, Bar Code.
constexpr int kOrderGridWidths[18] = {60, 130, 80,  200, 75, 80,  80, 70, 75,
                                      65, 190, 100, 85,  80, 120, 80, 95, 170};

// The designed layout: column n at position n.
std::string grid_file(const libs::GridMemory& memory, std::span<const int> widths) {
  std::vector<int> positions(widths.size());
  std::iota(positions.begin(), positions.end(), 1);
  return libs::grid_memory_file(memory, positions, {widths.begin(), widths.end()}).serialize();
}

void put_u16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

constexpr uint32_t kSampleRate = 8000;

struct Tone {
  double hz;  // 0 = silence
  double seconds;
};

// A RIFF/WAVE file of 16-bit mono PCM: "RIFF" size "WAVE", a 16-byte "fmt " chunk
// (format 1, channels, rate, byte rate, block align, bits), then the "data" chunk.
// Each tone fades in and out over 5 ms so the speaker does not click.
std::string wav(std::initializer_list<Tone> tones) {
  std::string samples;
  for (const Tone& tone : tones) {
    const auto n = static_cast<uint32_t>(tone.seconds * kSampleRate);
    const uint32_t fade = kSampleRate / 200;
    for (uint32_t i = 0; i < n; ++i) {
      double level = 0;
      if (tone.hz > 0) {
        const double ramp =
            std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(n - i) / fade});
        level = 0.5 * ramp *
                std::sin(2 * std::numbers::pi * tone.hz * static_cast<double>(i) / kSampleRate);
      }
      put_u16(samples, static_cast<uint16_t>(static_cast<int16_t>(std::lround(level * 32767))));
    }
  }
  std::string out = "RIFF";
  put_u32(out, static_cast<uint32_t>(36 + samples.size()));
  out += "WAVEfmt ";
  put_u32(out, 16);
  put_u16(out, 1);  // PCM
  put_u16(out, 1);  // mono
  put_u32(out, kSampleRate);
  put_u32(out, kSampleRate * 2);
  put_u16(out, 2);
  put_u16(out, 16);
  out += "data";
  put_u32(out, static_cast<uint32_t>(samples.size()));
  out += samples;
  return out;
}

core::Status write_named(core::Env& env, const std::string& folder, const std::string& name,
                         const std::string& bytes) {
  std::string path = folder + "/" + name;
  // A file of that name in another case is the one replaced.
  auto existing = env.resolve_case(path);
  if (existing.ok()) path = *existing;
  core::Status s = core::write_file_atomic(env, path, bytes);
  if (!s.ok()) return core::Status(s.code(), path + ": " + s.message());
  return s;
}

}  // namespace

std::string template_file_name(const schema::TableDef& def) {
  std::string name = def.table;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name + ".DBF";
}

std::string live_file_name(const schema::TableDef& def) {
  if (def.table == "dfilter") return "Dfilter.dbf";
  return def.table + ".dbf";
}

std::string order_grid_file() {
  return grid_file({kOrderGridFile, "JOGRID1O", "JOGRID1W"}, kOrderGridWidths);
}

std::string parts_grid_file() { return grid_file(kPartsGrid, kPartsGridWidths); }

std::string beep_wav() { return wav({{880, 0.2}}); }
std::string whoops_wav() { return wav({{660, 0.15}, {440, 0.15}}); }
std::string silence_wav() { return wav({{0, 0.1}}); }

core::Status write_update_folder(core::Env& env, const std::string& folder_in) {
  std::string folder = folder_in;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  INV_RETURN_IF_ERROR(env.create_dir(folder));
  table::Catalog catalog(env);
  for (const auto& def : schema::all_tables()) {
    std::string path = folder + "/" + template_file_name(def);
    auto existing = env.resolve_case(path);
    if (existing.ok()) path = *existing;
    core::Status s = schema::write_template(catalog, def, path);
    if (!s.ok()) return core::Status(s.code(), path + ": " + s.message());
  }
  INV_RETURN_IF_ERROR(write_named(env, folder, kOptionMarker,
                                  "Option marker template: copied under a marker's name.\r\n"));
  INV_RETURN_IF_ERROR(write_named(env, folder, kOrderGridFile, order_grid_file()));
  INV_RETURN_IF_ERROR(write_named(env, folder, kPartsGridFile, parts_grid_file()));
  INV_RETURN_IF_ERROR(write_named(env, folder, "beep.wav", beep_wav()));
  INV_RETURN_IF_ERROR(write_named(env, folder, "whoops.wav", whoops_wav()));
  INV_RETURN_IF_ERROR(write_named(env, folder, "silence.wav", silence_wav()));
  return write_named(env, folder, kMarker, "");
}

}  // namespace app::templates
