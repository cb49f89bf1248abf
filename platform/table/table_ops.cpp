/*
 * Creates table files, copies a table's structure or records into a new one, and appends one
 * table's records to another. The creating paths normalize the field specs first and only then
 * clear the destination, so a rejected structure leaves an existing table in place. Record copying
 * builds the table and its memo under temporary names and renames them at the end, while appending
 * writes into the open target under a file lock or exclusive access. Both turn values of one field
 * type into another through convert_value, and both copy a field's raw bytes where source and
 * target shapes match closely enough. A failure part way through a copy removes the new files, but
 * a failed append keeps the records already added and reports their number.
 */
#include "platform/table/table_ops.h"

#include <algorithm>
#include <cstring>

#include "platform/core/path.h"
#include "platform/table/bulk_writer.h"
#include "platform/table/dbf_format.h"
#include "platform/table/dbf_header.h"

namespace table {

namespace {

bool has_memo(const std::vector<FieldSpec>& specs) {
  return std::any_of(specs.begin(), specs.end(),
                     [](const FieldSpec& s) { return is_memo_type(s.type); });
}

// Gives the block type for memo text made from a non-memo value. A memo-to-memo copy does not come
// here; it reuses the type read with the source block.
uint32_t memo_type_for(FieldType type) { return type == FieldType::kGeneral ? 2 : 1; }

// Removes `path` when it exists; adds a note to `msg` when that fails.
void remove_quietly(core::Env& env, const std::string& path, std::string& msg) {
  if (!path.empty() && env.exists(path)) {
    core::Status s = env.remove(path);
    if (!s.ok()) {
      msg += "; " + path + " is left behind (" + s.message() + ")";
    }
  }
}

// Refuses an existing destination unless overwriting, and then removes it and its
// memo file. kInUse when it is open anywhere.
core::Status clear_destination(Catalog& catalog, const std::string& path, bool overwrite) {
  core::Env& env = catalog.env();
  // The lookup may answer with another spelling than `path`, so the steps below work on *found. A
  // lookup that fails counts as nothing to clear.
  auto found = core::find_file(env, path);
  if (!found.ok()) {
    return core::Status::Ok();
  }
  if (!overwrite) {
    return core::Status::Exists(*found + ": the table exists");
  }
  INV_ASSIGN_OR_RETURN(const bool busy, catalog.in_use(*found));
  if (busy) {
    return core::Status::InUse(*found + ": the table is open; it cannot be replaced");
  }
  // The companion is looked up while the table is still there, and a missing one is no error: a
  // table without memo fields has none.
  auto memo = core::find_companion(env, *found, ".fpt");
  INV_RETURN_IF_ERROR(env.remove(*found));
  if (memo.ok()) {
    INV_RETURN_IF_ERROR(env.remove(*memo));
  }
  return core::Status::Ok();
}

// A number keeps its own scale and a currency value gets the fixed currency scale, so trailing
// decimals survive in the text. What cannot be turned into a decimal gives an empty string.
std::string number_text(const core::Value& v) {
  if (v.kind() == core::ValueKind::kNumber) {
    return v.as_number().format(v.as_number().scale());
  }
  if (v.kind() == core::ValueKind::kCurrency) {
    return v.as_currency().format(dbf::kCurrencyScale);
  }
  auto d = v.to_decimal();
  return d.ok() ? d->to_string() : std::string();
}

// The text form of a value for a text target ("" for null).
std::string text_of(const core::Value& v) {
  switch (v.kind()) {
    case core::ValueKind::kText:
      return v.as_text();
    case core::ValueKind::kDate:
      return v.as_date().mdy();
    case core::ValueKind::kDateTime:
      return v.as_datetime().text();
    case core::ValueKind::kLogical:
      return v.as_logical() ? "T" : "F";
    case core::ValueKind::kNull:
      return "";
    default:
      return number_text(v);
  }
}

// Accepts two forms and tells them apart by content, not by length alone. "20240315" is eight
// digits and is read as year, month, day; "03/15/24" also has eight characters, but its slashes
// send it to parse_mdy. Text that neither form accepts gives a default Date and no error, so a bad
// date does not stop a copy or an append.
core::Date date_from_text(std::string_view text) {
  const std::string_view t = core::trim(text);
  if (t.size() == 8 &&
      std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    auto d = core::Date::from_dtos(t);
    return d.ok() ? *d : core::Date();
  }
  auto d = core::Date::parse_mdy(t);
  return d.ok() ? *d : core::Date();
}

// Sets the blank flag beside an empty value. Code that encodes has to test the flag first and must
// not encode the value, as copy_records and the block path of append_from do.
FieldValue blank_value(size_t index) { return FieldValue{index, core::Value(), true}; }

}  // namespace

// Swaps the table's extension for `ext` and follows its letter case, which matters where file
// names are case sensitive. With ".fpt", "ORDERS.DBF" gives "ORDERS.FPT", while "ORDERS.Dbf" gives
// "ORDERS.fpt" because one small letter is enough to keep `ext` as passed. A table without an
// extension just gets `ext` added.
std::string companion_path_for(const std::string& table_path, std::string_view ext) {
  const size_t slash = table_path.find_last_of('/');
  const size_t dot = table_path.find_last_of('.');
  // A dot counts only after the last slash. In "data.v1/orders" the dot is at 4 and the slash at
  // 7, so the whole path is the stem and the directory name is not cut.
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = has_ext ? table_path.substr(0, dot) : table_path;
  const std::string table_ext = has_ext ? table_path.substr(dot + 1) : std::string();
  const bool upper =
      !table_ext.empty() &&
      std::none_of(table_ext.begin(), table_ext.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  std::string out = stem + std::string(ext);
  if (upper) {
    // Starts at the end of the stem, so only the added extension is raised and the file's own name
    // keeps its case.
    for (size_t i = stem.size(); i < out.size(); ++i) {
      if (out[i] >= 'a' && out[i] <= 'z') {
        out[i] = static_cast<char>(out[i] - 'a' + 'A');
      }
    }
  }
  return out;
}

std::string memo_path_for(const std::string& table_path) {
  return companion_path_for(table_path, ".fpt");
}

// Fits a value to the target field's type without encoding it; width and range limits are left to
// the encoder, apart from numbers going into character fields. A null stays null only if the
// target is nullable and otherwise turns blank. Pairs of types with no sensible conversion, such
// as a date into a number, give a blank and not an error.
core::Result<FieldValue> convert_value(const core::Value& value, const Field& target,
                                       size_t target_index) {
  using core::ValueKind;
  const ValueKind kind = value.kind();
  if (kind == ValueKind::kNull) {
    if (target.nullable()) {
      return FieldValue{target_index, core::Value::null(), false};
    }
    return blank_value(target_index);
  }
  const auto keep = [&](core::Value v) { return FieldValue{target_index, std::move(v), false}; };
  switch (target.type) {
    case FieldType::kCharacter:
    case FieldType::kVarchar:
    case FieldType::kVarbinary: {
      if (value.is_numeric()) {
        const std::string t = number_text(value);
        // Digits are never cut off, since a shortened number would read as a different one:
        // "12345" for a field of width 4 is an overflow. One that fits is right-aligned, so
        // "12.50" in width 8 gets three blanks in front.
        if (t.size() > target.width) {
          return core::Status::Overflow("numeric overflow: " + t + " does not fit " +
                                        field_shape(target));
        }
        return keep(core::Value::text(core::pad_left(t, target.width)));
      }
      return keep(core::Value::text(text_of(value)));
    }
    case FieldType::kMemo:
    case FieldType::kGeneral:
    case FieldType::kPicture:
    case FieldType::kBlob:
      return keep(core::Value::text(text_of(value)));
    case FieldType::kNumeric:
    case FieldType::kFloat:
    case FieldType::kInteger:
    case FieldType::kDouble:
    case FieldType::kCurrency:
      if (value.is_numeric()) {
        return keep(value);
      }
      if (kind == ValueKind::kText) {
        return keep(core::Value::number(core::leading_number(value.as_text())));
      }
      if (kind == ValueKind::kLogical) {
        return keep(core::Value::number(core::Decimal::from_int(value.as_logical() ? 1 : 0)));
      }
      return blank_value(target_index);
    case FieldType::kDate:
      if (kind == ValueKind::kDate) {
        return keep(value);
      }
      if (kind == ValueKind::kDateTime) {
        return keep(core::Value::date(value.as_datetime().date()));
      }
      if (kind == ValueKind::kText) {
        return keep(core::Value::date(date_from_text(value.as_text())));
      }
      return blank_value(target_index);
    case FieldType::kDateTime:
      if (kind == ValueKind::kDateTime) {
        return keep(value);
      }
      if (kind == ValueKind::kDate) {
        return keep(core::Value::datetime(core::DateTime(value.as_date(), 0)));
      }
      if (kind == ValueKind::kText) {
        // Only a date is taken from the text; the second argument, the time part, is set to 0, as
        // for a plain date above.
        return keep(core::Value::datetime(core::DateTime(date_from_text(value.as_text()), 0)));
      }
      return blank_value(target_index);
    case FieldType::kLogical: {
      if (kind == ValueKind::kLogical) {
        return keep(value);
      }
      if (kind == ValueKind::kText) {
        // Looks at the first character after leading blanks: " yes" and "True" are true, while
        // "1", "no" and empty text are false. The number 1 is true all the same, because numbers
        // take the branch below and are tested against zero.
        const std::string_view t = core::trim_left(value.as_text());
        const bool yes = !t.empty() && (t[0] == 'T' || t[0] == 't' || t[0] == 'Y' || t[0] == 'y');
        return keep(core::Value::logical(yes));
      }
      if (value.is_numeric()) {
        auto d = value.to_decimal();
        return keep(core::Value::logical(d.ok() && !d->is_zero()));
      }
      return blank_value(target_index);
    }
    case FieldType::kNullFlags:
      break;
  }
  // Reached for kNullFlags, whose case breaks out of the switch. The copy and append code leaves
  // system fields out when it pairs fields.
  return core::Status::InvalidArgument("system field " + target.name + " takes no value");
}

// Writes the header, syncs it, and then makes the memo file if a field needs one. Once the table
// file has been opened, each failure goes through undo, which closes and removes it. An existing
// table is replaced only with options.overwrite, and only while nobody has it open.
core::Status create_table(Catalog& catalog, const std::string& path, std::vector<FieldSpec> fields,
                          const CreateOptions& options) {
  core::Env& env = catalog.env();
  INV_ASSIGN_OR_RETURN(std::vector<FieldSpec> specs, normalize_specs(std::move(fields)));
  INV_RETURN_IF_ERROR(clear_destination(catalog, path, options.overwrite));
  const uint8_t mark =
      options.code_page_mark != 0 ? options.code_page_mark : dbf::kDefaultCodePageMark;
  std::string bytes = build_header(specs, mark, core::Date::today(), 0);
  // The end-of-file byte directly after the header makes this a complete table with no records.
  bytes.push_back(static_cast<char>(dbf::kEndOfFile));

  // kCreateNew refuses a file that has appeared at this path since the destination was cleared,
  // and does not write over it.
  INV_ASSIGN_OR_RETURN(auto file,
                       env.open(path, core::OpenMode::kReadWrite, core::CreateMode::kCreateNew));
  const auto undo = [&](const core::Status& cause, const std::string& memo) {
    // The file is closed before it is removed, because some platforms refuse to delete an open
    // file. `memo` is empty until creating the memo file has been tried, so earlier failures touch
    // only the table.
    file.reset();
    std::string msg = path + ": creating the table failed: " + cause.message();
    remove_quietly(env, memo, msg);
    remove_quietly(env, path, msg);
    return core::Status(cause.code(), msg);
  };
  core::Status s = file->write(0, bytes.data(), bytes.size());
  if (!s.ok()) {
    return undo(s, "");
  }
  s = file->sync();
  if (!s.ok()) {
    return undo(s, "");
  }
  if (has_memo(specs)) {
    const std::string memo = memo_path_for(path);
    // A memo file left from an earlier table may carry the same name in another letter case. It is
    // removed so that a later companion lookup cannot find it in place of the new one.
    auto stale = core::find_companion(env, path, ".fpt");
    if (stale.ok() && *stale != memo) {
      s = env.remove(*stale);
      if (!s.ok()) {
        return undo(s, "");
      }
    }
    auto created = MemoFile::create_fpt(env, memo, options.memo_block_size, true);
    if (!created.ok()) {
      return undo(created.status(), memo);
    }
  }
  return core::Status::Ok();
}

namespace {

// source_fields and specs run in parallel: the field at source_fields[k] supplies the new table's
// field k. copy_records depends on this when it indexes the writer's layout by k.
struct Plan {
  std::vector<size_t> source_fields;
  std::vector<FieldSpec> specs;
  uint8_t mark = dbf::kDefaultCodePageMark;
};

// With no field list, the source's fields are taken in table order without the system ones. With a
// list, its order becomes the order of the new table, and an unknown or system name is an error.
// Nothing on disk changes here, so callers run it before they clear the destination.
core::Result<Plan> plan_copy(Table& source, const CopyOptions& options) {
  Plan plan;
  if (options.fields.empty()) {
    for (size_t i = 0; i < source.fields().size(); ++i) {
      if (!source.fields()[i].is_system()) {
        plan.source_fields.push_back(i);
      }
    }
  } else {
    for (const std::string& name : options.fields) {
      auto i = source.field_index(name);
      if (!i || source.fields()[*i].is_system()) {
        return core::Status::InvalidArgument(source.path() + ": no field " + name);
      }
      plan.source_fields.push_back(*i);
    }
  }
  for (size_t i : plan.source_fields) {
    plan.specs.push_back(*older_format_spec(source.fields()[i]));
  }
  auto normalized = normalize_specs(std::move(plan.specs));
  if (!normalized.ok()) {
    return core::Status(
        normalized.status().code(),
        source.path() + ": the structure cannot be copied: " + normalized.status().message());
  }
  plan.specs = std::move(*normalized);
  // An explicit mark wins, then the source's own, then the default; 0 means unset in both places.
  // With no option given, a source marked 3 yields a copy marked 3.
  plan.mark = options.create.code_page_mark != 0 ? options.create.code_page_mark
              : source.code_page_mark() != 0     ? source.code_page_mark()
                                                 : dbf::kDefaultCodePageMark;
  return plan;
}

}  // namespace

core::Status copy_structure(Catalog& catalog, Table& source, const std::string& dest,
                            const CopyOptions& options) {
  INV_ASSIGN_OR_RETURN(Plan plan, plan_copy(source, options));
  CreateOptions create = options.create;
  // Passed on explicitly because create_table knows nothing of the source and would turn an unset
  // mark into the default one.
  create.code_page_mark = plan.mark;
  return create_table(catalog, dest, std::move(plan.specs), create);
}

// Returns the number of records written, which leaves out deleted ones unless
// options.include_deleted is set. Rows are built in the writer's layout, starting from a blank
// record, so a field that is skipped with `continue` simply stays blank.
core::Result<uint32_t> copy_records(Catalog& catalog, Table& source, const std::string& dest,
                                    const CopyOptions& options) {
  core::Env& env = catalog.env();
  INV_ASSIGN_OR_RETURN(Plan plan, plan_copy(source, options));
  INV_RETURN_IF_ERROR(clear_destination(catalog, dest, options.create.overwrite));
  const bool memo = has_memo(plan.specs);
  const std::string tmp = dest + ".copy.tmp";
  const std::string memo_dest = memo ? memo_path_for(dest) : std::string();
  const std::string memo_tmp = memo ? memo_dest + ".copy.tmp" : std::string();

  std::unique_ptr<core::File> file;
  std::unique_ptr<MemoFile> memo_file;
  const auto fail = [&](const core::Status& cause) {
    // Both handles are closed before their files are removed. memo_tmp is empty when the plan has
    // no memo field, and remove_quietly then passes over it.
    file.reset();
    memo_file.reset();
    std::string msg = dest + ": copying records failed, nothing was created: " + cause.message();
    remove_quietly(env, tmp, msg);
    remove_quietly(env, memo_tmp, msg);
    return core::Status(cause.code(), msg);
  };

  // Truncating lets a temporary file left by an interrupted copy be reused and not block this one.
  auto opened = env.open(tmp, core::OpenMode::kReadWrite, core::CreateMode::kCreateOrTruncate);
  if (!opened.ok()) {
    return fail(opened.status());
  }
  file = std::move(*opened);
  if (memo) {
    auto created = MemoFile::create_fpt(env, memo_tmp, options.create.memo_block_size, true);
    if (!created.ok()) {
      return fail(created.status());
    }
    memo_file = std::move(*created);
  }
  auto created_writer = BulkWriter::create(*file, plan.specs, plan.mark, false);
  if (!created_writer.ok()) {
    return fail(created_writer.status());
  }
  BulkWriter& writer = *created_writer;
  const RecordLayout& out = writer.layout();
  const std::vector<Field>& src_fields = source.fields();

  RecordScanner scanner(source);
  const uint32_t n = source.record_count();
  for (uint32_t r = 1; r <= n; ++r) {
    auto raw = scanner.record(r);
    if (!raw.ok()) {
      return fail(raw.status());
    }
    const bool deleted = Table::is_deleted(*raw);
    if (deleted && !options.include_deleted) {
      continue;
    }
    std::string rec = out.blank_record();
    if (deleted) {
      // Byte 0 of a record is its deletion flag, so a deleted record that is copied stays deleted
      // in the new table.
      rec[0] = static_cast<char>(dbf::kRecordDeleted);
    }
    for (size_t k = 0; k < plan.source_fields.size(); ++k) {
      const size_t si = plan.source_fields[k];
      const Field& sf = src_fields[si];
      const Field& df = out.fields()[k];
      if (source.is_null(*raw, si)) {
        continue;  // nulls become blank
      }
      if (sf.is_memo() && df.is_memo()) {
        // Memo to memo keeps the bytes and the memo type (text, picture, object).
        const std::string where =
            source.path() + ": record " + std::to_string(r) + ", field " + sf.name;
        auto block = source.memo_block(*raw, si);
        if (!block.ok()) {
          return fail(block.status());
        }
        // Block 0 means the record has no memo. The test comes before the one for the memo file,
        // so a table whose memos are all empty can be copied without that file.
        if (*block == 0) {
          continue;
        }
        if (source.memo_file() == nullptr) {
          return fail(core::Status::NotFound(where + ": the memo file is not open"));
        }
        auto blob = source.memo_file()->read(*block);
        if (!blob.ok()) {
          return fail({blob.status().code(), where + ": " + blob.status().message()});
        }
        auto written = memo_file->write(blob->data, blob->type);
        if (!written.ok()) {
          return fail(written.status());
        }
        out.set_memo_block(rec, k, *written);
        continue;
      }
      // With equal type, width and decimals the stored bytes mean the same in both tables, so they
      // are copied without decoding. Nulls have been skipped above, and memo fields are kept out
      // because their bytes hold a block number that is valid only in the source's memo file.
      if (!sf.is_memo() && sf.type == df.type && sf.width == df.width &&
          sf.decimals == df.decimals) {
        std::memcpy(rec.data() + df.offset, raw->data() + sf.offset, df.width);
        continue;
      }
      auto v = source.value(*raw, si, r);
      if (!v.ok()) {
        return fail(v.status());
      }
      if (df.is_memo()) {
        const std::string text = v->is_null() ? std::string() : text_of(*v);
        auto block = memo_file->write(text, memo_type_for(df.type));
        if (!block.ok()) {
          return fail(block.status());
        }
        out.set_memo_block(rec, k, *block);
        continue;
      }
      // A blank number is not the same as 0. Skipping it keeps the target blank, where going
      // through the value could write a zero.
      if ((sf.type == FieldType::kNumeric || sf.type == FieldType::kFloat) &&
          source.is_blank(*raw, si)) {
        continue;
      }
      auto fv = convert_value(*v, df, k);
      core::Status s = fv.ok() ? core::Status::Ok() : fv.status();
      // A blank result is not encoded, since `rec` already holds the field's blank form.
      // Conversion and encoding errors share one status, so both are reported with the record and
      // field.
      if (s.ok() && !fv->blank) {
        s = out.encode(rec, k, fv->value);
      }
      if (!s.ok()) {
        return fail({s.code(), source.path() + ": record " + std::to_string(r) + ", field " +
                                   sf.name + ": " + s.message()});
      }
    }
    core::Status s = writer.add(rec);
    if (!s.ok()) {
      return fail(s);
    }
  }
  core::Status s = writer.finish();
  if (!s.ok()) {
    return fail(s);
  }
  // The count is read while the file handed to the writer is still open. Both files are then
  // closed before the renames, which can fail on open files on some platforms.
  const uint32_t copied = writer.count();
  file.reset();
  memo_file.reset();
  if (memo) {
    // The memo goes first, so the table does not appear under its final name before its memo is in
    // place.
    s = env.rename(memo_tmp, memo_dest);
    if (!s.ok()) {
      return fail(s);
    }
  }
  s = env.rename(tmp, dest);
  if (!s.ok()) {
    // `fail` does not fit here: the memo already has its final name, so memo_dest has to be
    // removed and not memo_tmp.
    std::string msg = dest + ": copying records failed, nothing was created: " + s.message();
    remove_quietly(env, memo_dest, msg);
    remove_quietly(env, tmp, msg);
    return core::Status(s.code(), msg);
  }
  return copied;
}

namespace {

// How append_from carries one field: through its value (decode, convert_value,
// encode), or, between fields of one type, width and decimals, by copying its bytes
// when they are bytes that round trip would write unchanged.
enum class Carry : uint8_t { kConvert, kBytes, kDate, kLogical, kNumber };

// Chooses the shortcut once per field pair, and carries_bytes then checks each record's bytes
// against it. Nullable fields always convert, because a null is recorded outside the field's own
// bytes and a byte copy would miss it. Types not listed convert as well.
Carry carry_of(const Field& from, const Field& to) {
  if (from.type != to.type || from.width != to.width || from.decimals != to.decimals ||
      from.nullable() || to.nullable() || from.is_system() || to.is_system()) {
    return Carry::kConvert;
  }
  switch (from.type) {
    case FieldType::kCharacter:
      return Carry::kBytes;
    case FieldType::kDate:
      return from.width == dbf::kDateWidth ? Carry::kDate : Carry::kConvert;
    case FieldType::kLogical:
      return Carry::kLogical;
    case FieldType::kNumeric:
    case FieldType::kFloat:
      return Carry::kNumber;
    default:
      return Carry::kConvert;
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Eight blanks, or YYYYMMDD of a calendar date (the empty date is written as blanks).
bool date_as_written(std::string_view b) {
  if (b.find_first_not_of(' ') == std::string_view::npos) {
    return true;
  }
  // Reads exactly eight characters, which is why carry_of picks kDate only for fields of the
  // standard date width. A well-formed but impossible date such as 20230230 fails in from_ymd and
  // goes through conversion.
  int v[8];
  for (size_t i = 0; i < 8; ++i) {
    if (!is_digit(b[i])) {
      return false;
    }
    v[i] = b[i] - '0';
  }
  return core::Date::from_ymd(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5],
                              v[6] * 10 + v[7])
      .ok();
}

// Blanks (a blank number stays blank), or the number right-aligned as a numeric field
// is written: leading blanks, '-' for a value below 0, the whole part without leading
// zeros ("0" alone), and with decimals a point and exactly that many digits.
bool number_as_written(std::string_view b, uint8_t decimals) {
  size_t i = b.find_first_not_of(' ');
  if (i == std::string_view::npos) {
    return true;
  }
  bool nonzero = false;
  const bool negative = b[i] == '-';
  if (negative) {
    ++i;
  }
  const size_t whole = i;
  while (i < b.size() && is_digit(b[i])) {
    nonzero = nonzero || b[i] != '0';
    ++i;
  }
  if (i == whole || (b[whole] == '0' && i - whole > 1)) {
    return false;
  }
  if (decimals > 0) {
    if (i >= b.size() || b[i] != '.') {
      return false;
    }
    ++i;
    const size_t frac = i;
    while (i < b.size() && is_digit(b[i])) {
      nonzero = nonzero || b[i] != '0';
      ++i;
    }
    if (i - frac != decimals) {
      return false;
    }
  }
  // A minus sign needs a nonzero digit somewhere, so "-0.00" is refused: as a value it is zero and
  // would be written without the sign.
  return i == b.size() && (nonzero || !negative);
}

bool carries_bytes(Carry carry, std::string_view b, uint8_t decimals) {
  switch (carry) {
    case Carry::kBytes:
      return true;
    case Carry::kDate:
      return date_as_written(b);
    case Carry::kLogical:
      // Other stored forms, such as 'y', 't' or a blank, go through the value path and are not
      // copied as they stand.
      return b[0] == 'T' || b[0] == 'F';
    case Carry::kNumber:
      return number_as_written(b, decimals);
    case Carry::kConvert:
      break;
  }
  return false;
}

}  // namespace

// Pairs fields by name, then appends the source's records in order, either one at a time or in
// blocks. It stops at the first failure with a message that gives the source record and how many
// records were already appended; those stay in the target.
core::Result<uint32_t> append_from(Table& dest, Table& source, const AppendFromOptions& options) {
  struct Pair {
    size_t dest;
    size_t source;
    Carry carry;
  };
  std::vector<Pair> pairs;
  bool memo_target = false;
  for (size_t d = 0; d < dest.fields().size(); ++d) {
    if (dest.fields()[d].is_system()) {
      continue;
    }
    auto s = source.field_index(dest.fields()[d].name);
    if (s && !source.fields()[*s].is_system()) {
      pairs.push_back({d, *s, carry_of(source.fields()[*s], dest.fields()[d])});
      memo_target = memo_target || dest.fields()[d].is_memo();
    }
  }
  // A lock is taken only if the caller has neither exclusive use nor a file lock. took_lock
  // remembers this, so the guard below releases the lock on each return path but leaves a caller's
  // own lock alone.
  const bool took_lock = !dest.exclusive() && !dest.file_locked();
  if (took_lock) {
    INV_RETURN_IF_ERROR(dest.lock_file());
  }
  struct Unlock {
    Table& t;
    bool took;
    ~Unlock() {
      if (took) {
        (void)t.unlock_file();
      }
    }
  } unlock{dest, took_lock};

  uint32_t appended = 0;
  const auto stopped = [&](uint32_t r, const core::Status& s) {
    return core::Status(s.code(), dest.path() + ": append from " + source.path() +
                                      " stopped at "
                                      "source record " +
                                      std::to_string(r) + " after " + std::to_string(appended) +
                                      " records: " + s.message());
  };
  // The values of source record `rec` (number r) for dest; a failure names the field.
  const auto convert = [&](std::string_view rec, uint32_t r,
                           std::vector<FieldValue>* values) -> core::Status {
    values->clear();
    for (const Pair& p : pairs) {
      const Field& sf = source.fields()[p.source];
      const Field& df = dest.fields()[p.dest];
      // A blank number going to another numeric field stays blank. A null is excluded here, so
      // that it reaches convert_value and can stay null in a nullable target.
      const bool numeric_blank = (sf.type == FieldType::kNumeric || sf.type == FieldType::kFloat) &&
                                 source.is_blank(rec, p.source) && !source.is_null(rec, p.source);
      if (numeric_blank && (df.type == FieldType::kNumeric || df.type == FieldType::kFloat)) {
        values->push_back(blank_value(p.dest));
        continue;
      }
      auto v = source.value(rec, p.source, r);
      if (!v.ok()) {
        return v.status();
      }
      auto fv = convert_value(*v, df, p.dest);
      if (!fv.ok()) {
        return {fv.status().code(), "field " + df.name + ": " + fv.status().message()};
      }
      values->push_back(std::move(*fv));
    }
    return core::Status::Ok();
  };
  // One record through Table::append (and delete_record for a deleted one).
  std::vector<FieldValue> values;
  const auto append_one = [&](std::string_view raw, uint32_t r) -> core::Status {
    const bool deleted = Table::is_deleted(raw);
    const std::string rec(raw);  // the scanner's block goes when `dest` is `source`
    INV_RETURN_IF_ERROR(convert(rec, r, &values));
    INV_ASSIGN_OR_RETURN(const uint32_t recno, dest.append(values));
    // Counted before the deletion mark is set: if delete_record fails, the record is in the target
    // all the same and the message has to include it.
    ++appended;
    if (deleted) {
      INV_RETURN_IF_ERROR(dest.delete_record(recno));
    }
    return core::Status::Ok();
  };

  RecordScanner scanner(source);
  // Fixed before the first append. When a table is appended to itself, a table of 5 records gets 5
  // more, and the loop does not run on into the records it has just added.
  const uint32_t n = source.record_count();
  // Block writing needs a target other than the source, since the scanner must not read what is
  // being appended. Deleted records and memo targets also keep to the single path, where
  // delete_record and append handle them.
  const bool bulk =
      &dest != &source && !options.include_deleted && !memo_target && dest.can_append_records();
  if (!bulk) {
    for (uint32_t r = 1; r <= n; ++r) {
      auto raw = scanner.record(r);
      if (!raw.ok()) {
        return stopped(r, raw.status());
      }
      if (Table::is_deleted(*raw) && !options.include_deleted) {
        continue;
      }
      const core::Status s = append_one(*raw, r);
      if (!s.ok()) {
        return stopped(r, s);
      }
    }
    return appended;
  }

  // The target is held exclusively and nothing watches its appends: the records are
  // built here and written a block at a time. A record whose values the target
  // refuses goes through append() after the block, for append()'s own failure.
  constexpr size_t kBlockBytes = size_t{1} << 20;
  const RecordLayout& layout = dest.layout();
  const std::string blank = layout.blank_record();
  std::string block;
  // A block is flushed only after a record takes it to the limit, so it can exceed the limit by
  // less than one record. With 100-byte records that is 10486 records, or 1048600 bytes, which
  // fits the reserved space without growing.
  block.reserve(kBlockBytes + blank.size());
  uint32_t block_first = 0;  // source record of the block's first record
  uint32_t block_records = 0;
  // `appended` rises only after the whole block is accepted, so a failure reports the count from
  // before the block and names the block's first source record. The status is already worded by
  // `stopped`; callers return it unchanged.
  const auto flush = [&]() -> core::Status {
    if (block_records == 0) {
      return core::Status::Ok();
    }
    auto first = dest.append_records(block);
    if (!first.ok()) {
      return stopped(block_first, first.status());
    }
    appended += block_records;
    block.clear();
    block_records = 0;
    return core::Status::Ok();
  };
  std::string rec;
  for (uint32_t r = 1; r <= n; ++r) {
    auto raw = scanner.record(r);
    if (!raw.ok()) {
      // The finished records before the unreadable one are written first, so they are kept and the
      // count in the message includes them.
      INV_RETURN_IF_ERROR(flush());
      return stopped(r, raw.status());
    }
    if (Table::is_deleted(*raw)) {
      continue;
    }
    // Starting over from the blank record clears the previous row's values and leaves target
    // fields without a source partner blank.
    rec = blank;
    bool refused = false;
    core::Status failure;
    for (const Pair& p : pairs) {
      const Field& sf = source.fields()[p.source];
      const Field& df = dest.fields()[p.dest];
      const std::string_view bytes = raw->substr(sf.offset, sf.width);
      if (carries_bytes(p.carry, bytes, sf.decimals)) {
        // The target has room for these bytes because carry_of allows a byte copy only between
        // fields of equal width.
        std::memcpy(rec.data() + df.offset, bytes.data(), bytes.size());
        continue;
      }
      if ((sf.type == FieldType::kNumeric || sf.type == FieldType::kFloat) &&
          (df.type == FieldType::kNumeric || df.type == FieldType::kFloat) &&
          source.is_blank(*raw, p.source) && !source.is_null(*raw, p.source)) {
        layout.set_blank(rec, p.dest);
        continue;
      }
      auto v = source.value(*raw, p.source, r);
      if (!v.ok()) {
        failure = v.status();
        break;
      }
      auto fv = convert_value(*v, df, p.dest);
      if (!fv.ok()) {
        failure = {fv.status().code(), "field " + df.name + ": " + fv.status().message()};
        break;
      }
      if (fv->blank) {
        layout.set_blank(rec, p.dest);
      } else if (!layout.encode(rec, p.dest, fv->value).ok()) {
        refused = true;
        break;
      }
    }
    if (!failure.ok() || refused) {
      // Through the record-by-record path, which reports the failure as it always has
      // (a value that fails to convert fails there first, in field order).
      INV_RETURN_IF_ERROR(flush());
      const core::Status s = append_one(*raw, r);
      if (!s.ok()) {
        return stopped(r, s);
      }
      continue;
    }
    if (block_records == 0) {
      block_first = r;
    }
    block += rec;
    ++block_records;
    if (block.size() >= kBlockBytes) {
      INV_RETURN_IF_ERROR(flush());
    }
  }
  // Writes the last, partly filled block; without it, the records since the previous flush would
  // be lost.
  INV_RETURN_IF_ERROR(flush());
  return appended;
}

}  // namespace table
