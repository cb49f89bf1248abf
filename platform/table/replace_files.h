// Replacing a table's files (the table file, its memo file, any companion) by new
// ones as one step: pack, the rebuild of a table under a new structure, a copy over
// an existing table. Readers see the old set or the new set, never a table file of
// one with a memo file of the other, also when the process dies between two renames.
//
// The commit point is the intent file (replace_format.h) beside the table: written
// and synced after every new file is complete and synced, before the first rename,
// and removed after the last. An intent file present means "the new set is in force":
// every open of the table (Table::open, Catalog::open) first carries out the steps
// that are not done yet (finish_replacement), so an interrupted replacement is
// finished, never half seen. Without an intent file nothing was committed and the
// old set is in force; new files left under their temporary names are leftovers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/status.h"

namespace table {

// One file of the set.
struct FileSwap {
  std::string live;   // the file's path in place (it need not exist yet)
  std::string fresh;  // its complete new content under another name; "" = `live` is removed
};

// The intent file of the table at `table_path`: its stem with ".rpl" (".RPL" when the
// table's extension is upper case).
std::string replacement_intent_path(const std::string& table_path);

// Puts `swaps` in place as one step. Every path must be in the folder of
// `table_path`; the swap whose `live` is `table_path` (if any) must have a `fresh`
// file. Preconditions: the caller holds the live table exclusively, or it does not
// exist, so that nobody opens the old files meanwhile; every `fresh` file is closed.
//
// Steps: (1) every fresh file is opened and synced; the new table file keeps its
// File, which takes the exclusive open-mode lock (dbf_format.h) so that nobody can
// open the new table before this call has ended; (2) the intent file is written (the
// commit); (3) renames and removals in the order given, the table file's rename
// last; (4) the intent file is removed.
//
// Returns the File of the new table file, now at `table_path`, open read-write and
// holding the exclusive open-mode lock (nullptr when the table file is not among the
// swaps). The caller uses it in place of its old File or drops it.
//
// kInvalidArgument for a path outside the folder, a name the intent file cannot hold,
// or a table file without a fresh one; kExists when an intent file is already there
// (the table must be opened first, which finishes it). On a failure before the
// commit (`*committed` false) nothing was changed and the fresh files are still there
// for the caller to remove. On a failure after it (`*committed` true) the new set is in
// force but not all in place: the Status names the step and the intent file, the next
// open of the table finishes it, and the caller must drop its handles on the old files
// without writing to them.
core::Result<std::unique_ptr<core::File>> replace_table_files(core::Env& env,
                                                              const std::string& table_path,
                                                              const std::vector<FileSwap>& swaps,
                                                              bool* committed = nullptr);

// Finishes a replacement of the files of the table at `table_path` that an earlier
// run committed but did not finish (an intent file is there); true when there was
// one, false (nothing touched) when not. The table file, old or new, is held with the
// exclusive open-mode lock while the steps are carried out, so two workstations never
// finish it together. kInUse when someone holds the table open (then it is not
// interrupted, or the other one finishes it); kCorruption naming the intent file and
// its line when it is damaged; otherwise the file layer's Status (the replacement then
// stays pending, and the next open tries again).
core::Result<bool> finish_replacement(core::Env& env, const std::string& table_path);

}  // namespace table
