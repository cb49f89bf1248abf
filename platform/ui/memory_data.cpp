/*
 * Keeps tables and variables in memory and reads or writes them through binding strings. A binding
 * with a dot is split into alias and field and goes to the current row of that table; one without
 * a dot names a variable. Table aliases, variable names and field names are all compared in folded
 * form. Row numbers start at 1, and a current row of 0 is treated as having no record. Failed
 * lookups come back as a Status and change nothing.
 */
#include "platform/ui/memory_data.h"

#include "platform/core/value.h"

namespace ui {

using core::Result;
using core::Status;
using core::Value;
using core::ValueKind;

// Both maps are keyed by this form, so each insert, find and erase has to go through it or it will
// miss the entry.
std::string fold_name(std::string_view name) { return core::lower(name); }

MemoryTable::MemoryTable(std::vector<MemoryField> fields) : fields_(std::move(fields)) {}

// Gives the empty value for the field's kind. Text is filled with spaces to the full width, so a
// field of width 5 starts as five spaces, and a number is zero at the field's decimals. The width
// must not be negative, since it is cast to an unsigned size.
Value MemoryTable::blank(const FieldInfo& info) const {
  switch (info.kind) {
    case ValueKind::kText:
      return Value::text(std::string(static_cast<size_t>(info.width), ' '));
    case ValueKind::kNumber:
      return Value::number(core::Decimal::from_units(0, info.decimals));
    case ValueKind::kInteger:
      return Value::integer(0);
    case ValueKind::kDouble:
      return Value::real(0);
    case ValueKind::kCurrency:
      return Value::currency(core::Decimal());
    case ValueKind::kDate:
      return Value::date(core::Date());
    case ValueKind::kDateTime:
      return Value::datetime(core::DateTime());
    case ValueKind::kLogical:
      return Value::logical(false);
    case ValueKind::kNull:
      break;
  }
  return Value();
}

// Pads text for a text field, so "AB" in a field of width 5 is stored with three trailing spaces.
// Any other pairing, such as a number given to a text field, is stored as it came, without
// conversion.
Value MemoryTable::fit(const FieldInfo& info, const Value& value) const {
  if (info.kind == ValueKind::kText && value.kind() == ValueKind::kText) {
    return Value::text(core::pad_right(value.as_text(), static_cast<size_t>(info.width)));
  }
  return value;
}

// The index found here is also the position of the value within each row. If two fields fold to
// the same name, the first one wins.
Result<size_t> MemoryTable::field_index(std::string_view field) const {
  const std::string key = fold_name(field);
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fold_name(fields_[i].name) == key) return i;
  }
  return Status::NotFound("field \"" + std::string(field) + "\" not found");
}

// With no rows, every row number is refused, so callers can subtract 1 and index without a further
// test.
Status MemoryTable::check_row(int row) const {
  if (row < 1 || row > static_cast<int>(rows_.size())) {
    return Status::InvalidArgument("row " + std::to_string(row) + " outside 1.." +
                                   std::to_string(rows_.size()));
  }
  return Status::Ok();
}

Status MemoryTable::add_row(const std::vector<std::pair<std::string, Value>>& values) {
  std::vector<Value> row;
  row.reserve(fields_.size());
  // Starting from blanks gives the row one value per field, in field order, whatever the caller
  // leaves out.
  for (const MemoryField& f : fields_) row.push_back(blank(f.info));
  for (const auto& [name, value] : values) {
    // An unknown name returns before anything is pushed, so the table and its current row stay
    // unchanged. A name given twice keeps the later value.
    INV_ASSIGN_OR_RETURN(size_t i, field_index(name));
    row[i] = fit(fields_[i].info, value);
  }
  rows_.push_back(std::move(row));
  // Grows together with rows_, because one row index is used for both.
  deleted_.push_back(false);
  // The new row becomes the current one: adding a third row sets this to 3.
  current_ = static_cast<int>(rows_.size());
  return Status::Ok();
}

Status MemoryTable::go_to(int row) {
  INV_RETURN_IF_ERROR(check_row(row));
  current_ = row;
  return Status::Ok();
}

Result<Value> MemoryTable::get(int row, std::string_view field) {
  // The field is checked before the row, so an unknown field is reported even when the row is also
  // out of range.
  INV_ASSIGN_OR_RETURN(size_t i, field_index(field));
  INV_RETURN_IF_ERROR(check_row(row));
  return rows_[static_cast<size_t>(row - 1)][i];
}

Status MemoryTable::set(int row, std::string_view field, const Value& value) {
  INV_ASSIGN_OR_RETURN(size_t i, field_index(field));
  INV_RETURN_IF_ERROR(check_row(row));
  rows_[static_cast<size_t>(row - 1)][i] = fit(fields_[i].info, value);
  return Status::Ok();
}

// Needs no row, so it also works on an empty table.
Result<FieldInfo> MemoryTable::info(std::string_view field) {
  INV_ASSIGN_OR_RETURN(size_t i, field_index(field));
  return fields_[i].info;
}

Status MemoryTable::append() { return add_row({}); }

Result<bool> MemoryTable::deleted(int row) {
  INV_RETURN_IF_ERROR(check_row(row));
  return static_cast<bool>(deleted_[static_cast<size_t>(row - 1)]);
}

// Only the flag changes. The row stays in place, later rows keep their numbers, and get and set
// still reach it.
Status MemoryTable::set_deleted(int row, bool deleted) {
  INV_RETURN_IF_ERROR(check_row(row));
  deleted_[static_cast<size_t>(row - 1)] = deleted;
  return Status::Ok();
}

MemoryTable& MemoryData::add_table(std::string alias, std::vector<MemoryField> fields) {
  auto table = std::make_unique<MemoryTable>(std::move(fields));
  // The reference is taken before the pointer is moved away. It stays good while other tables come
  // and go, but adding the same alias again destroys the old table and closing it does too.
  MemoryTable& ref = *table;
  tables_[fold_name(alias)] = std::move(table);
  return ref;
}

void MemoryData::close_table(std::string_view alias) { tables_.erase(fold_name(alias)); }

MemoryTable* MemoryData::table(std::string_view alias) {
  auto it = tables_.find(fold_name(alias));
  return it == tables_.end() ? nullptr : it->second.get();
}

void MemoryData::set_variable(std::string name, Value value, std::optional<FieldInfo> info) {
  FieldInfo fi;
  if (info) {
    fi = *info;
  } else {
    fi.kind = value.kind();
    if (value.kind() == ValueKind::kText) fi.width = static_cast<int>(value.as_text().size());
    if (value.kind() == ValueKind::kNumber) {
      fi.decimals = value.as_number().scale();
      // Ten places, plus the decimals and their point: scale 2 gives 10 + 3 = 13, scale 0 gives
      // 10.
      fi.width = 10 + (fi.decimals > 0 ? fi.decimals + 1 : 0);
    }
    if (value.kind() == ValueKind::kDate) fi.width = 10;
    if (value.kind() == ValueKind::kLogical) fi.width = 1;
  }
  // Replaces both the value and the info of an earlier variable with the same folded name.
  variables_[fold_name(name)] = Variable{std::move(value), fi};
}

void MemoryData::release_variable(std::string_view name) { variables_.erase(fold_name(name)); }

bool MemoryData::has_variable(std::string_view name) const {
  return variables_.count(fold_name(name)) != 0;
}

Result<Value> MemoryData::variable(std::string_view name) const {
  auto it = variables_.find(fold_name(name));
  if (it == variables_.end()) {
    return Status::NotFound("variable \"" + std::string(name) + "\" not found");
  }
  return it->second.value;
}

// Splits at the first dot, so "a.b.c" gives "a" and "b.c". Both parts are views into the caller's
// string and must not outlive it.
std::optional<std::pair<std::string_view, std::string_view>> MemoryData::split(std::string_view b) {
  const size_t dot = b.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return std::make_pair(b.substr(0, dot), b.substr(dot + 1));
}

Result<Value> MemoryData::get(std::string_view binding) {
  if (auto parts = split(binding)) {
    MemoryTable* t = table(parts->first);
    if (t == nullptr)
      return Status::NotFound("alias \"" + std::string(parts->first) + "\" not found");
    // Reading without a current record gives a blank of the field's kind instead of an error,
    // though an unknown field still fails.
    if (t->current_row() == 0) {
      INV_ASSIGN_OR_RETURN(FieldInfo fi, t->info(parts->second));
      return t->blank(fi);
    }
    return t->get(t->current_row(), parts->second);
  }
  return variable(binding);
}

Status MemoryData::set(std::string_view binding, const Value& value) {
  if (auto parts = split(binding)) {
    MemoryTable* t = table(parts->first);
    if (t == nullptr)
      return Status::NotFound("alias \"" + std::string(parts->first) + "\" not found");
    // Writing is stricter than reading: with no current record there is nowhere to put the value.
    if (t->current_row() == 0) {
      return Status::InvalidArgument("alias \"" + std::string(parts->first) +
                                     "\" has no current record");
    }
    return t->set(t->current_row(), parts->second, value);
  }
  auto it = variables_.find(fold_name(binding));
  if (it == variables_.end()) {
    return Status::NotFound("variable \"" + std::string(binding) + "\" not found");
  }
  // Only the value changes. The info stays as set_variable left it, even when the new value has
  // another kind or length.
  it->second.value = value;
  return Status::Ok();
}

Result<FieldInfo> MemoryData::info(std::string_view binding) {
  if (auto parts = split(binding)) {
    MemoryTable* t = table(parts->first);
    if (t == nullptr)
      return Status::NotFound("alias \"" + std::string(parts->first) + "\" not found");
    return t->info(parts->second);
  }
  auto it = variables_.find(fold_name(binding));
  if (it == variables_.end()) {
    return Status::NotFound("variable \"" + std::string(binding) + "\" not found");
  }
  return it->second.info;
}

}  // namespace ui
