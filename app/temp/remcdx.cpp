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
  // detach_index writes the flag first and deletes the index only when that write
  // succeeded; a failed deletion is ignored here (the clear bit makes the file stale).
  (void)table::detach_index(*t);
  if (t->has_structural_index_flag()) {
    return -1;
  }
  const core::Result<std::string> stale = core::find_companion(env, *found, ".cdx");
  if (stale.ok()) {
    (void)env.remove(*stale);
  }
  return 0;
}

}  // namespace temp
