/*
 * Rebuilds the structural indexes of a list of tables one after another, then sweeps the work
 * tables. For each entry run_index_program() finds the table, opens it exclusively, removes the
 * old index, packs where needed and creates the tags from the schema's definitions, all through
 * one handle. A missing or busy table ends its entry with Ok. hvljidx() reports a failed entry and
 * goes on with the next, so one damaged table does not stop the run.
 */
#include "app/temp/hvljidx.h"

#include "app/libs/declare.h"
#include <memory>
#include <string>
#include <vector>

#include "app/libs/schema.h"
#include "app/temp/delwork.h"
#include "app/temp/remcdx.h"
#include "platform/core/path.h"
#include "platform/data/session.h"
#include "platform/table/structural_index.h"

namespace temp {
namespace {

std::string text(std::string_view s) { return std::string(s); }

// Serves both the normal build and the one after a failed pack, so the two give the table the same
// tags.
std::vector<table::TagDefinition> tag_definitions(const app::schema::TableDef& def) {
  std::vector<table::TagDefinition> tags;
  tags.reserve(def.tags.size());
  for (const app::schema::TagDef& tag : def.tags) {
    tags.emplace_back(tag.name, tag.key, tag.for_clause,
                      tag.unique ? table::TagKind::kUnique : table::TagKind::kRegular,
                      tag.descending);
  }
  return tags;
}

// The refresh comes before the scanner is made and the count is read, so the loop's bound is that
// of the refreshed table. Record numbers start at 1; an empty table gives 0.
core::Result<uint32_t> count_deleted(table::Table& t) {
  INV_RETURN_IF_ERROR(t.refresh());
  table::RecordScanner scanner(t);
  uint32_t deleted = 0;
  const uint32_t n = t.record_count();
  for (uint32_t recno = 1; recno <= n; ++recno) {
    INV_ASSIGN_OR_RETURN(const std::string_view rec, scanner.record(recno));
    if (table::Table::is_deleted(rec)) {
      ++deleted;
    }
  }
  return deleted;
}

}  // namespace

core::Status run_index_program(libs::Program& program, const IndexProgram& p) {
  ui::Runtime& rt = program.runtime();
  // The structure and the key compiler are looked up before the table is touched: both are needed
  // to build the new index, and finding one absent after the old index was removed would leave the
  // table without any.
  const app::schema::TableDef* def = app::schema::find_table(p.table);
  if (def == nullptr) {
    return core::Status::NotFound(text(p.name) + ": no structure for table " + text(p.table));
  }
  table::KeyCompiler* compiler = program.catalog().key_compiler();
  if (compiler == nullptr) {
    return core::Status::InvalidArgument(text(p.name) + ": the catalog has no key compiler");
  }
  std::string base;
  if (def->in_current_folder) {
    base = program.path(p.table);
  } else {
    INV_ASSIGN_OR_RETURN(base, program.data_path(p.table));
  }
  const std::string please_wait = "Indexing " + text(p.title) + " -- Please Wait";

  // The kinds differ in when the message appears: kTemplate shows it even if the table turns out
  // to be missing, kSignLegend once the table is found, and kFilter only after the exclusive open
  // succeeded.
  if (p.kind == IndexProgram::Kind::kTemplate) {
    rt.nowait_message(please_wait);
  }
  const core::Result<std::string> found = core::find_table(program.env(), base);
  if (found.status().is(core::StatusCode::kNotFound)) {
    return core::Status::Ok();
  }
  INV_RETURN_IF_ERROR(found.status());
  if (p.kind == IndexProgram::Kind::kSignLegend) {
    rt.nowait_message(please_wait);
  }

  // The exclusive handle is the in-use test and is held to the end.
  table::OpenOptions exclusive;
  exclusive.mode = table::ShareMode::kExclusive;
  core::Result<std::shared_ptr<table::Table>> opened = program.catalog().open(*found, exclusive);
  if (opened.status().is(core::StatusCode::kInUse)) {
    if (p.in_use_waits) {
      rt.wait_message(text(p.in_use));
    } else {
      rt.nowait_message(text(p.in_use));
    }
    return core::Status::Ok();
  }
  INV_RETURN_IF_ERROR(opened.status());
  const std::shared_ptr<table::Table> t = std::move(opened).value();
  // A count the file disagrees with is damage to repair first; passing it over would
  // let the pack settle it without a word.
  for (const table::TableWarning& w : t->warnings()) {
    // Other kinds of warning do not stop the entry. This test must stay ahead of the removal
    // below, since the message promises that the old index is kept.
    if (w.kind == table::TableWarning::Kind::kCountPastEnd ||
        w.kind == table::TableWarning::Kind::kRecordsPastCount) {
      return core::Status::Corruption(text(p.title_alone) + " (" + text(p.table) +
                                      "): " + w.message +
                                      "; not indexed, its old index is kept (run Scan and "
                                      "Repair Data Files)");
    }
  }

  switch (p.kind) {
    case IndexProgram::Kind::kTemplate:
      rt.nowait_message(text(p.title_alone));
      (void)RemCdx(program.catalog(), *found);
      break;
    case IndexProgram::Kind::kFilter:
      rt.nowait_message(please_wait);
      break;
    case IndexProgram::Kind::kSignLegend:
      (void)RemCdx(program.catalog(), *found);
      break;
  }
  // dfilter's whole detach, and whatever RemCdx left. When the flag cannot be cleared
  // this fails before anything is deleted, and the table keeps its old index.
  INV_RETURN_IF_ERROR(remove_structural_index(*t));

  // Runs before the deleted records are counted, so a record this hook marks as deleted is counted
  // too and can bring about the pack.
  if (p.before_count != nullptr) {
    INV_RETURN_IF_ERROR(p.before_count(*t));
  }
  // kFilter and kSignLegend pack whatever the table holds; kTemplate packs only when the count is
  // at least 1, so with 0 deleted records the file is not packed.
  bool pack = p.kind != IndexProgram::Kind::kTemplate;
  if (!pack) {
    INV_ASSIGN_OR_RETURN(const uint32_t deleted, count_deleted(*t));
    pack = deleted > 0;
    if (pack) {
      rt.nowait_message("File Maintenance In Progress - Please Wait");
    }
  }
  if (pack) {
    const core::Status packed = t->pack();
    if (!packed.ok()) {
      // The old index is gone already. A table the pack left unchanged gets its tags
      // again over the unpacked records (its clean-ups wait for the next run); one
      // whose pack was committed refuses writes until it is opened again.
      const core::Status rebuilt = table::create_tags(*t, *compiler, tag_definitions(*def));
      // The pack's own code is returned even when the tags were built again, so hvljidx() still
      // reports the entry. The `after_pack` hook does not run in this case.
      return {packed.code(),
              text(p.title_alone) + " (" + text(p.table) + "): " + packed.message() +
                  (rebuilt.ok() ? "; its tags were built again over the unpacked records"
                                : "; it is left without an index: " + rebuilt.message())};
    }
  }
  // Runs also when no pack was needed, and before the tags exist, so the keys are computed from
  // the records as this hook leaves them.
  if (p.after_pack != nullptr) {
    INV_RETURN_IF_ERROR(p.after_pack(*t));
  }
  return table::create_tags(*t, *compiler, tag_definitions(*def));
}

void hvljidx(libs::Program& program) {
  ui::Runtime& rt = program.runtime();
  // Deleted records stay visible to the main session for the whole run. Failures in the loop are
  // reported and not returned, so control reaches the line below that hides them again.
  program.main_session().set_hide_deleted(false);
  for (const IndexProgram& p : index_programs()) {
    const core::Status s = run_index_program(program, p);
    if (!s.ok()) {
      rt.host().report_error(text(p.name) + ": " + s.to_string());
    }
  }
  delwork(program);
  program.main_session().set_hide_deleted(true);
  rt.clear_wait_window();
  rt.nowait_message("Indexing completed");
  (void)rt.keyboard("{ALT+S}");
}

namespace {

void register_hvljidx(libs::Program& program) {
  // The sweep gets a routine name of its own, so it can also run without the index rebuild. Both
  // routines refer to `program`, which must outlive them.
  program.runtime().register_routine("temp/hvljidx", [&program] { hvljidx(program); });
  program.runtime().register_routine("temp/delwork", [&program] { delwork(program); });
}

const libs::Declare kDeclared(register_hvljidx);

}  // namespace

}  // namespace temp
