// Session: a data context. It owns the open views (cursors, "work areas") of a form,
// a report or a routine, each under an alias, and knows which alias is selected.
//
// Every entry, report and dialog form owns one; pickers, record editors and browse
// screens run in their caller's session and open their own aliases in it, which
// leaves the caller's views (pointer, order, filter, buffer) as they were. Sessions
// share tables through the Catalog: several views of one file, in one session or in
// several, use one table::Table, and so this process's locks.
//
// Environment, the same in every session: records marked deleted are hidden from
// moves, seeks, filters, counts and scans (switchable, for maintenance routines); text
// equality compares whole texts, trailing blanks ignored (core::text_equal), and
// prefix matching is only a per-call option of a seek; several record locks may be
// held at once.
//
// The session is also the evaluation context of expressions (context(): fields of
// every alias, the selected alias first, variables from the run's Variables).
//
// Not thread-safe. Neither copyable nor movable (cursors and contexts point to it).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/decimal.h"
#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/data/commit_ui.h"
#include "platform/data/cursor.h"
#include "platform/data/direct_write.h"
#include "platform/data/null_mask.h"
#include "platform/data/session_context.h"
#include "platform/data/variables.h"
#include "platform/table/table.h"

namespace data {

struct Environment {
  bool hide_deleted = true;
};

struct UseOptions {
  // The alias ("" = the file name without folder and extension), stored upper case.
  std::string alias;
  table::ShareMode mode = table::ShareMode::kShared;
  bool read_only = false;
  // The tag that orders the view ("" = record order).
  std::string order;
  Buffering buffering = Buffering::kNone;
  // Make the new alias the selected one.
  bool select = true;
};

class Session {
 public:
  // `catalog` (and its Env) must outlive the session; `variables` may be null (then
  // expressions see no variables) and must outlive it otherwise.
  explicit Session(table::Catalog& catalog, Variables* variables = nullptr);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  table::Catalog& catalog() const { return catalog_; }
  Variables* variables() const { return variables_; }
  const Environment& environment() const { return environment_; }
  void set_hide_deleted(bool hide);
  // DATE() in expressions; nullopt (the default) gives the real date.
  void set_today(std::optional<core::Date> today) { today_ = today; }
  core::Date today() const;

  // --- views ---------------------------------------------------------------------
  // Opens the table at `path` under an alias. The table's structural index is
  // attached (through the catalog's key compiler, or the expression layer's when it
  // has none). The pointer goes to the first record in the order. Failures, with
  // nothing opened: kExists "Alias 'X' is already in use"; kInvalidArgument for an
  // alias that is not a name (a letter or '_', then letters, digits, '_'); the
  // catalog's (kNotFound, kInUse, kCorruption...); set_order()'s kNotFound.
  core::Result<Cursor*> use(const std::string& path, const UseOptions& options = {});
  // Opens a table that is open already (a query's result, an in-memory cursor), under
  // `alias`; `nulls` tells which of its fields read as null. Failures as use();
  // options.alias, mode and read_only are ignored.
  core::Result<Cursor*> use_table(std::shared_ptr<table::Table> table, std::string alias,
                                  std::shared_ptr<const NullMask> nulls = nullptr,
                                  const UseOptions& options = {});
  // The view of `alias` (any case); nullptr / kNotFound "Alias 'X' is not found".
  Cursor* find(std::string_view alias) const;
  core::Result<Cursor*> cursor(std::string_view alias) const;
  // The aliases in the order they were opened.
  std::vector<std::string> aliases() const;
  // kNotFound (selection unchanged) for an alias that is not open.
  core::Status select(std::string_view alias);
  // "" when no alias is selected.
  std::string selected_alias() const;
  Cursor* selected() const { return selected_; }
  // Closes the view: its pending changes are discarded, relations from and to it
  // removed; when it was selected, no alias is selected. kNotFound when not open.
  core::Status close(std::string_view alias);
  void close_all();

  // --- fields by name ------------------------------------------------------------
  // "alias.field", "alias->field", or "field" of the selected alias (any case).
  // kNotFound "Alias 'X' is not found" / "Field 'F' is not found in alias 'X'";
  // otherwise as Cursor::get() and Cursor::replace().
  core::Result<core::Value> get(std::string_view reference);
  core::Status replace(std::string_view reference, const core::Value& value);

  // --- buffers -------------------------------------------------------------------
  bool has_pending() const;
  void revert_all();
  // The commit of every view, in the order they were opened, as the record bar runs
  // it. A view without pending changes is passed over. When a view's current record
  // is pending deletion, that record is stored first, without comparison; when it
  // was stored, the view's other pending records then commit (Cursor::commit).
  // Otherwise the view commits (Cursor::commit). The selected alias stays selected. True when every view with
  // pending changes was stored.
  bool commit_all(CommitUi& ui);

  // Whether a record other than `excluding` holds `key` in tag `tag` of `alias`'s
  // table: the tag's exact seek (text compared whole, trailing blanks ignored), over
  // the records on disk and this view's pending changes, whatever filter the view
  // has; deleted records do not count (while the session hides them). kNotFound for
  // an alias or tag that does not exist; kInvalidArgument as seek.
  core::Result<bool> exists_other(std::string_view alias, std::string_view tag,
                                  const core::Value& key, uint32_t excluding);

  // --- writes that bypass buffering -------------------------------------------------
  // Stores `values` into record `recno` of `alias`'s table at once, under a short
  // lock of that record (retried as `retry` says; kLocked after that). The views'
  // buffers are not touched. kNotFound for an unknown alias, field or record.
  core::Status write_now(std::string_view alias, uint32_t recno,
                         std::span<const Assignment> values, const LockRetry& retry = {});
  // Appends a record holding `values` at once and returns its number (the pointer of
  // the view does not move).
  core::Result<uint32_t> append_now(std::string_view alias, std::span<const Assignment> values);
  // Under the record's lock: re-reads numeric field `field` of record `recno`, adds
  // `step`, writes it back and returns the new value (increment_locked()).
  core::Result<core::Decimal> increment(std::string_view alias, uint32_t recno,
                                        std::string_view field,
                                        const core::Decimal& step = core::Decimal::from_int(1),
                                        const LockRetry& retry = {});

  // --- expressions ---------------------------------------------------------------
  // The context with the selected alias current.
  expr::EvalContext& context() { return context_; }
  // Evaluates `text` with the selected alias current.
  core::Result<core::Value> evaluate(std::string_view text);

 private:
  // The assignments as field values of the view's table, each conformed to its field.
  static core::Result<std::vector<table::FieldValue>> conformed(
      const Cursor& c, std::span<const Assignment> values);
  friend class Cursor;
  friend class SessionContext;
  friend class BoundExpression;

  struct Slot {
    Cursor* cursor = nullptr;  // null once the alias is closed
    size_t field = 0;
  };

  core::Result<Cursor*> open_cursor(std::shared_ptr<table::Table> table, std::string alias,
                                    std::shared_ptr<const NullMask> nulls,
                                    const UseOptions& options);
  core::Result<int> slot_for(Cursor* cursor, size_t field);
  uint64_t generation() const { return generation_; }
  core::Result<std::pair<Cursor*, size_t>> reference(std::string_view reference) const;

  table::Catalog& catalog_;
  Variables* variables_;
  Environment environment_;
  std::optional<core::Date> today_;
  std::vector<std::unique_ptr<Cursor>> cursors_;
  Cursor* selected_ = nullptr;
  std::vector<Slot> slots_;
  std::map<std::pair<const Cursor*, size_t>, int> slot_index_;
  uint64_t generation_ = 1;  // bumps whenever an alias opens or closes
  SessionContext context_;
};

}  // namespace data
