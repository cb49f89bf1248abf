/*
 * Removes a table's structural index in two layers: RemCdx obtains an exclusive handle, and
 * remove_structural_index does the work on it.
 */
#include "app/temp/remcdx.h"

#include <memory>

#include "platform/core/path.h"
#include "platform/table/structural_index.h"

namespace temp {

int RemCdx(table::Catalog& catalog, const std::string& pcfile) {
  core::Env& env = catalog.env();
  const core::Result<std::string> found = core::find_file(env, pcfile);
  if (!found.ok()) {
    return -1;
  }
  std::shared_ptr<table::Table> t = catalog.find_open(*found);
  if (t == nullptr) {
    table::OpenOptions options;
    options.mode = table::ShareMode::kExclusive;
    options.open_memo = false;
    core::Result<std::shared_ptr<table::Table>> opened = catalog.open(*found, options);
    if (!opened.ok()) {
      return -1;
    }
    t = std::move(opened).value();
  } else if (!t->exclusive()) {
    return -1;
  }
  // A failed deletion is ignored here: the clear bit makes the file stale.
  (void)remove_structural_index(*t);
  // Success is read from the table's flag instead of the status, so a failed flag write gives -1
  // and a failed file deletion still gives 0.
  return t->has_structural_index_flag() ? -1 : 0;
}

core::Status remove_structural_index(table::Table& t) {
  const core::Status detached = table::detach_index(t);
  if (t.has_structural_index_flag()) return detached;
  const core::Result<std::string> stale = core::find_companion(t.env(), t.path(), ".cdx");
  // Finding no leftover file is the normal case after a full detach, not an error.
  if (stale.ok()) INV_RETURN_IF_ERROR(t.env().remove(*stale));
  return detached;
}

}  // namespace temp
