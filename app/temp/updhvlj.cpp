/*
 * Brings a set of tables into line with template tables, one manifest row at a time, after placing
 * a few plain files. `updhvlj` resolves the folders, asks for confirmation, copies the plain files
 * and passes each row to `update_table`, which decides from the row's rule, the live file's
 * presence and the record length what is to be done. New content is written by `build_new` under a
 * temporary name and then put in place by `swap_in`, so the live table is not altered while its
 * successor is being built. A failing row ends the run.
 */
#include "app/temp/updhvlj.h"

#include "app/libs/declare.h"
#include <memory>
#include <optional>
#include <vector>

#include "app/libs/templates.h"
#include "platform/core/path.h"
#include "platform/data/mem_file.h"
#include "platform/data/session.h"
#include "platform/table/replace_files.h"
#include "platform/table/table_ops.h"
#include "platform/ui/host.h"
#include "platform/ui/keys.h"
#include "platform/ui/runtime.h"

namespace temp {

namespace {

// The order matters twice: index `kVehicleRowsStart` (17, `vehicle`) switches the progress
// message, and a failing row leaves those after it undone. A row added before that index needs the
// constant changed too.
constexpr ManifestRow kManifest[] = {
    {"dfilter", UpdateRule::kUpgrade},  {"raw", UpdateRule::kUpgrade},
    {"rawparts", UpdateRule::kUpgrade}, {"rinvloc", UpdateRule::kUpgrade},
    {"rhead", UpdateRule::kUpgrade},    {"rsal", UpdateRule::kUpgrade},
    {"radj", UpdateRule::kUpgrade},     {"rrcp", UpdateRule::kUpgrade},
    {"rquo", UpdateRule::kUpgrade},     {"rord", UpdateRule::kUpgrade},
    {"rsalhst", UpdateRule::kUpgrade},  {"radjhst", UpdateRule::kUpgrade},
    {"sleg", UpdateRule::kUpgrade},     {"rrcphst", UpdateRule::kUpgrade},
    {"rquohst", UpdateRule::kUpgrade},  {"rordhst", UpdateRule::kUpgrade},
    {"name", UpdateRule::kUpgrade},     {"vehicle", UpdateRule::kUpgrade},
    {"hvljpono", UpdateRule::kCounter}, {"rtrans", UpdateRule::kUpgrade},
    {"rawtype", UpdateRule::kUpgrade},  {"rawcat", UpdateRule::kUpgrade},
    {"rawsrce", UpdateRule::kUpgrade},  {"rawrpts", UpdateRule::kReplace},
    {"xlsfile", UpdateRule::kIfAbsent}, {"filestat", UpdateRule::kReplace},
};

constexpr const char* kNoUpdateFolder = "System Update Directory Not Present -- Press Any Key";
constexpr const char* kConfirm = "Press Y to Confirm System Update";
constexpr const char* kCheckingMem = "Checking MEM File";
constexpr const char* kQmrFiles = "QMR Files";
constexpr const char* kVehicleFiles = "Vehicle Master Files";
constexpr const char* kCompleted = "System Update Completed - Please run Index Data Files";

// An empty folder gives the bare name, so a relative name does not become an absolute path through
// a leading slash.
std::string join(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "/" + name;
}

// Strips repeated slashes but stops at one character: `/data//` becomes `/data`, while the root
// `/` survives.
std::string strip_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The path returned is the one `find_file` reports, which can differ in case from the one asked
// for. A lookup that fails for whatever reason counts as absent.
std::optional<std::string> existing(core::Env& env, const std::string& path) {
  auto found = core::find_file(env, path);
  if (!found.ok()) return std::nullopt;
  return *found;
}

core::Status annotate(const core::Status& s, const std::string& what) {
  return core::Status(s.code(), what + ": " + s.message());
}

// Removes a temporary table and its memo file; a removal that fails is added to `msg`.
void remove_temp(core::Env& env, const std::string& tmp, std::string* msg) {
  for (const std::string& path : {tmp, table::memo_path_for(tmp)}) {
    if (!env.exists(path)) continue;
    core::Status s = env.remove(path);
    if (!s.ok() && msg != nullptr) *msg += "; " + path + " is left behind";
  }
}

// The template `tmpl` with its records, then the records of `old_records` by field
// name and, with `blank_record`, one blank record, as a new table at `tmp`. On
// failure nothing is left at `tmp`.
core::Status build_new(table::Catalog& catalog, table::Table& tmpl, const std::string& tmp,
                       table::Table* old_records, bool blank_record) {
  table::CopyOptions copy;
  // Overwriting lets a temporary table left by an interrupted run be replaced.
  copy.create.overwrite = true;
  if (tmpl.memo_file() != nullptr) copy.create.memo_block_size = tmpl.memo_file()->block_size();
  INV_RETURN_IF_ERROR(table::copy_records(catalog, tmpl, tmp, copy).status());
  // Returning from the lambda releases `t`, so this handle is gone before the files are removed
  // below or put in place by `swap_in`.
  auto fill = [&]() -> core::Status {
    table::OpenOptions open;
    open.mode = table::ShareMode::kExclusive;
    INV_ASSIGN_OR_RETURN(auto t, catalog.open(tmp, open));
    if (old_records != nullptr) {
      INV_RETURN_IF_ERROR(table::append_from(*t, *old_records).status());
    }
    if (blank_record) INV_RETURN_IF_ERROR(t->append_blank().status());
    return core::Status::Ok();
  };
  core::Status s = fill();
  if (!s.ok()) {
    std::string msg = tmp + ": " + s.message();
    remove_temp(catalog.env(), tmp, &msg);
    return core::Status(s.code(), msg);
  }
  return s;
}

// Puts the new table at `tmp` in place of the live table at `live` (existing or not)
// whose memo file, if any, is `live_memo`, in one step (table::replace_table_files):
// with memo fields in the new table its memo file replaces the live one; without them
// an old memo file stays unless `drop_old_memo`. A failure before the commit leaves the
// live pair as it was (the temporary files are removed); one after it leaves the new
// pair committed, put in place by the next open of the table.
core::Status swap_in(core::Env& env, const std::string& tmp, bool new_has_memo,
                     const std::string& live, const std::optional<std::string>& live_memo,
                     bool drop_old_memo) {
  std::vector<table::FileSwap> swaps;
  if (new_has_memo) {
    // An existing memo file is replaced under the name it already has, so a second one differing
    // only in case does not appear beside it.
    swaps.push_back({live_memo.value_or(table::memo_path_for(live)), table::memo_path_for(tmp)});
  } else if (live_memo && drop_old_memo) {
    swaps.push_back({*live_memo, ""});
  }
  swaps.push_back({live, tmp});
  bool committed = false;
  auto replaced = table::replace_table_files(env, live, swaps, &committed);
  // After the commit the temporary files may still be needed to finish the replacement at the next
  // open, so the removal below is only for failures before it.
  if (replaced.ok() || committed) return replaced.status();
  std::string msg =
      live + ": replacing the table failed, the table is as it was: " + replaced.status().message();
  remove_temp(env, tmp, &msg);
  return core::Status(replaced.status().code(), msg);
}

core::Result<std::shared_ptr<table::Table>> open_live(table::Catalog& catalog,
                                                      const std::string& path,
                                                      table::ShareMode mode) {
  table::OpenOptions open;
  open.mode = mode;
  open.read_only = mode == table::ShareMode::kShared;
  return catalog.open(path, open);
}

}  // namespace

std::span<const ManifestRow> updhvlj_manifest() { return kManifest; }

// The checks go from least to most intrusive: structure, template, unfinished replacement, rule,
// shared open, exclusive open. For a table that exists, a return before the exclusive open has at
// most completed an earlier replacement.
core::Result<TableOutcome> update_table(table::Catalog& catalog, const UpdateFolders& folders,
                                        const ManifestRow& row) {
  core::Env& env = catalog.env();
  const app::schema::TableDef* def = app::schema::find_table(row.table);
  if (def == nullptr) {
    return core::Status::InvalidArgument(std::string("no table structure named ") + row.table);
  }
  const auto template_path =
      existing(env, join(folders.templates, app::templates::template_file_name(*def)));
  if (!template_path) return TableOutcome::kNoTemplate;

  const std::string& dir = def->in_current_folder ? folders.current : folders.data;
  const std::string live_name = app::templates::live_file_name(*def);
  const auto found = existing(env, join(dir, live_name));
  const std::string live = found.value_or(join(dir, live_name));
  // Placed in the live table's own folder, so putting it in place is a rename within one folder. A
  // `table` of `raw` gives `_updraw.dbf`.
  const std::string tmp = join(dir, "_upd" + def->table + ".dbf");
  // A run killed while putting this table in place is finished before anything else.
  if (const auto finished = table::finish_replacement(env, live); !finished.ok()) {
    if (finished.status().code() == core::StatusCode::kInUse) return TableOutcome::kInUse;
    return annotate(finished.status(), live);
  }

  // Tested before the template is opened, so a template that cannot be read does not fail a row
  // that has nothing to do.
  if (found && row.rule == UpdateRule::kIfAbsent) return TableOutcome::kKept;

  table::OpenOptions read;
  read.read_only = true;
  auto opened_template = catalog.open(*template_path, read);
  if (!opened_template.ok()) return annotate(opened_template.status(), *template_path);
  std::shared_ptr<table::Table> tmpl = std::move(*opened_template);
  const bool new_has_memo = tmpl->has_memo_fields();

  if (!found) {
    INV_RETURN_IF_ERROR(build_new(catalog, *tmpl, tmp, nullptr, row.rule == UpdateRule::kCounter));
    INV_RETURN_IF_ERROR(swap_in(env, tmp, new_has_memo, live, std::nullopt, false));
    return TableOutcome::kCreated;
  }

  if (row.rule == UpdateRule::kUpgrade || row.rule == UpdateRule::kCounter) {
    auto shared = open_live(catalog, live, table::ShareMode::kShared);
    if (!shared.ok()) {
      if (shared.status().code() == core::StatusCode::kInUse) return TableOutcome::kInUse;
      return annotate(shared.status(), live);
    }
    // Only the total length counts: 128 bytes live against 140 in the template leads to a rebuild,
    // while 128 against 128 ends the row here, whatever the fields are called.
    const bool same_size = (*shared)->record_length() == tmpl->record_length();
    // This function's own shared handle has to go before the exclusive open below, which it could
    // otherwise cause to be refused.
    shared->reset();
    if (same_size) return TableOutcome::kUpToDate;
  }

  // Held exclusively until the new table is in place: nobody can open the old one
  // between the copy of its records and the rename.
  auto exclusive = open_live(catalog, live, table::ShareMode::kExclusive);
  if (!exclusive.ok()) {
    if (exclusive.status().code() == core::StatusCode::kInUse) return TableOutcome::kInUse;
    return annotate(exclusive.status(), live);
  }
  // `held` lives until the function returns, which keeps the exclusive hold through `swap_in`.
  std::shared_ptr<table::Table> held = std::move(*exclusive);
  const auto live_memo = core::find_companion(env, live, ".fpt");
  const std::optional<std::string> memo =
      live_memo.ok() ? std::optional<std::string>(*live_memo) : std::nullopt;

  if (row.rule == UpdateRule::kReplace) {
    // The old records are neither copied to `old_tables` nor appended: what the live table held is
    // gone after the swap.
    INV_RETURN_IF_ERROR(build_new(catalog, *tmpl, tmp, nullptr, false));
    INV_RETURN_IF_ERROR(swap_in(env, tmp, new_has_memo, live, memo, false));
    return TableOutcome::kReplaced;
  }

  core::Status s = env.create_dir(folders.old_tables);
  if (!s.ok()) return annotate(s, folders.old_tables);
  const std::string old_copy = existing(env, join(folders.old_tables, live_name))
                                   .value_or(join(folders.old_tables, live_name));
  table::CopyOptions copy;
  copy.create.overwrite = true;
  if (held->memo_file() != nullptr) copy.create.memo_block_size = held->memo_file()->block_size();
  // This copy comes before the new table is built because it is also the source of the appended
  // records, not just a backup.
  auto copied = table::copy_records(catalog, *held, old_copy, copy);
  if (!copied.ok()) return annotate(copied.status(), old_copy);
  {
    auto old_records = catalog.open(old_copy, read);
    if (!old_records.ok()) return annotate(old_records.status(), old_copy);
    // No blank record is asked for even under `kCounter`, since the old table's records are
    // carried over instead. The enclosing block releases the old copy before the swap.
    INV_RETURN_IF_ERROR(build_new(catalog, *tmpl, tmp, old_records->get(), false));
  }
  // The last argument takes effect only when the new table has no memo fields; otherwise the old
  // memo file is replaced whatever the flag says.
  INV_RETURN_IF_ERROR(
      swap_in(env, tmp, new_has_memo, live, memo, row.rule == UpdateRule::kCounter));
  return TableOutcome::kRebuilt;
}

core::Result<bool> seed_grid_file(core::Env& env, const UpdateFolders& folders,
                                  const std::string& file, const std::string& last_var) {
  const auto live = existing(env, join(folders.current, file));
  if (live) {
    auto mem = data::MemFile::read(env, *live);
    if (mem.ok() && mem->find(last_var) != nullptr) return false;
  }
  const auto source = existing(env, join(folders.templates, file));
  if (!source) return false;
  INV_ASSIGN_OR_RETURN(const std::string bytes, core::read_file(env, *source));
  const std::string target = live.value_or(join(folders.current, file));
  // All the bytes are in memory before the target is touched, so a template that cannot be read
  // leaves the user's file as it was.
  core::Status s = core::write_file_atomic(env, target, bytes);
  if (!s.ok()) return annotate(s, target);
  return true;
}

core::Status copy_option_marker(core::Env& env, const UpdateFolders& folders) {
  const auto source = existing(env, join(folders.templates, app::templates::kOptionMarker));
  if (!source) return core::Status::Ok();
  const std::string target =
      existing(env, join(folders.data, "fxpcopy.exe")).value_or(join(folders.data, "fxpcopy.exe"));
  INV_ASSIGN_OR_RETURN(const std::string bytes, core::read_file(env, *source));
  core::Status s = core::write_file_atomic(env, target, bytes);
  return s.ok() ? s : annotate(s, target);
}

core::Result<UpdateFolders> update_folders(const libs::Program& program) {
  UpdateFolders folders;
  folders.current = strip_slash(program.path(""));
  folders.templates = join(folders.current, app::templates::kFolderName);
  // A folder that is not found keeps its default spelling. For the templates, the marker check in
  // `updhvlj` then finds nothing and ends the run; for the old tables, it is the name created
  // later.
  if (auto found = existing(program.env(), folders.templates)) folders.templates = *found;
  folders.old_tables = join(folders.current, "OLDTALVO");
  if (auto found = existing(program.env(), folders.old_tables)) folders.old_tables = *found;
  INV_ASSIGN_OR_RETURN(const std::string data, program.data_path(""));
  folders.data = strip_slash(data);
  return folders;
}

core::Status updhvlj(libs::Program& program) {
  ui::Runtime& runtime = program.runtime();
  core::Env& env = program.env();
  // The common way out: the status passed in is returned unchanged, so a failure shown by `stop`
  // still reaches the caller.
  auto finish = [&program, &runtime](core::Status status) {
    program.main_session().close_all();
    (void)runtime.keyboard("{ALT+S}");
    return status;
  };
  auto stop = [&](const std::string& title, const core::Status& cause) {
    ui::MessageBox box;
    box.text = "Unable to update " + title + ": " + cause.message();
    box.title = "System Update";
    box.icon = ui::Icon::kStop;
    runtime.message_box(box);
    return finish(cause);
  };

  auto folders = update_folders(program);
  if (!folders.ok()) return stop("the data folder", folders.status());
  if (!existing(env, join(folders->templates, app::templates::kMarker))) {
    runtime.wait_message(kNoUpdateFolder);
    return finish(core::Status::Ok());
  }
  ui::WaitWindow confirm{kConfirm};
  confirm.want_key = true;
  const std::optional<ui::Key> key = runtime.wait_window(confirm);
  // No key, or a key that is not text, counts as a refusal; `is_text` is tested before `ch` is
  // read.
  if (!key || !key->is_text() || (key->ch() != 'Y' && key->ch() != 'y')) {
    return finish(core::Status::Ok());
  }
  program.main_session().close_all();

  if (core::Status s = copy_option_marker(env, *folders); !s.ok()) return stop("fxpcopy.exe", s);

  runtime.nowait_message(kCheckingMem);
  const std::pair<const char*, const char*> grids[] = {
      {app::templates::kOrderGridFile, app::templates::kOrderGridLastVar},
      {app::templates::kPartsGridFile, app::templates::kPartsGridLastVar}};
  for (const auto& [file, last_var] : grids) {
    auto seeded = seed_grid_file(env, *folders, file, last_var);
    if (!seeded.ok()) return stop(file, seeded.status());
  }

  const auto rows = updhvlj_manifest();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i == 0) runtime.nowait_message(kQmrFiles);
    if (i == kVehicleRowsStart) runtime.nowait_message(kVehicleFiles);
    // An unknown structure name is not reported here: `update_table` returns InvalidArgument for
    // it, and the row's own name then serves as the title in the stop box.
    const app::schema::TableDef* def = app::schema::find_table(rows[i].table);
    const std::string title = def != nullptr ? def->title : rows[i].table;
    auto outcome = update_table(program.catalog(), *folders, rows[i]);
    if (!outcome.ok()) return stop(title, outcome.status());
    // Only `kInUse` is reported; the other outcomes, a missing template included, pass silently to
    // the next row.
    if (*outcome == TableOutcome::kInUse) runtime.wait_message(title + " in Use-Can Not Update");
  }

  runtime.wait_message(kCompleted);
  return finish(core::Status::Ok());
}

namespace {

void register_updhvlj(libs::Program& program) {
  // The lambda keeps a reference, so `program` must outlive the registered routine. The status is
  // dropped because `stop` has already shown a failure.
  program.runtime().register_routine("temp/updhvlj", [&program] { (void)updhvlj(program); });
}

const libs::Declare kDeclared(register_updhvlj);

}  // namespace

}  // namespace temp
