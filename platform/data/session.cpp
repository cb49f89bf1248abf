/*
 * Keeps the open cursors of one session and finds them by alias. use() and use_table() check the
 * alias and meet in open_cursor(), which registers the cursor before it is positioned and closes
 * it again if that fails. Most other calls look a cursor up through cursor() or reference() and
 * pass the work on to it or its table. The selected cursor and the field slots hold plain pointers
 * into cursors_, so close() has to clear them before it destroys a cursor, and generation_ changes
 * whenever the list does.
 */
#include "platform/data/session.h"

#include <algorithm>

#include "platform/core/path.h"
#include "platform/core/value.h"
#include "platform/expr/program.h"
#include "platform/expr/record_keys.h"
#include "platform/table/structural_index.h"

namespace data {

namespace {

// The key compiler for tables whose catalog has none. Stateless, so one serves every
// table of the process, also tables that outlive the session that opened them.
table::KeyCompiler& fallback_compiler() {
  static expr::RecordKeyCompiler compiler;
  return compiler;
}

bool is_name(std::string_view s) { return core::is_identifier(s, 254); }

core::Status alias_not_found(std::string_view alias) {
  return core::Status::NotFound("Alias '" + core::upper(alias) + "' is not found");
}

}  // namespace

Session::Session(table::Catalog& catalog, Variables* variables)
    : catalog_(catalog), variables_(variables), context_(*this, nullptr) {}

// Closes through close() while the slots and the cursor list still exist, rather than leaving the
// order to member destruction.
Session::~Session() { close_all(); }

void Session::set_hide_deleted(bool hide) { environment_.hide_deleted = hide; }

// A date held in today_ takes precedence over the system's.
core::Date Session::today() const { return today_ ? *today_ : core::Date::today(); }

core::Result<Cursor*> Session::use(const std::string& path, const UseOptions& options) {
  const std::string alias = options.alias.empty() ? core::file_stem(path) : options.alias;
  if (!is_name(alias)) {
    return core::Status::InvalidArgument("'" + alias + "' is not a valid alias");
  }
  // Both alias checks come before the catalog is asked, so a refused alias opens no table.
  if (find(alias) != nullptr) {
    return core::Status::Exists("Alias '" + core::upper(alias) + "' is already in use");
  }
  table::OpenOptions open;
  open.mode = options.mode;
  open.read_only = options.read_only;
  INV_ASSIGN_OR_RETURN(std::shared_ptr<table::Table> t, catalog_.open(path, open));
  return open_cursor(std::move(t), alias, nullptr, options);
}

core::Result<Cursor*> Session::use_table(std::shared_ptr<table::Table> table, std::string alias,
                                         std::shared_ptr<const NullMask> nulls,
                                         const UseOptions& options) {
  if (table == nullptr) {
    return core::Status::InvalidArgument("no table given for alias '" + alias + "'");
  }
  if (!is_name(alias)) {
    return core::Status::InvalidArgument("'" + alias + "' is not a valid alias");
  }
  if (find(alias) != nullptr) {
    return core::Status::Exists("Alias '" + core::upper(alias) + "' is already in use");
  }
  return open_cursor(std::move(table), std::move(alias), std::move(nulls), options);
}

core::Result<Cursor*> Session::open_cursor(std::shared_ptr<table::Table> table, std::string alias,
                                           std::shared_ptr<const NullMask> nulls,
                                           const UseOptions& options) {
  // The table is shared and may already carry its structural index, in which case nothing is
  // attached. The catalog's key compiler is preferred over the fallback.
  if (table::StructuralIndex::of(*table) == nullptr) {
    table::KeyCompiler& compiler =
        catalog_.key_compiler() != nullptr ? *catalog_.key_compiler() : fallback_compiler();
    INV_ASSIGN_OR_RETURN(auto index, table::StructuralIndex::attach(*table, compiler));
    (void)index;
  }
  std::unique_ptr<Cursor> c(
      new Cursor(*this, std::move(table), core::upper(alias), std::move(nulls)));
  // Stays valid when cursors_ grows, since the vector moves the owning pointers and not the
  // cursors. The table and alias parameters have been moved from, so the steps below work through
  // raw.
  Cursor* raw = c.get();
  cursors_.push_back(std::move(c));
  ++generation_;
  // The cursor is already listed, so a failure must go through close() and not just return. Its
  // alias was checked to be unique, so this closes the new cursor and no other.
  const auto undo = [&](core::Status s) -> core::Status {
    (void)close(raw->alias());
    return s;
  };
  // The order is set before top(), so that the first record is the first one in that order.
  if (!options.order.empty()) {
    const core::Status s = raw->set_order(options.order);
    if (!s.ok()) {
      return undo(s);
    }
  }
  raw->buffering_ = options.buffering;
  const core::Status s = raw->top();
  if (!s.ok()) {
    return undo(s);
  }
  // Done last, so a failed open leaves the earlier selection in place.
  if (options.select) {
    selected_ = raw;
  }
  return raw;
}

// Aliases are stored in upper case, so the argument is raised before comparing and orders finds
// ORDERS. An empty alias matches nothing; null means not found.
Cursor* Session::find(std::string_view alias) const {
  for (const auto& c : cursors_) {
    if (core::text_equal(c->alias(), core::upper(alias)) && !alias.empty()) {
      return c.get();
    }
  }
  return nullptr;
}

core::Result<Cursor*> Session::cursor(std::string_view alias) const {
  Cursor* c = find(alias);
  if (c == nullptr) {
    return alias_not_found(alias);
  }
  return c;
}

std::vector<std::string> Session::aliases() const {
  std::vector<std::string> out;
  for (const auto& c : cursors_) {
    out.push_back(c->alias());
  }
  return out;
}

core::Status Session::select(std::string_view alias) {
  INV_ASSIGN_OR_RETURN(selected_, cursor(alias));
  return core::Status::Ok();
}

std::string Session::selected_alias() const {
  return selected_ != nullptr ? selected_->alias() : std::string();
}

// Clears the pointers to the cursor first and destroys it last. The alias is needed only for the
// lookup, which matters because it may view the closing cursor's own string.
core::Status Session::close(std::string_view alias) {
  INV_ASSIGN_OR_RETURN(Cursor * c, cursor(alias));
  for (const auto& other : cursors_) {
    other->forget_child(c);
  }
  for (Slot& s : slots_) {
    if (s.cursor == c) {
      // The slot is emptied but not erased: slot numbers are positions in slots_, so erasing one
      // would shift the numbers already handed out.
      s.cursor = nullptr;
    }
  }
  // The keys hold the cursor's address. A later cursor could be allocated at the same address and
  // would otherwise be given the emptied slot.
  std::erase_if(slot_index_, [&](const auto& entry) { return entry.first.first == c; });
  if (selected_ == c) {
    selected_ = nullptr;
  }
  std::erase_if(cursors_, [&](const std::unique_ptr<Cursor>& p) { return p.get() == c; });
  ++generation_;
  return core::Status::Ok();
}

void Session::close_all() {
  // Takes the most recently opened cursor first. The loop ends because each pass closes one listed
  // cursor.
  while (!cursors_.empty()) {
    (void)close(cursors_.back()->alias());
  }
}

// Gives the same number for the same cursor and field as long as the cursor is open. A new pair
// takes the next position: with three slots present it becomes slot 3.
core::Result<int> Session::slot_for(Cursor* cursor, size_t field) {
  const auto key = std::make_pair(static_cast<const Cursor*>(cursor), field);
  const auto it = slot_index_.find(key);
  if (it != slot_index_.end()) {
    return it->second;
  }
  const int slot = static_cast<int>(slots_.size());
  slots_.push_back(Slot{cursor, field});
  slot_index_.emplace(key, slot);
  return slot;
}

// Splits a reference into alias and field, then resolves both. orders->qty has its arrow at 6, so
// the field starts at 8; orders.qty starts its field at 7. The arrow is tried before the dot, and
// a plain qty goes to the selected cursor.
core::Result<std::pair<Cursor*, size_t>> Session::reference(std::string_view reference) const {
  std::string_view alias;
  std::string_view field = reference;
  const size_t arrow = reference.find("->");
  const size_t dot = reference.find('.');
  if (arrow != std::string_view::npos) {
    alias = reference.substr(0, arrow);
    field = reference.substr(arrow + 2);
  } else if (dot != std::string_view::npos) {
    alias = reference.substr(0, dot);
    field = reference.substr(dot + 1);
  }
  alias = core::trim(alias);
  field = core::trim(field);
  Cursor* c = nullptr;
  if (alias.empty()) {
    // An empty alias in front of a separator, as in ->qty, is an error and does not fall back to
    // the selected cursor.
    if (arrow != std::string_view::npos || dot != std::string_view::npos) {
      return core::Status::InvalidArgument("'" + std::string(reference) + "' names no alias");
    }
    c = selected_;
    if (c == nullptr) {
      return core::Status::NotFound("No alias is selected");
    }
  } else {
    INV_ASSIGN_OR_RETURN(c, cursor(alias));
  }
  INV_ASSIGN_OR_RETURN(const size_t index, c->find_field(field));
  return std::make_pair(c, index);
}

core::Result<core::Value> Session::get(std::string_view ref) {
  INV_ASSIGN_OR_RETURN(const auto target, reference(ref));
  return target.first->get(target.second);
}

core::Status Session::replace(std::string_view ref, const core::Value& value) {
  INV_ASSIGN_OR_RETURN(const auto target, reference(ref));
  return target.first->replace(target.second, value);
}

bool Session::has_pending() const {
  return std::any_of(cursors_.begin(), cursors_.end(),
                     [](const std::unique_ptr<Cursor>& c) { return c->has_pending(); });
}

void Session::revert_all() {
  for (const auto& c : cursors_) {
    c->revert();
  }
}

// Goes through the cursors in list order and does not stop at a failure, so some may be stored
// although the result is false. Cursors without buffering or without pending changes are passed
// over.
bool Session::commit_all(CommitUi& ui) {
  bool all = true;
  for (const auto& c : cursors_) {
    if (c->buffering() == Buffering::kNone || !c->has_pending()) {
      continue;
    }
    if (c->on_record() && c->pending_deletion(c->recno())) {
      // The deletion is stored over whatever another user wrote; the view's other
      // pending records then go through the ordinary commit.
      const bool stored = c->commit_record(c->recno(), ui);
      all = stored && all;
      // A failed deletion keeps the rest of this cursor's changes from being committed. After a
      // stored one, the ordinary commit runs only if something is still pending.
      if (!stored || !c->has_pending()) {
        continue;
      }
    }
    // commit() stands on the left of the && so that it runs even after an earlier cursor has
    // failed.
    all = c->commit(ui) && all;
  }
  return all;
}

core::Result<bool> Session::exists_other(std::string_view alias, std::string_view tag,
                                         const core::Value& key, uint32_t excluding) {
  INV_ASSIGN_OR_RETURN(Cursor * c, cursor(alias));
  return c->exists_other(tag, key, excluding);
}

// Resolves and converts the values in the order given. The first unknown field or unsuitable value
// ends it with an error, and since callers do this before touching the table, nothing has been
// written by then.
core::Result<std::vector<table::FieldValue>> Session::conformed(
    const Cursor& c, std::span<const Assignment> values) {
  std::vector<table::FieldValue> fvs;
  for (const Assignment& a : values) {
    INV_ASSIGN_OR_RETURN(const size_t field, c.find_field(a.field));
    INV_ASSIGN_OR_RETURN(table::FieldValue fv, c.conform(field, a.value));
    fvs.push_back(std::move(fv));
  }
  return fvs;
}

// Writes to the table directly instead of through the cursor's replace(). The values are converted
// before update_locked() is called, and the callback ignores the record's current bytes because
// the new values do not depend on them.
core::Status Session::write_now(std::string_view alias, uint32_t recno,
                                std::span<const Assignment> values, const LockRetry& retry) {
  INV_ASSIGN_OR_RETURN(Cursor * c, cursor(alias));
  INV_ASSIGN_OR_RETURN(const std::vector<table::FieldValue> fvs, conformed(*c, values));
  return update_locked(
      c->table(), recno,
      [&](std::string_view) -> core::Result<std::vector<table::FieldValue>> { return fvs; },
      retry);
}

// The cursor serves only to find the fields and convert the values; the append goes straight to
// its table.
core::Result<uint32_t> Session::append_now(std::string_view alias,
                                           std::span<const Assignment> values) {
  INV_ASSIGN_OR_RETURN(Cursor * c, cursor(alias));
  INV_ASSIGN_OR_RETURN(const std::vector<table::FieldValue> fvs, conformed(*c, values));
  return c->table().append(fvs);
}

core::Result<core::Decimal> Session::increment(std::string_view alias, uint32_t recno,
                                               std::string_view field, const core::Decimal& step,
                                               const LockRetry& retry) {
  INV_ASSIGN_OR_RETURN(Cursor * c, cursor(alias));
  INV_ASSIGN_OR_RETURN(const size_t index, c->find_field(field));
  // The step is passed on rather than a total computed here, so no value read ahead of this call
  // can go into the sum.
  return increment_locked(c->table(), recno, index, step, retry);
}

// Evaluates against context_, which the constructor tied to this session.
core::Result<core::Value> Session::evaluate(std::string_view text) {
  return expr::evaluate(text, context_);
}

}  // namespace data
