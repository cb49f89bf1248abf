// temp/hvljidx: System > "Index Data Files". Rebuilds from nothing the index tags of
// the module's tables, of the saved filters `dfilter`, of the table list `filestat`
// and of the sibling tables `vehicle` and `sleg`, packing away deleted records and
// applying a few data clean-ups on the way, then sweeps the work tables out of the
// data folder (temp/delwork).
//
// One index program per table, all run by one template (run_index_program). For a
// table T at path P (the data folder; dfilter in the current folder) the template:
//   1. shows "Indexing <title> -- Please Wait" (no wait);
//   2. ends when P does not exist;
//   3. opens T exclusively through the run's catalog, which fails while T is open
//      anywhere: another form of this run (the catalog's own handles) or another
//      workstation (the open-mode lock). Then it shows "<title> in Use-Can Not Index"
//      (no wait) and ends, T and its old index untouched;
//   4. shows the title alone; detaches the old index (RemCdx) while still holding T;
//   5. counts the deleted records and, when there is one, shows "File Maintenance In
//      Progress - Please Wait" and packs;
//   6. runs T's clean-ups and builds T's tags in the order of its structure file
//      (app/schema), the first creating the new index file; releases T.
// The exclusive handle is held from step 3 to the end, so nobody can open T between
// the in-use test and the rebuild. Exceptions: dfilter tests for use before its only
// message, never calls RemCdx and always packs without the maintenance message; sleg
// shows its one message, then tests for use like the others, always packs without
// the message; vehicle's in-use message has a trailing blank and waits for a key;
// filestat's in-use message spells "File listing File"; rrcp's first two messages
// say "Inventory Receipts  File" (two blanks).
//
// A failure the run cannot foresee (a pack, a clean-up write or a tag build that
// fails) goes to the host's error report with the table's title and name; that table
// is then left as the failure left it and the run goes on with the next program. A
// pack that fails leaving the table unchanged is followed by the tag build all the
// same (the clean-ups wait for the next run), so the table keeps an index. A table
// whose header count the file disagrees with (a count it cannot hold, or records past
// it) is reported and left alone with its old index, for the table check to repair.
#pragma once

#include <string_view>
#include <vector>

#include "app/libs/program.h"
#include "platform/core/status.h"
#include "platform/table/table.h"

namespace temp {

struct IndexProgram {
  enum class Kind {
    kTemplate,    // the template as above
    kFilter,      // dfilter
    kSignLegend,  // sleg
  };
  using Cleanup = core::Status (*)(table::Table&);

  std::string_view name;         // "temp/raw"
  std::string_view table;        // "raw": its structure file and its file name
  std::string_view title;        // in "Indexing ... -- Please Wait"
  std::string_view title_alone;  // shown alone after the in-use test
  std::string_view in_use;       // the in-use message
  bool in_use_waits = false;     // the in-use message waits for a key
  Kind kind = Kind::kTemplate;
  Cleanup before_count = nullptr;  // before the deleted records are counted
  Cleanup after_pack = nullptr;    // after the pack (or where it would be)
};

// The seventeen index programs in the order temp/hvljidx runs them.
const std::vector<IndexProgram>& index_programs();
// The program named `name` ("temp/raw", case ignored), or nullptr.
const IndexProgram* find_index_program(std::string_view name);

// Runs one index program. Ok also for a table skipped as missing or in use (its
// message was shown); otherwise the failure, with the table left as it left it.
core::Status run_index_program(libs::Program& program, const IndexProgram& index_program);

// The whole run: deleted records shown in the main data context, the seventeen
// programs, temp/delwork, deleted records hidden again, the message window cleared,
// "Indexing completed" (no wait) and {ALT+S} into the keyboard buffer.
void hvljidx(libs::Program& program);


}  // namespace temp
