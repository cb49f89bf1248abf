/*
 * Serves report rows from memory by keeping one cursor per table. Moving the driving cursor with
 * first() or next() looks up the key of the new driving row in each child's index, rebuilds the
 * child's list of matching rows and puts the child back at the start of that list. Expressions
 * read through the context, which asks current_row for the row under a cursor at that moment, so a
 * resolved slot stays usable while cursors move. A walk over child rows has to begin after the
 * driving row is in place, since moving that row discards the child's position.
 */
#include "platform/report/memory_source.h"

#include <cassert>

namespace report {
namespace {

using core::Result;
using core::Status;
using core::Value;

// Builds the text under which a relation compares a key: "AB  " and "AB" both become "AB". The
// index in relate and the lookup in follow_driving_row must both use it, or equal keys would miss
// each other.
std::string key_text(const Value& v) {
  if (v.kind() == core::ValueKind::kText) {
    return std::string(core::trim_right(v.as_text()));
  }
  return v.display();
}

// Slots pack the table index and the field index.
constexpr int kFieldBits = 12;
// Field 3 of table 1 packs to (1 << 12) | 3 = 4099; 4099 >> 12 gives back 1 and 4099 & 4095 gives
// back 3.
constexpr int kFieldMask = (1 << kFieldBits) - 1;

}  // namespace

MemoryTable::MemoryTable(std::string alias, std::vector<FieldInfo> fields)
    : alias_(std::move(alias)), fields_(std::move(fields)) {
  // A field index that needs more than 12 bits would spill into the table part of a slot.
  assert(fields_.size() <= static_cast<size_t>(kFieldMask));
}

void MemoryTable::add_row(std::vector<Value> values) {
  assert(values.size() == fields_.size());
  rows_.push_back(std::move(values));
}

// Scans in field order, so the first field wins when two names differ only in case.
int MemoryTable::field_index(std::string_view name) const {
  const std::string upper = core::upper(name);
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (core::upper(fields_[i].name) == upper) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

Value blank_value(const FieldInfo& info) {
  using table::FieldType;
  switch (info.type) {
    case FieldType::kNumeric:
    case FieldType::kFloat:
      return Value::number(core::Decimal::from_units(0, info.decimals));
    case FieldType::kInteger:
      return Value::integer(0);
    case FieldType::kDouble:
      return Value::real(0);
    case FieldType::kCurrency:
      return Value::currency(core::Decimal());
    case FieldType::kDate:
      return Value::date(core::Date());
    case FieldType::kDateTime:
      return Value::datetime(core::DateTime());
    case FieldType::kLogical:
      return Value::logical(false);
    case FieldType::kCharacter:
      return Value::text(std::string(static_cast<size_t>(info.width), ' '));
    default:
      return Value::text("");
  }
}

// Resolves names in two steps: field_slot turns alias and name into a number once, and field_value
// reads through that number for whatever row is current. An empty alias means the driving table.
class MemorySource::Context final : public expr::EvalContext {
 public:
  explicit Context(MemorySource& src) : src_(src) {}

  Result<int> field_slot(std::string_view alias, std::string_view name) override {
    const Table* t = alias.empty() ? &src_.tables_[0] : src_.find_table(alias);
    if (t == nullptr) {
      return Status::NotFound("Alias '" + std::string(alias) + "' is not found");
    }
    const int f = t->rows.field_index(name);
    if (f < 0) {
      return Status::NotFound("Variable '" + core::upper(name) + "' is not found");
    }
    return static_cast<int>((t - src_.tables_.data()) << kFieldBits) | f;
  }

  Result<Value> field_value(int slot) override {
    const size_t ti = static_cast<size_t>(slot >> kFieldBits);
    const size_t fi = static_cast<size_t>(slot & kFieldMask);
    // Both halves are checked because a slot is a plain int and may not come from field_slot of
    // this source.
    if (ti >= src_.tables_.size() || fi >= src_.tables_[ti].rows.fields().size()) {
      return Status::InvalidArgument("no field behind slot " + std::to_string(slot));
    }
    const Table& t = src_.tables_[ti];
    const long row = src_.current_row(t);
    // Past the end a field still has a value, a blank of its own type, so expressions go on
    // evaluating when a relation finds no match.
    if (row < 0) {
      return blank_value(t.rows.fields()[fi]);
    }
    return t.rows.row(static_cast<size_t>(row))[fi];
  }

  Result<Value> variable(std::string_view name) override {
    const auto it = src_.variables_.find(core::upper(name));
    if (it == src_.variables_.end()) {
      return Status::NotFound("Variable '" + core::upper(name) + "' is not found");
    }
    return it->second;
  }

  Result<bool> deleted(std::string_view alias) override {
    if (!alias.empty() && src_.find_table(alias) == nullptr) {
      return Status::NotFound("Alias '" + std::string(alias) + "' is not found");
    }
    // Rows in memory carry no deletion mark, so a known alias always answers false.
    return false;
  }

  Result<int64_t> recno(std::string_view alias) override {
    const Table* t = alias.empty() ? &src_.tables_[0] : src_.find_table(alias);
    if (t == nullptr) {
      return Status::NotFound("Alias '" + std::string(alias) + "' is not found");
    }
    const long row = src_.current_row(*t);
    // Record numbers count from 1. Past the end the answer is one more than the row count: with 3
    // rows, row index 0 gives 1 and the end gives 4.
    return row < 0 ? static_cast<int64_t>(t->rows.row_count()) + 1 : row + 1;
  }

  core::Date today() override { return src_.today_.empty() ? core::Date::today() : src_.today_; }

 private:
  MemorySource& src_;
};

// The context only stores the reference here, so it may be created before the driving table is
// pushed. Its methods index tables_[0], which exists once this constructor has finished.
MemorySource::MemorySource(MemoryTable driving) : context_(std::make_unique<Context>(*this)) {
  tables_.push_back(Table{std::move(driving), -1, -1, false, {}, {}, 0});
}

// Defined here, where Context is a complete type, because the unique_ptr member needs that to
// destroy it.
MemorySource::~MemorySource() = default;

Status MemorySource::relate(MemoryTable child, std::string_view parent_key,
                            std::string_view child_key, bool one_to_many) {
  // All checks come before the first change, so a refused relation leaves the source as it was.
  if (find_table(child.alias()) != nullptr) {
    return Status::InvalidArgument("alias '" + child.alias() + "' is already in use");
  }
  const int pk = tables_[0].rows.field_index(parent_key);
  const int ck = child.field_index(child_key);
  if (pk < 0 || ck < 0) {
    return Status::InvalidArgument("relation to '" + child.alias() + "': no key field '" +
                                   std::string(pk < 0 ? parent_key : child_key) + "'");
  }
  Table t{std::move(child), pk, ck, one_to_many, {}, {}, 0};
  for (size_t i = 0; i < t.rows.row_count(); ++i) {
    // A multimap keeps equal keys in insertion order, so inserting rows by ascending index makes
    // matches come out in the order the rows were added.
    t.by_key.emplace(key_text(t.rows.row(i)[static_cast<size_t>(ck)]), i);
  }
  tables_.push_back(std::move(t));
  // Gives the new child its matches for the current driving row at once. Earlier children are
  // rebuilt too and return to their first match.
  follow_driving_row();
  return Status::Ok();
}

void MemorySource::set_variable(std::string_view name, Value value) {
  variables_[core::upper(name)] = std::move(value);
}

void MemorySource::set_object(std::string_view name, data::ObjectRef object) {
  objects_[core::upper(name)] = std::move(object);
}

std::string MemorySource::alias() const { return tables_[0].rows.alias(); }

std::optional<FieldInfo> MemorySource::field_info(std::string_view alias,
                                                  std::string_view name) const {
  const Table* t = alias.empty() ? &tables_[0] : find_table(alias);
  if (t == nullptr) {
    return std::nullopt;
  }
  const int f = t->rows.field_index(name);
  if (f < 0) {
    return std::nullopt;
  }
  return t->rows.fields()[static_cast<size_t>(f)];
}

Status MemorySource::first() {
  tables_[0].position = 0;
  follow_driving_row();
  return Status::Ok();
}

bool MemorySource::eof() const { return tables_[0].position >= tables_[0].rows.row_count(); }

Status MemorySource::next() {
  // Stops at the row count, so calling next() at the end keeps eof() true and does not run
  // further.
  if (!eof()) {
    ++tables_[0].position;
  }
  follow_driving_row();
  return Status::Ok();
}

bool MemorySource::has_children(std::string_view alias) const {
  const Table* t = find_table(alias);
  return t != nullptr && t->one_to_many;
}

Status MemorySource::first_child(std::string_view alias) {
  Table* t = find_table(alias);
  if (t == nullptr || !t->one_to_many) {
    return Status::NotFound("alias '" + std::string(alias) + "' is not related one-to-many to " +
                            this->alias());
  }
  t->position = 0;
  return Status::Ok();
}

// An unknown alias counts as ended, so a loop over it stops at once, whereas first_child and
// next_child report an error for it.
bool MemorySource::child_eof(std::string_view alias) const {
  const Table* t = find_table(alias);
  return t == nullptr || t->position >= t->matches.size();
}

Status MemorySource::next_child(std::string_view alias) {
  Table* t = find_table(alias);
  if (t == nullptr || !t->one_to_many) {
    return Status::NotFound("alias '" + std::string(alias) + "' is not related one-to-many to " +
                            this->alias());
  }
  if (t->position < t->matches.size()) {
    ++t->position;
  }
  return Status::Ok();
}

expr::EvalContext& MemorySource::context() { return *context_; }

data::ObjectRef MemorySource::object(std::string_view name) const {
  const auto it = objects_.find(core::upper(name));
  return it == objects_.end() ? data::ObjectRef() : it->second;
}

MemorySource::Table* MemorySource::find_table(std::string_view alias) {
  const std::string upper = core::upper(alias);
  for (Table& t : tables_) {
    if (core::upper(t.rows.alias()) == upper) {
      return &t;
    }
  }
  return nullptr;
}

const MemorySource::Table* MemorySource::find_table(std::string_view alias) const {
  return const_cast<MemorySource*>(this)->find_table(alias);
}

long MemorySource::current_row(const Table& t) const {
  // The driving table is recognised by its address, so `t` must refer to the element inside
  // tables_ and not to a copy. Its position is a row index, while a child's position goes through
  // matches.
  if (&t == &tables_[0]) {
    return eof() ? -1 : static_cast<long>(t.position);
  }
  return t.position < t.matches.size() ? static_cast<long>(t.matches[t.position]) : -1;
}

void MemorySource::follow_driving_row() {
  for (size_t i = 1; i < tables_.size(); ++i) {
    Table& t = tables_[i];
    // Cleared before the end test, so that children are past their end too when the driving table
    // has no current row.
    t.matches.clear();
    t.position = 0;
    if (eof()) {
      continue;
    }
    const Value& key = tables_[0].rows.row(tables_[0].position)[static_cast<size_t>(t.parent_key)];
    const auto range = t.by_key.equal_range(key_text(key));
    for (auto it = range.first; it != range.second; ++it) {
      t.matches.push_back(it->second);
    }
  }
}

}  // namespace report
