// Cursor: identity, reading the current (or tested) record, visibility, and the
// conversion of values for a field.
#include <algorithm>

#include "platform/core/path.h"
#include "platform/data/cursor_internal.h"
#include "platform/data/session.h"
#include "platform/data/tag_walk.h"
#include "platform/table/table_ops.h"

namespace data {

// The field name appears in upper case however the caller wrote it, while the alias keeps its
// stored form.
core::Status field_not_found(std::string_view field, std::string_view alias) {
  return core::Status::NotFound("Field '" + core::upper(field) + "' is not found in alias '" +
                                std::string(alias) + "'");
}

// The parameter is empty once moved from, so the later initialisers read the member table_. That
// works only while table_ is declared ahead of index_ and blank_record_ in the class, because
// members are initialised in declaration order.
Cursor::Cursor(Session& session, std::shared_ptr<table::Table> table, std::string alias,
               std::shared_ptr<const NullMask> nulls)
    : session_(session),
      table_(std::move(table)),
      index_(table::StructuralIndex::of(*table_)),
      alias_(std::move(alias)),
      nulls_(std::move(nulls)),
      context_(session, this),
      blank_record_(table_->layout().blank_record()) {}

Cursor::~Cursor() = default;

std::string Cursor::table_name() const { return core::file_stem(table_->path()); }

// System fields are reported as absent, so lookups by name cannot reach them. Blanks around the
// name are ignored.
std::optional<size_t> Cursor::field_index(std::string_view name) const {
  const auto i = table_->field_index(core::trim(name));
  if (!i || table_->fields()[*i].is_system()) {
    return std::nullopt;
  }
  return i;
}

core::Result<size_t> Cursor::find_field(std::string_view name) const {
  const auto i = field_index(name);
  if (!i) {
    return field_not_found(name, alias_);
  }
  return *i;
}

// A nonzero append_high_ means appended records are pending. Numbers up to append_base_ are then
// on disk and the higher ones belong to the pending set. With append_base_ 100 and append_high_
// 103, the disk limit is 100 and record_count() is 103. With no appends both follow the table's
// own count.
uint32_t Cursor::disk_limit() const {
  return append_high_ != 0 ? append_base_ : table_->record_count();
}

uint32_t Cursor::record_count() const {
  return append_high_ != 0 ? append_high_ : table_->record_count();
}

// Being within record_count() is not enough: above the disk limit a number exists only if a
// pending entry for it is marked as appended. Record 0 does not exist.
bool Cursor::exists(uint32_t recno) const {
  if (recno == 0) {
    return false;
  }
  if (recno <= disk_limit()) {
    return true;
  }
  const auto it = pending_.find(recno);
  return it != pending_.end() && it->second.appended;
}

core::Result<std::string> Cursor::disk_record(uint32_t recno) { return table_->read_record(recno); }

// Picks the bytes that reads work on: the record under test, then nothing if the cursor is off a
// record, then pending edits, then the disk copy. The bytes are a view into another buffer, so
// they are usable only until that buffer changes.
core::Result<Cursor::RecordRef> Cursor::record_ref() {
  // The tested record has to win over the current one, or a filter would be evaluated against
  // wherever the cursor happens to stand.
  if (probe_) {
    return *probe_;
  }
  if (!on_record()) {
    return RecordRef{};
  }
  const auto it = pending_.find(recno_);
  if (it != pending_.end()) {
    return RecordRef{it->second.current, recno_, &it->second};
  }
  // The buffered record is reused until the table's generation moves on. Both marks are set after
  // a successful read, so a failed read is tried again next time.
  if (!record_loaded_ || record_generation_ != table_->generation()) {
    INV_RETURN_IF_ERROR(table_->read_record(recno_, record_));
    record_loaded_ = true;
    record_generation_ = table_->generation();
  }
  return RecordRef{record_, recno_, nullptr};
}

core::Status Cursor::refresh() {
  // With appends pending the table is not refreshed, which keeps its count from moving under the
  // numbers given to those appends. The buffered record is dropped in either case.
  if (append_high_ == 0) {
    INV_RETURN_IF_ERROR(table_->refresh());
  }
  record_loaded_ = false;
  return core::Status::Ok();
}

core::Result<core::Value> Cursor::field_value(size_t field) {
  if (field >= table_->fields().size()) {
    return core::Status::InvalidArgument(alias_ + ": field index " + std::to_string(field) +
                                         " out of range");
  }
  INV_ASSIGN_OR_RETURN(const RecordRef ref, record_ref());
  // Being off a record is not an error: a memo reads as empty text and other fields as they decode
  // from a blank record.
  if (ref.bytes.empty()) {
    if (table_->fields()[field].is_memo()) {
      return core::Value::text("");
    }
    return table_->layout().decode(blank_record_, field);
  }
  // Memo values of a pending record are kept apart from its bytes, so they are looked up first.
  // Appended records and changed fields then skip the null mask, which describes the stored
  // values. If an edit changes only field 2, field 2 comes from the pending bytes, while field 3
  // still reads as null if the mask says so.
  if (ref.pending != nullptr) {
    const auto m = ref.pending->memos.find(field);
    if (m != ref.pending->memos.end()) {
      return m->second;
    }
    if (ref.pending->appended || ref.pending->changed[field]) {
      return table_->value(ref.bytes, field, ref.recno);
    }
  }
  if (nulls_ != nullptr && nulls_->is_null(ref.recno, field)) {
    return core::Value::null();
  }
  return table_->value(ref.bytes, field, ref.recno);
}

core::Result<core::Value> Cursor::get(std::string_view field) {
  INV_ASSIGN_OR_RETURN(const size_t i, find_field(field));
  return field_value(i);
}

core::Result<core::Value> Cursor::get(size_t field) { return field_value(field); }

// Off a record the answer is false, not an error.
core::Result<bool> Cursor::record_deleted() {
  INV_ASSIGN_OR_RETURN(const RecordRef ref, record_ref());
  return !ref.bytes.empty() && table::Table::is_deleted(ref.bytes);
}

core::Result<bool> Cursor::deleted() { return record_deleted(); }

int64_t Cursor::expression_recno() {
  if (probe_) {
    return probe_->recno;
  }
  // Off a record the number is one past the last, so 11 for 10 records. The sum is made in 64 bits
  // so that it cannot wrap at the top of the 32-bit range.
  return on_record() ? recno_ : static_cast<int64_t>(record_count()) + 1;
}

bool Cursor::has_filter() const { return filter_expr_ != nullptr || filter_ != nullptr; }

// A filter given as a function has no text, so has_filter() can be true while this returns kNone.
// The string is static because a reference to it is handed out.
const std::string& Cursor::filter_text() const {
  static const std::string kNone;
  return filter_expr_ != nullptr ? filter_expr_->text() : kNone;
}

// An expression filter takes precedence over a function filter, and having neither lets the record
// pass. A null result hides the record, while a result of another non-logical kind is an error.
core::Result<bool> Cursor::evaluate_filter() {
  if (filter_expr_ != nullptr) {
    // The raw test sees nothing but the record's bytes, so it is used only on a record under test
    // and only without a null mask, which it could not consult. An undecided answer falls through
    // to the full expression.
    if (raw_filter_ && probe_ && nulls_ == nullptr) {
      const RawFilter::Answer a = raw_filter_->test(probe_->bytes);
      if (a != RawFilter::Answer::kUndecided) {
        return a == RawFilter::Answer::kTrue;
      }
    }
    INV_ASSIGN_OR_RETURN(const core::Value v, filter_expr_->evaluate(context_));
    if (v.is_null()) {
      return false;
    }
    if (v.kind() != core::ValueKind::kLogical) {
      return core::Status::InvalidArgument(alias_ + ": the filter " + filter_expr_->text() +
                                           " is not a logical expression");
    }
    return v.as_logical();
  }
  if (filter_ != nullptr) {
    return filter_(*this);
  }
  return true;
}

// Runs the cheap deleted check first, then the filter, then the optional condition. The condition
// is skipped if the filter fails or returns an error.
core::Result<bool> Cursor::test_record(uint32_t recno, std::string_view bytes,
                                       const Pending* pending, const RecordPredicate* condition) {
  if (session_.environment().hide_deleted && table::Table::is_deleted(bytes)) {
    return false;
  }
  if (!has_filter() && condition == nullptr) {
    return true;
  }
  // While probe_ is set, record_ref() and expression_recno() answer for this record, so the filter
  // and the condition can read it without moving the cursor.
  probe_ = RecordRef{bytes, recno, pending};
  core::Result<bool> pass = evaluate_filter();
  if (pass.ok() && *pass && condition != nullptr) {
    pass = (*condition)(*this);
  }
  // Errors are carried in `pass` instead of returned early, so that this line is reached. A probe_
  // left set would make later reads return the tested record in place of the current one.
  probe_.reset();
  return pass;
}

core::Result<bool> Cursor::visible(uint32_t recno, std::string_view bytes, const Pending* pending) {
  return test_record(recno, bytes, pending, nullptr);
}

core::Result<bool> Cursor::visible(uint32_t recno) {
  const auto it = pending_.find(recno);
  if (it != pending_.end()) {
    return visible(recno, it->second.current, &it->second);
  }
  // Without pending appends a record past the known count (another process's append
  // found through a tag) is read: the table refreshes its count for it.
  if (recno == 0 || (append_high_ != 0 && recno > append_base_)) {
    return false;
  }
  // The local string must outlive the call below, which works on a view of it. The buffered
  // current record is left untouched.
  INV_ASSIGN_OR_RETURN(const std::string bytes, disk_record(recno));
  return visible(recno, bytes, nullptr);
}

// Checks run from the strictest to the most lenient: system field, forbidden pairing, null,
// matching kind, and last a conversion. `field` must be a valid index, such as one from
// find_field().
core::Result<table::FieldValue> Cursor::conform(size_t field, const core::Value& value) const {
  const table::Field& f = table_->fields()[field];
  using table::FieldType;
  using core::ValueKind;
  if (f.is_system()) {
    return core::Status::InvalidArgument("field " + f.name + " cannot be written");
  }
  const ValueKind kind = value.kind();
  const bool numeric_field = f.type == FieldType::kNumeric || f.type == FieldType::kFloat ||
                             f.type == FieldType::kInteger || f.type == FieldType::kDouble ||
                             f.type == FieldType::kCurrency;
  const bool date_field = f.type == FieldType::kDate || f.type == FieldType::kDateTime;
  const bool text_field = f.type == FieldType::kCharacter || f.type == FieldType::kVarchar ||
                          f.type == FieldType::kVarbinary || f.is_memo();
  // Numbers and dates are refused in both directions before convert_value() can see them, so a 5
  // offered to a date field is a mismatch.
  if ((numeric_field && (kind == ValueKind::kDate || kind == ValueKind::kDateTime)) ||
      (date_field && value.is_numeric())) {
    return core::Status::InvalidArgument("Data type mismatch: " + std::string(table::value_kind_name(kind)) +
                                         " into field " + f.name + " " + table::field_shape(f));
  }
  if (kind == ValueKind::kNull) {
    if (!f.nullable()) {
      return core::Status::InvalidArgument("Field " + f.name + " does not accept null values");
    }
    return table::FieldValue{field, value, false};
  }
  // A value of the field's own kind is passed on unchanged, with no check of its width here. Other
  // pairings, such as text into a numeric field, go to convert_value().
  const bool fits = (text_field && kind == ValueKind::kText) ||
                    (numeric_field && value.is_numeric()) ||
                    (date_field && (kind == ValueKind::kDate || kind == ValueKind::kDateTime)) ||
                    (f.type == FieldType::kLogical && kind == ValueKind::kLogical);
  if (fits) {
    return table::FieldValue{field, value, false};
  }
  return table::convert_value(value, f, field);
}

}  // namespace data
