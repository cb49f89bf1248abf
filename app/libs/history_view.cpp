/*
 * Shows the lines of one table that match the current record of a master cursor, in a modal browse
 * window. The master's values are first turned into a filter; then a lines cursor is borrowed or
 * opened, selected, ordered and filtered, and handed to the browse. Keys, selection, borrowed view
 * and opened table are put back by scoped objects, so early error returns undo them too, and the
 * order of their declarations matters.
 */
#include "app/libs/history_view.h"

#include <optional>
#include <utility>

#include "app/libs/form.h"
#include "app/libs/messages.h"
#include "platform/bind/cursor_rows.h"
#include "platform/expr/filter.h"
#include "platform/expr/printer.h"
#include "platform/ui/browse.h"
#include "platform/ui/keys.h"

namespace libs {

namespace {

constexpr int kViewColumns = 78;
constexpr int kViewRows = 22;


core::Result<std::string> lines_of(data::Cursor& master, const HistoryViewDecl& decl) {
  std::vector<std::string> fields = decl.match;
  if (fields.empty()) {
    fields.emplace_back("tagnum");
    if (decl.by_location) fields.emplace_back("loc");
  }
  std::vector<expr::NodePtr> parts;
  for (const std::string& f : fields) {
    INV_ASSIGN_OR_RETURN(const core::Value v, master.get(f));
    INV_ASSIGN_OR_RETURN(expr::NodePtr term, expr::filter::equals(*expr::filter::field("", f), v));
    parts.push_back(std::move(term));
  }
  std::string filter = expr::print(*expr::filter::all_of(std::move(parts)));
  // Both parentheses are needed: .AND. binds tighter than .OR., so a bare condition "a .OR. b"
  // would let in lines of other items for which b holds.
  if (!decl.condition.empty()) filter = "(" + filter + ") .AND. (" + decl.condition + ")";
  return filter;
}

}  // namespace

core::Status history_view(Program& program, const HistoryViewDecl& decl, ui::BrowseExit* exit) {
  data::Session& session = caller_session(program);
  data::Cursor* master = session.find(decl.master);
  if (master == nullptr || !master->on_record()) return core::Status::Ok();
  // The filter holds the master's values as they are now, and it is built before keys or selection
  // change, so a failure here has nothing to undo.
  INV_ASSIGN_OR_RETURN(const std::string filter, lines_of(*master, decl));

  ui::Runtime& runtime = program.runtime();
  ui::ScopedKeyBindings keys(runtime.key_bindings());
  for (int f = 1; f <= 4; ++f) runtime.key_bindings().clear(ui::Key::function(f));
  PrivateView selected(session);

  // A named alias forces a separate opening even when the caller already has the table open.
  data::Cursor* borrowed = decl.alias.empty() ? session.find(decl.table) : nullptr;
  std::string opened;
  data::Cursor* lines = borrowed;
  if (lines == nullptr) {
    data::UseOptions options;
    options.alias = decl.alias.empty() ? decl.own_alias : decl.alias;
    INV_ASSIGN_OR_RETURN(lines, use_table(program, session, decl.table, options));
    opened = lines->alias();
  }
  // Declared after the selection guard and so destroyed before it: the opened table is closed
  // first, then the earlier alias is selected again. For a borrowed cursor the alias is empty and
  // nothing is closed.
  struct Closer {
    data::Session& session;
    const std::string& alias;
    ~Closer() {
      if (!alias.empty()) (void)session.close(alias);
    }
  } closer{session, opened};
  // The caller's own view is given back as it was; one the view opened itself is closed.
  libs::PrivateView restore(session, borrowed);

  INV_RETURN_IF_ERROR(session.select(lines->alias()));
  INV_RETURN_IF_ERROR(lines->set_order(decl.order));
  INV_RETURN_IF_ERROR(lines->set_filter(filter));
  INV_RETURN_IF_ERROR(lines->top());

  bind::CursorRows rows(*lines);
  ui::BrowseOptions options;
  options.name = "temp/" + decl.name;
  options.title = decl.title;
  options.layout_name = decl.layout.empty() ? decl.name : decl.layout;
  options.columns = browse_columns(runtime, decl.columns);
  for (ui::BrowseColumn& c : options.columns) {
    const core::Result<ui::FieldInfo> info = rows.info(c.field);
    // Only editable logical columns get the check; a field whose info can't be read is passed
    // over.
    if (c.read_only || c.computed || !info.ok() || info->kind != core::ValueKind::kLogical) continue;
    c.valid = [&runtime](const core::Value& v) {
      if (v.kind() == core::ValueKind::kLogical) return true;
      transient(runtime, std::string(kMustBeTrueOrFalse));
      return false;
    };
  }
  options.allow_edit = true;
  // Converts columns and rows to 702 by 484 units.
  options.rect = {0, 0, kViewColumns * 9, kViewRows * 22};
  const ui::BrowseResult result = ui::browse(runtime, rows, std::move(options));
  // Written only once the browse has returned, so a failure leaves the caller's value as it was.
  if (exit != nullptr) *exit = result.exit;
  return core::Status::Ok();
}

}  // namespace libs
