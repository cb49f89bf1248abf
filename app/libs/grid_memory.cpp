/*
 * Turns a grid's column positions and widths into numbered variables in a file, and applies such a
 * file to a grid again. Saving collects the columns' values, builds the variables and writes them.
 * Restoring reads and checks the whole file before it moves the first column.
 */
#include "app/libs/grid_memory.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/core/path.h"
#include "platform/core/value.h"

namespace libs {

namespace {

// A saved width above this is rejected, not cut down to it, and the column is then skipped.
constexpr int kWidestColumn = 4000;

// A whole number in lo..hi held by the variable `name`, or none.
std::optional<int> whole(const data::MemFile& file, const std::string& name, int lo, int hi) {
  const data::MemVar* v = file.find(name);
  if (v == nullptr || v->value().kind() != core::ValueKind::kNumber) return std::nullopt;
  const core::Decimal d = v->value().as_number();
  const core::Result<int64_t> n = d.to_int64();
  // Converting back and comparing rejects fractions such as 2.5. The range test comes before the
  // cast, so the narrowing to int loses nothing.
  if (!n.ok() || core::Decimal::from_int(*n) != d || *n < lo || *n > hi) return std::nullopt;
  return static_cast<int>(*n);
}

// A failed search gives back the path as passed, so a first save can create the file.
std::string existing_or(core::Env& env, const std::string& path) {
  core::Result<std::string> found = core::find_file(env, path);
  return found.ok() ? *found : path;
}

}  // namespace

data::MemFile grid_memory_file(const GridMemory& memory, const std::vector<int>& positions,
                               const std::vector<int>& widths) {
  data::MemFile file = data::MemFile::empty();
  const size_t n = std::min(positions.size(), widths.size());
  for (const auto& [prefix, values] : {std::pair{&memory.order, &positions},
                                       std::pair{&memory.width, &widths}}) {
    for (size_t i = 0; i < n; ++i) {
      const core::Value v = core::Value::number(core::Decimal::from_int((*values)[i]));
      // Variable numbers start at 1: with the prefix jgrid1O, index 0 becomes jgrid1O1.
      if (!file.set(*prefix + std::to_string(i + 1), v).ok()) {
        std::abort();  // identifiers and small whole numbers: a programming error
      }
    }
  }
  return file;
}

core::Status restore_grid(core::Env& env, const std::string& path, const GridMemory& memory,
                          ui::Grid& grid) {
  // Both early returns come before the grid is touched, which is what leaves it unchanged on
  // failure.
  INV_ASSIGN_OR_RETURN(const std::string found, core::find_file(env, path));
  INV_ASSIGN_OR_RETURN(const data::MemFile file, data::MemFile::read(env, found));
  struct Saved {
    ui::Column* column;
    int position;
    int width;
  };
  std::vector<Saved> saved;
  const int count = grid.column_count();
  for (const auto& column : grid.columns()) {
    const std::string n = std::to_string(column->number());
    const std::optional<int> position = whole(file, memory.order + n, 1, count);
    const std::optional<int> width = whole(file, memory.width + n, 1, kWidestColumn);
    // A column with only one usable value is left out altogether. If columns 1, 2 and 3 have saved
    // positions 3, 1 and 2, they are placed in the order 2, 3, 1.
    if (position && width) saved.push_back({column.get(), *position, *width});
  }
  // Placed from the leftmost saved position on, so that each lands where it was saved
  // and the columns without a saved place move aside.
  std::stable_sort(saved.begin(), saved.end(),
                   [](const Saved& a, const Saved& b) { return a.position < b.position; });
  for (const Saved& s : saved) {
    grid.move_column(*s.column, s.position);
    grid.set_width(*s.column, s.width);
  }
  return core::Status::Ok();
}

core::Status save_grid(core::Env& env, const std::string& path, const GridMemory& memory,
                       const ui::Grid& grid) {
  std::vector<int> positions;
  std::vector<int> widths;
  // The place in these lists becomes the number in the variable name, while restore_grid() looks
  // up by number(), so columns() must run in number order.
  for (const auto& column : grid.columns()) {
    positions.push_back(column->position());
    widths.push_back(column->width());
  }
  return grid_memory_file(memory, positions, widths).write(env, existing_or(env, path));
}

}  // namespace libs
