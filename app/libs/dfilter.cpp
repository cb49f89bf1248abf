/*
 * Saves, restores and blanks the browse filter kept per table in dfilter. Each operation first
 * asks browsed_view() for the selected view, where nullptr means nothing to do, then looks up that
 * table's record through a scoped DfilterView. Save reads the view and writes the record, restore
 * reads the record and writes the view, and forget writes only the record. The scope object closes
 * dfilter and reselects the earlier view, so the early returns of the INV_ macros need no cleanup
 * of their own. The Program overloads only supply the path.
 */
#include "app/libs/dfilter.h"

#include <optional>
#include <utility>
#include <vector>

#include "app/libs/form.h"
#include "app/libs/program.h"
#include "platform/core/value.h"

namespace libs {

namespace {

// dfilter opened beside the session's views for one operation, positioned on the
// record of one table name. Closing it selects the view that was selected before.
class DfilterView {
 public:
  explicit DfilterView(data::Session& session)
      : session_(session), selected_(session.selected_alias()) {}
  // Also runs after close(), which leaves alias_ empty: then the view is not closed twice and only
  // the select is repeated.
  ~DfilterView() {
    if (!alias_.empty()) (void)session_.close(alias_);
    if (!selected_.empty()) (void)session_.select(selected_);
  }
  DfilterView(const DfilterView&) = delete;
  DfilterView& operator=(const DfilterView&) = delete;

  // Opens dfilter at `path` and positions on the record of `name`; true when found.
  core::Result<bool> open_at(const std::string& path, const std::string& name) {
    INV_RETURN_IF_ERROR(open(path));
    return find(name);
  }

  core::Status open(const std::string& path) {
    data::UseOptions options;
    // The session may already have a view named DFILTER, so a free alias is taken; select = false
    // leaves the browsed table selected while dfilter is in use.
    options.alias = free_alias(session_, "DFILTER");
    options.select = false;
    INV_ASSIGN_OR_RETURN(cursor_, session_.use(path, options));
    // Set only once use() has succeeded, so the destructor never closes an alias this object did
    // not open.
    alias_ = options.alias;
    return core::Status::Ok();
  }

  // Positions on the record of `name` (cut to the width of table1); true when found.
  core::Result<bool> find(const std::string& name) {
    key_ = name;
    const std::optional<size_t> field = cursor_->field_index("table1");
    if (!field) {
      return core::Status::Corruption(cursor_->table().path() + ": no field table1");
    }
    const size_t width = cursor_->table().fields()[*field].width;
    // The stored text can't be longer than the field, so the uncut name would never equal it. With
    // a width of 8, "Rawpartsold" is looked up as "Rawparts"; two names alike in their first 8
    // letters share one record.
    if (key_.size() > width) key_.resize(width);
    const core::Status ordered = cursor_->set_order("table1");
    if (ordered.ok()) return cursor_->seek(core::Value::text(key_));
    // A missing tag (kNotFound) leads to the scan below; another failure of the index is returned,
    // not hidden by scanning.
    if (ordered.code() != core::StatusCode::kNotFound) return ordered;
    const std::string key = key_;
    return cursor_->locate([key](data::Cursor& c) -> core::Result<bool> {
      INV_ASSIGN_OR_RETURN(const core::Value v, c.get("table1"));
      return v.kind() == core::ValueKind::kText && core::text_equal(v.as_text(), key);
    });
  }

  data::Cursor& cursor() { return *cursor_; }
  // The name as find() cut it, which is what save appends.
  const std::string& key() const { return key_; }

  // Closes dfilter now and selects the view selected before.
  void close() {
    // The cursor belongs to the closed view, so it is cleared too: cursor() must not be called
    // after this.
    if (!alias_.empty()) (void)session_.close(alias_);
    alias_.clear();
    cursor_ = nullptr;
    if (!selected_.empty()) (void)session_.select(selected_);
  }

 private:
  data::Session& session_;
  std::string selected_;
  std::string alias_;
  data::Cursor* cursor_ = nullptr;
  std::string key_;
};

// Whether dfilter exists at `path` (name case ignored).
core::Result<bool> dfilter_exists(data::Session& session, const std::string& path) {
  // Only kNotFound counts as absence. Another failure of the lookup goes back to the caller, so an
  // unreadable folder is not taken for one without dfilter.
  const core::Result<std::string> found = session.catalog().env().resolve_case(path);
  if (found.ok()) return true;
  if (found.status().code() == core::StatusCode::kNotFound) return false;
  return found.status();
}

std::string dfilter_path(Program& program) { return program.path(kDfilterFile); }

// The view the operations act on: the selected one, when there is one and dfilter
// exists at `path`; nullptr when there is nothing to do.
core::Result<data::Cursor*> browsed_view(data::Session& session, const std::string& path) {
  // The selection is tested first, so with no view selected the folder is not looked at and can't
  // cause a failure.
  data::Cursor* table = session.selected();
  if (table == nullptr) return nullptr;
  INV_ASSIGN_OR_RETURN(const bool exists, dfilter_exists(session, path));
  return exists ? table : nullptr;
}

}  // namespace

std::string proper_case(std::string_view name) {
  std::string out = core::lower(name);
  // The check keeps an empty name from being indexed. Only the first character is raised:
  // "RAW_PARTS" gives "Raw_parts".
  if (!out.empty()) out[0] = core::ascii_upper(out[0]);
  return out;
}

core::Status save_browse_filter(data::Session& session, const std::string& path) {
  INV_ASSIGN_OR_RETURN(data::Cursor * table, browsed_view(session, path));
  if (table == nullptr) return core::Status::Ok();
  const core::Value filter = core::Value::text(table->filter_text());
  const core::Value order = core::Value::text(table->order());

  DfilterView dfilter(session);
  INV_ASSIGN_OR_RETURN(const bool found, dfilter.open_at(path, proper_case(table->table_name())));
  data::Cursor& c = dfilter.cursor();
  if (found) {
    INV_RETURN_IF_ERROR(c.replace("filter1", filter));
    INV_RETURN_IF_ERROR(c.replace("order1", order));
  } else {
    // The key is stored as it was cut for the lookup, so the next save finds this record and does
    // not append a second one.
    const std::vector<data::Assignment> values = {
        {"table1", core::Value::text(dfilter.key())}, {"filter1", filter}, {"order1", order}};
    INV_RETURN_IF_ERROR(c.append(values));
  }
  return core::Status::Ok();
}

core::Status restore_browse_filter(data::Session& session, const std::string& path) {
  INV_ASSIGN_OR_RETURN(data::Cursor * table, browsed_view(session, path));
  if (table == nullptr) return core::Status::Ok();

  DfilterView dfilter(session);
  INV_ASSIGN_OR_RETURN(const bool found, dfilter.open_at(path, proper_case(table->table_name())));
  if (!found) return core::Status::Ok();
  INV_ASSIGN_OR_RETURN(const core::Value order1, dfilter.cursor().get("order1"));
  INV_ASSIGN_OR_RETURN(const core::Value filter1, dfilter.cursor().get("filter1"));
  data::ViewState saved;
  // Field text can carry trailing blanks, which are cut here. A value that is not text leaves the
  // member empty, meaning record order here and no filter on the next line.
  if (order1.kind() == core::ValueKind::kText) saved.order = std::string(core::trim_right(order1.as_text()));
  if (filter1.kind() == core::ValueKind::kText) saved.filter = std::string(core::trim_right(filter1.as_text()));
  // Compared after trimming: "Record#   " becomes "Record#", matches in upper case and is cleared
  // to "", the form a ViewState uses for record order.
  if (core::upper(saved.order) == "RECORD#") saved.order.clear();
  // Both values are already copied into `saved`, so dfilter can leave the session before the
  // browsed view changes its order and filter.
  dfilter.close();
  return table->restore_view_state(saved);
}

core::Status forget_browse_filter(data::Session& session, const std::string& path) {
  INV_ASSIGN_OR_RETURN(data::Cursor * table, browsed_view(session, path));
  if (table == nullptr) return core::Status::Ok();

  DfilterView dfilter(session);
  INV_ASSIGN_OR_RETURN(const bool found, dfilter.open_at(path, proper_case(table->table_name())));
  if (!found) return core::Status::Ok();
  return dfilter.cursor().replace("filter1", core::Value::text(""));
}

core::Status save_browse_filter(Program& program, data::Session& session) {
  return save_browse_filter(session, dfilter_path(program));
}

core::Status restore_browse_filter(Program& program, data::Session& session) {
  return restore_browse_filter(session, dfilter_path(program));
}

core::Status forget_browse_filter(Program& program, data::Session& session) {
  return forget_browse_filter(session, dfilter_path(program));
}

}  // namespace libs
