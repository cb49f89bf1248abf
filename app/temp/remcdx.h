// temp/remcdx: RemCdx, which detaches a table's structural index before the index
// programs rebuild its tags.
#pragma once

#include <string>

#include "platform/table/table.h"

namespace temp {

// Detaches the structural index of the table file `pcfile` (a host path with its
// extension, found ignoring case) and returns 0; -1 when nothing could be done.
//
//   - No file `pcfile`: -1 at once, nothing changed.
//   - The table is used through `catalog`'s exclusive handle when this process holds
//     one (the index programs hold it through their whole run); otherwise it is
//     opened exclusively for the call and closed again. A table that cannot be had
//     exclusively (open anywhere else, or only shared here) or whose header is
//     refused gives -1, nothing changed: clearing the flag under another user's feet
//     would leave that user's writes unindexed.
//   - Bit 0 of byte 28 (the structural-index flag) is cleared, no other bit. When
//     that write fails: -1, and the index file is NOT deleted (the flag still names
//     it, so the table keeps its old index).
//   - Only after the flag was written, the ".cdx" beside the table (any case) is
//     deleted, also one the flag no longer named. A deletion that fails still returns
//     0: with the bit clear the file is ignored, and the next tag build replaces it.
int RemCdx(table::Catalog& catalog, const std::string& pcfile);

// The step both RemCdx and the index programs take on a table held exclusively: the
// flag cleared (through detach_index, which deletes the index only after that write),
// then a ".cdx" still beside the table (any case) deleted. The first failure is
// returned; when the flag write failed, nothing was deleted.
core::Status remove_structural_index(table::Table& t);

}  // namespace temp
