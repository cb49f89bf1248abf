// The seventeen index programs of temp/hvljidx and their clean-ups. Each clean-up
// runs on the table held exclusively, its old index already detached, so the writes
// touch no tag; deleted records are seen like the others.
#include <array>
#include <string>
#include <utility>

#include "app/temp/hvljidx.h"
#include "platform/table/table.h"

namespace temp {
namespace {

// Turns an absent column into a NotFound status that names the table and the field. The clean-ups
// look up the columns of a pass before starting it, so a table with an older layout stops that
// pass before its first write.
core::Result<size_t> need_field(const table::Table& t, std::string_view name) {
  const std::optional<size_t> i = t.field_index(name);
  if (!i) {
    return core::Status::NotFound(t.path() + ": field " + std::string(name) + " is missing");
  }
  return *i;
}

// Calls `fn(recno, record)` for every record, deleted or not; the record is a copy,
// so `fn` may write to the table.
template <typename Fn>
core::Status each_record(table::Table& t, Fn&& fn) {
  // The record count is read once, after the refresh, so the loop covers records 1 to n and would
  // not visit one that `fn` appended. An empty table gives n = 0 and Ok.
  INV_RETURN_IF_ERROR(t.refresh());
  table::RecordScanner scanner(t);
  std::string rec;
  const uint32_t n = t.record_count();
  for (uint32_t recno = 1; recno <= n; ++recno) {
    INV_ASSIGN_OR_RETURN(const std::string_view view, scanner.record(recno));
    rec.assign(view);
    // The first failure ends the pass. Records already written stay written, so a clean-up has to
    // tolerate being run again over a half-done table.
    INV_RETURN_IF_ERROR(fn(recno, std::string_view(rec)));
  }
  return core::Status::Ok();
}

core::Status set_text(table::Table& t, uint32_t recno, size_t field, std::string text) {
  return t.replace(recno, field, core::Value::text(std::move(text)));
}

// Every blank `acode` becomes "Y" (active).
core::Status blank_acode_active(table::Table& t) {
  INV_ASSIGN_OR_RETURN(const size_t acode, need_field(t, "acode"));
  return each_record(t, [&](uint32_t recno, std::string_view rec) -> core::Status {
    return t.is_blank(rec, acode) ? set_text(t, recno, acode, "Y") : core::Status::Ok();
  });
}

// raw, after the pack: blank acode -> "Y"; a record with both key fields blank is
// marked deleted (packed by the next run).
core::Status raw_cleanup(table::Table& t) {
  // The codes are filled in a full pass of their own, before the key fields are even looked up; a
  // missing `tagnum` or `loc` is therefore reported after the "Y" values have been written.
  INV_RETURN_IF_ERROR(blank_acode_active(t));
  INV_ASSIGN_OR_RETURN(const size_t tagnum, need_field(t, "tagnum"));
  INV_ASSIGN_OR_RETURN(const size_t loc, need_field(t, "loc"));
  return each_record(t, [&](uint32_t recno, std::string_view rec) -> core::Status {
    // Both keys must be blank: a record with a blank `tagnum` but a filled `loc` is kept. The
    // is_deleted test spares a write for records that already carry the mark.
    if (t.is_blank(rec, tagnum) && t.is_blank(rec, loc) && !table::Table::is_deleted(rec)) {
      return t.delete_record(recno);
    }
    return core::Status::Ok();
  });
}

// Marks deleted every record whose `field` is blank.
core::Status delete_where_blank(table::Table& t, std::string_view field) {
  INV_ASSIGN_OR_RETURN(const size_t index, need_field(t, field));
  return each_record(t, [&](uint32_t recno, std::string_view rec) -> core::Status {
    if (t.is_blank(rec, index) && !table::Table::is_deleted(rec)) {
      return t.delete_record(recno);
    }
    return core::Status::Ok();
  });
}

// vehicle, before the count: records without a vehicle number are marked deleted, so
// that the same run packs them.
core::Status vehicle_blank_numbers(table::Table& t) { return delete_where_blank(t, "inv_no"); }

// vehicle, after the pack: blank maintenance codes get their defaults.
core::Status vehicle_default_codes(table::Table& t) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kDefaults = {{
      {"mc4tires", "TIRES"},
      {"mc4lube", "LUBE"},
      {"mc4oc", "OILCHG"},
      {"mc4br", "BRAKE"},
      {"mc4cl", "CLUTCH"},
  }};
  // All five columns are resolved before the first record is touched, and `fields[i]` stays
  // parallel to `kDefaults[i]`, so the loop below can pair a column with its default by position.
  std::array<size_t, kDefaults.size()> fields{};
  for (size_t i = 0; i < kDefaults.size(); ++i) {
    INV_ASSIGN_OR_RETURN(fields[i], need_field(t, kDefaults[i].first));
  }
  return each_record(t, [&](uint32_t recno, std::string_view rec) -> core::Status {
    // Only the blank codes are collected, then written with a single replace. A record with
    // `mc4tires` blank and the other four filled gets one entry, "TIRES"; a record with nothing
    // blank is not written at all.
    std::vector<table::FieldValue> values;
    for (size_t i = 0; i < kDefaults.size(); ++i) {
      if (t.is_blank(rec, fields[i])) {
        values.push_back({fields[i], core::Value::text(std::string(kDefaults[i].second)), false});
      }
    }
    return values.empty() ? core::Status::Ok() : t.replace(recno, values);
  });
}

// "999/999-9999", "999-999/9999" and "999/999/9999" -> "999-999-9999": characters 1-3,
// "-", 5-7, "-", 9-12. Anything else comes back unchanged.
std::string normalised_phone(std::string phone) {
  // Padding or cutting to 12 characters makes positions 3 and 7 and the substr calls valid for
  // short and empty text too, so the result is 12 characters long in every case.
  phone.resize(12, ' ');
  // Positions count from 0 here, and one slash in either place is enough. "215/555-0123" has it at
  // 3 and is rebuilt from "215", "555" and "0123" as "215-555-0123"; "215-555-0123" has none and
  // leaves at this return.
  if (phone[3] != '/' && phone[7] != '/') {
    return phone;
  }
  return phone.substr(0, 3) + "-" + phone.substr(4, 3) + "-" + phone.substr(8, 4);
}

// The kind is checked before as_text, so a phone column of another type ends the clean-up with an
// error that names the field.
core::Result<std::string> text_of(table::Table& t, std::string_view rec, size_t field) {
  INV_ASSIGN_OR_RETURN(const core::Value v, t.value(rec, field));
  if (v.kind() != core::ValueKind::kText) {
    return core::Status::InvalidArgument(t.path() + ": field " + t.fields()[field].name +
                                         " is not text");
  }
  return v.as_text();
}

// name, after the pack, in this order: phones with slashes, the snapshot of the
// previous number, name and address, blank acode.
core::Status name_cleanup(table::Table& t) {
  std::array<size_t, 3> phones{};
  INV_ASSIGN_OR_RETURN(phones[0], need_field(t, "hphone"));
  INV_ASSIGN_OR_RETURN(phones[1], need_field(t, "wphone"));
  INV_ASSIGN_OR_RETURN(phones[2], need_field(t, "fax"));
  INV_RETURN_IF_ERROR(each_record(t, [&](uint32_t recno, std::string_view rec) -> core::Status {
    std::vector<table::FieldValue> values;
    for (const size_t f : phones) {
      INV_ASSIGN_OR_RETURN(const std::string old, text_of(t, rec, f));
      std::string padded = old;
      // normalised_phone returns 12 characters, so the old value is brought to the same length
      // before comparing. Without this a short or empty phone would look changed and its record
      // would be rewritten on every run.
      padded.resize(12, ' ');
      const std::string fixed = normalised_phone(old);
      if (fixed != padded) {
        values.push_back({f, core::Value::text(fixed), false});
      }
    }
    return values.empty() ? core::Status::Ok() : t.replace(recno, values);
  }));

  // Snapshot: (from, to) pairs; the vendor qualifies while oldno is 0 and oldad1 and
  // oldname are blank.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kSnapshot = {{
      {"vendorno", "oldno"},
      {"vend14c", "old14c"},
      {"supnam", "oldname"},
      {"ad1", "oldad1"},
      {"ad2", "oldad2"},
      {"city", "oldcity"},
      {"state", "oldstate"},
      {"zip", "oldzip"},
  }};
  // Column numbers for the eight pairs, source first and target second, resolved once so that the
  // pass over the records does no lookups by name.
  std::array<std::pair<size_t, size_t>, kSnapshot.size()> pairs{};
  for (size_t i = 0; i < kSnapshot.size(); ++i) {
    INV_ASSIGN_OR_RETURN(pairs[i].first, need_field(t, kSnapshot[i].first));
    INV_ASSIGN_OR_RETURN(pairs[i].second, need_field(t, kSnapshot[i].second));
  }
  INV_ASSIGN_OR_RETURN(const size_t oldno, need_field(t, "oldno"));
  INV_ASSIGN_OR_RETURN(const size_t oldad1, need_field(t, "oldad1"));
  INV_ASSIGN_OR_RETURN(const size_t oldname, need_field(t, "oldname"));
  INV_RETURN_IF_ERROR(each_record(t, [&](uint32_t recno, std::string_view rec) -> core::Status {
    // A filled old name or old address means a snapshot was taken earlier, and it must not be
    // overwritten. A vendor saved with a name has `oldname` filled from then on, so later runs
    // leave that record here.
    if (!t.is_blank(rec, oldad1) || !t.is_blank(rec, oldname)) {
      return core::Status::Ok();
    }
    // A blank `oldno` counts as 0 and skips the conversion. A filled one is compared as a decimal:
    // 0 lets the snapshot go on, 120 keeps the record as it is, and a value that cannot be
    // converted ends the pass with its error.
    if (!t.is_blank(rec, oldno)) {
      INV_ASSIGN_OR_RETURN(const core::Value no, t.value(rec, oldno));
      INV_ASSIGN_OR_RETURN(const core::Decimal d, no.to_decimal());
      if (!d.is_zero()) {
        return core::Status::Ok();
      }
    }
    std::vector<table::FieldValue> values;
    for (const auto& [from, to] : pairs) {
      // A blank source is not read: its target gets an empty Value with the entry's last member
      // true, where a filled source passes its own value and false.
      if (t.is_blank(rec, from)) {
        values.push_back({to, core::Value(), true});
      } else {
        INV_ASSIGN_OR_RETURN(core::Value v, t.value(rec, from));
        values.push_back({to, std::move(v), false});
      }
    }
    // The eight targets go into one replace, so the number, name and address of a snapshot are
    // written together.
    return t.replace(recno, values);
  }));

  return blank_acode_active(t);
}

// rawparts, after the pack: a part without an item number is marked deleted.
core::Status rawparts_cleanup(table::Table& t) { return delete_where_blank(t, "tagnum"); }

using Kind = IndexProgram::Kind;

// Fills in the texts that every program has. The kind and the clean-up hooks keep the defaults of
// IndexProgram, and make_programs sets them where a table needs something else.
IndexProgram plain(std::string_view name, std::string_view table, std::string_view title,
                   std::string_view in_use) {
  IndexProgram p;
  p.name = name;
  p.table = table;
  p.title = title;
  p.title_alone = title;
  p.in_use = in_use;
  return p;
}

// push_back stores a copy, so a program's special settings must be assigned before it is pushed; a
// later change to the local variable would not reach the list.
std::vector<IndexProgram> make_programs() {
  std::vector<IndexProgram> v;
  IndexProgram dfilter = plain("temp/dfilter", "dfilter", "Filter Definition File",
                               "Filter Definition File in Use-Can Not Index");
  dfilter.kind = Kind::kFilter;
  v.push_back(dfilter);
  IndexProgram raw = plain("temp/raw", "raw", "Inventory Master File",
                           "Inventory Master File in Use-Can Not Index");
  raw.after_pack = raw_cleanup;
  v.push_back(raw);
  v.push_back(plain("temp/rsal", "rsal", "Inventory Usage File",
                    "Inventory Usage File in Use-Can Not Index"));
  v.push_back(plain("temp/radj", "radj", "Inventory Adjustments File",
                    "Inventory Adjustments File in Use-Can Not Index"));
  IndexProgram rrcp = plain("temp/rrcp", "rrcp", "Inventory Receipts  File",
                            "Inventory Receipts  File in Use-Can Not Index");
  // This title holds two spaces before "File", while the form shown alone has one, so here the two
  // texts cannot be shared as plain() does.
  rrcp.title_alone = "Inventory Receipts File";
  v.push_back(rrcp);
  v.push_back(plain("temp/rord", "rord", "Inventory Order File",
                    "Inventory Order File in Use-Can Not Index"));
  v.push_back(plain("temp/rquo", "rquo", "Inventory Quote File",
                    "Inventory Quote File in Use-Can Not Index"));
  IndexProgram vehicle = plain("temp/vehicle", "vehicle", "Vehicle Master File",
                               "Vehicle Master File in Use-Can Not Index ");
  vehicle.in_use_waits = true;
  // The two hooks stand on either side of the pack: blank numbers are marked first so that this
  // run removes them, and the default codes are then written only to the records that remain.
  vehicle.before_count = vehicle_blank_numbers;
  vehicle.after_pack = vehicle_default_codes;
  v.push_back(vehicle);
  IndexProgram name =
      plain("temp/name", "name", "Vendor Master File", "Vendor Master File in Use-Can Not Index");
  name.after_pack = name_cleanup;
  v.push_back(name);
  v.push_back(plain("temp/rinvloc", "rinvloc", "Inventory Locations File",
                    "Inventory Locations File in Use-Can Not Index"));
  v.push_back(plain("temp/rhead", "rhead", "Garage Requisitions File",
                    "Garage Requisitions File in Use-Can Not Index"));
  v.push_back(plain("temp/rawtype", "rawtype", "Inventory Type File",
                    "Inventory Type File in Use-Can Not Index"));
  v.push_back(plain("temp/rawcat", "rawcat", "Inventory Category File",
                    "Inventory Category File in Use-Can Not Index"));
  v.push_back(plain("temp/rawsrce", "rawsrce", "Inventory Source File",
                    "Inventory Source File in Use-Can Not Index"));
  v.push_back(plain("temp/filestat", "filestat", "File Listing File",
                    "File listing File in Use-Can Not Index"));
  IndexProgram sleg =
      plain("temp/sleg", "sleg", "Sign Legend File", "Sign Legend File in Use-Can Not Index");
  sleg.kind = Kind::kSignLegend;
  v.push_back(sleg);
  IndexProgram rawparts = plain("temp/rawparts", "rawparts", "Manufacturer Parts File",
                                "Manufacturer Parts File in Use-Can Not Index");
  rawparts.after_pack = rawparts_cleanup;
  v.push_back(rawparts);
  return v;
}

}  // namespace

// The list is built on the first call and lives until the program ends, unchanged, which keeps the
// pointers handed out by find_index_program valid.
const std::vector<IndexProgram>& index_programs() {
  static const std::vector<IndexProgram> programs = make_programs();
  return programs;
}

// Matches the whole name, folder part included and in any letter case: "TEMP/RAW" finds the raw
// program, "raw" alone does not. Callers must expect nullptr for an unknown name.
const IndexProgram* find_index_program(std::string_view name) {
  for (const IndexProgram& p : index_programs()) {
    if (core::equals_ignore_case(p.name, name)) {
      return &p;
    }
  }
  return nullptr;
}

}  // namespace temp
