// SessionBinding: a data::Session seen as the ui::DataBinding of a form; HostCommitUi:
// the commit's questions and failures as message boxes of the runtime.
//
// A binding that names a field ("alias.field" or "alias->field") reads and writes the
// field of that alias's current record; any other binding names a run-wide variable
// of the session's Variables. rows(alias) hands out the open view as a CursorRows,
// kept per alias for as long as the alias names the same view; an alias linked to a
// parent (link_rows) is handed out as LinkedRows instead.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/bind/cursor_rows.h"
#include "platform/bind/linked_rows.h"
#include "platform/data/commit_ui.h"
#include "platform/data/session.h"
#include "platform/ui/binding.h"
#include "platform/ui/runtime.h"

namespace bind {

// Whether `binding` names a field of an alias ("raw.loc", "raw->loc") rather than a
// variable ("cfinvloc").
bool names_field(std::string_view binding);

class SessionBinding : public ui::DataBinding {
 public:
  // `session` must outlive the binding.
  explicit SessionBinding(data::Session& session);
  ~SessionBinding() override;

  // kNotFound naming the alias, field or variable that does not exist.
  core::Result<core::Value> get(std::string_view binding) override;
  core::Status set(std::string_view binding, const core::Value& value) override;
  // A field's type and size; a variable's kind, and for a text the width of the text
  // it holds now.
  core::Result<ui::FieldInfo> info(std::string_view binding) override;
  // The open view `alias` as a CursorRows (made again when the alias names another
  // view than before); nullptr when no view of that alias is open.
  ui::RowSource* rows(std::string_view alias) override;

  // From now on rows(child) gives only the child's records whose `child_field` equals
  // the current `parent_field` of the view `parent` (LinkedRows), while both are open.
  // A link of the same child is replaced.
  void link_rows(std::string child, std::string child_field, std::string parent,
                 std::string parent_field);
  // Ends the link of `child`: its filter goes and rows(child) is a plain CursorRows
  // again. Nothing happens for a child without a link.
  void unlink_rows(std::string_view child);

  data::Session& session() const { return session_; }

 private:
  data::Session& session_;
  struct Link {
    std::string child_field;
    std::string parent;
    std::string parent_field;
    std::unique_ptr<LinkedRows> rows;
  };
  ui::RowSource* linked(Link& link, data::Cursor& child);

  std::map<std::string, std::unique_ptr<CursorRows>> rows_;  // by upper-case alias
  std::map<std::string, Link> links_;                        // by upper-case child alias
};

class HostCommitUi : public data::CommitUi {
 public:
  explicit HostCommitUi(ui::Runtime& runtime) : runtime_(runtime) {}
  // data::kOverwriteQuestion in a Yes/No box with the exclamation icon.
  bool ask_overwrite(std::string_view alias) override;
  // The message in an OK box with the stop icon.
  void show_failure(std::string_view message) override;

 private:
  ui::Runtime& runtime_;
};

}  // namespace bind
