// libs/grid_memory: a grid's column layout kept in a saved-variable file, as the
// module's grids keep theirs between runs (HVLJPART.MEM for the manufacturer parts of
// the inventory master form, HVLJG1O.MEM for automated ordering). For column n of the
// grid, in the order its columns were made, the variable <order>n holds its display
// position and <width>n its width in pixels.
#pragma once

#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/data/mem_file.h"
#include "platform/ui/grid.h"

namespace libs {

struct GridMemory {
  std::string file;   // "HVLJPART.MEM"
  std::string order;  // "jgrid1O"
  std::string width;  // "jgrid1W"
};

// The file's variables for columns 1..n with `positions` and `widths` (column n at
// index n - 1; the shorter list gives n): the order variables first, then the widths.
data::MemFile grid_memory_file(const GridMemory& memory, const std::vector<int>& positions,
                               const std::vector<int>& widths);

// Gives `grid` the layout saved in the file at `path` (its name in any case). A column
// takes its saved position and width when both variables are numbers in range
// (position 1..column count, width 1..4000), from the leftmost saved position on; the
// other columns keep their widths and order and move aside. kNotFound when there is no file,
// MemFile::read's failures for a damaged one; the grid is unchanged on failure.
core::Status restore_grid(core::Env& env, const std::string& path, const GridMemory& memory,
                          ui::Grid& grid);

// Writes the display positions and widths of every column of `grid` to the file at
// `path` (an existing file in another case of the name is the one replaced), replacing
// whatever it held; written under a temporary name and renamed into place.
core::Status save_grid(core::Env& env, const std::string& path, const GridMemory& memory,
                       const ui::Grid& grid);

}  // namespace libs
