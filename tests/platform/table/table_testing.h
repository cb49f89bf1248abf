// Helpers of the table tests: Status assertions, hand-built DBF bytes for variants and
// damage we cannot get from the samples, and the independent readers used as oracles.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "tests/support/status_testing.h"
#include "tests/support/test_util.h"

namespace table_testing {

using status_testing::has_code;
using status_testing::is_ok;

// Builds DBF images byte by byte, creates and snapshots tables through an Env, and turns a table's
// contents into canonical text. build_dbf fills a zeroed header with put_le, so callers can store
// values that contradict the records. folder_files and restore_folder are a pair: the map from the
// first is what the second puts back. canon and the Python script must agree character for
// character, so a change to a line format in one needs the same change in the other. The ASSERT
// macros in the void helpers return from the helper alone, and the calling test goes on.
inline void put_le(std::string& s, size_t at, uint64_t v, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
}

// Takes at most 4 bytes, since a shift of 32 or more on a uint32_t is undefined.
inline uint32_t get_le(const std::string& s, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    // Going through unsigned char prevents sign extension: a byte 0x80 would otherwise become
    // 0xFFFFFF80 and set all the higher bits.
    v |= static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
  }
  return v;
}

// One descriptor of a hand-built table.
struct RawField {
  // At most 10 bytes if a zero is to end it; the type is written 11 bytes into the descriptor and
  // overwrites a longer name there.
  std::string name;
  char type = 'C';
  uint8_t length = 1;
  // On a 'C' field this is the high byte of the length: length 44 with decimals 1 makes 300 bytes.
  uint8_t decimals = 0;
  uint8_t flags = 0;
};

// The bytes of a table: header, descriptors (running displacements), terminator,
// the backlink for native versions, `records` (each with its deleted flag), and a
// 0x1A unless `eof` is false. `count` < 0 stores records.size().
inline std::string build_dbf(uint8_t version, const std::vector<RawField>& fields,
                             const std::vector<std::string>& records, int64_t count = -1,
                             bool eof = true, uint8_t mark = 0x03) {
  const bool native = version == 0x30 || version == 0x31 || version == 0x32;
  // Two fields give 32 + 64 + 1 = 97 bytes, or 360 for a native version, whose 263 backlink bytes
  // stay zero.
  const size_t header_length = 32 + 32 * fields.size() + 1 + (native ? 263 : 0);
  std::string h(header_length, '\0');
  h[0] = static_cast<char>(version);
  // Year, month and day of the last update are fixed, so equal arguments give equal bytes.
  h[1] = 24;
  h[2] = 3;
  h[3] = 15;
  // The stored count may differ from records.size(), which is how a test gets a file with records
  // past its count or too few of them.
  put_le(h, 4, count < 0 ? records.size() : static_cast<uint64_t>(count), 4);
  put_le(h, 8, header_length, 2);
  // Displacements start at 1 because byte 0 of a record is its deleted flag.
  uint32_t offset = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    const RawField& f = fields[i];
    const size_t at = 32 + 32 * i;
    // Replaces as many bytes as it inserts, so the header keeps its length and the rest of the
    // name area stays zero.
    h.replace(at, f.name.size(), f.name);
    h[at + 11] = f.type;
    put_le(h, at + 12, offset, 4);
    h[at + 16] = static_cast<char>(f.length);
    h[at + 17] = static_cast<char>(f.decimals);
    h[at + 18] = static_cast<char>(f.flags);
    offset += f.type == 'C' ? f.length + 256u * f.decimals : f.length;
  }
  // After the loop the offset is the record length, flag included: C(8) and N(5) lie at 1 and 9
  // and give 14.
  put_le(h, 10, offset, 2);
  h[29] = static_cast<char>(mark);
  h[32 + 32 * fields.size()] = 0x0D;
  // Records are appended as they are, without a check against the record length, so a short or
  // damaged one can be built too.
  for (const std::string& r : records) {
    h += r;
  }
  if (eof) {
    h.push_back(0x1A);
  }
  return h;
}

// The item table of the fault loops at `path` (ITEM C(8), QTY N(5), NOTES M): records
// ITEM1..ITEMn with QTY i and, on the odd ones, the memo "notes <i>" and 90 dashes.
inline void make_item_table(core::Env& env, const std::string& path, int n) {
  table::Catalog catalog(env);
  const std::vector<table::FieldSpec> fields = {{"ITEM", table::FieldType::kCharacter, 8, 0},
                                                {"QTY", table::FieldType::kNumeric, 5, 0},
                                                {"NOTES", table::FieldType::kMemo, 0, 0}};
  ASSERT_TRUE(is_ok(table::create_table(catalog, path, fields)));
  auto t = catalog.open(path);
  ASSERT_TRUE(is_ok(t));
  for (int i = 1; i <= n; ++i) {
    std::vector<table::FieldValue> v = {{0, core::Value::text("ITEM" + std::to_string(i))},
                                        {1, core::Value::integer(i)}};
    // Even records get no NOTES value, so the table mixes records with and without a memo.
    if (i % 2 == 1) {
      v.push_back({2, core::Value::text("notes " + std::to_string(i) + std::string(90, '-'))});
    }
    ASSERT_TRUE(is_ok((*t)->append(v)));
  }
}

// Every file of the folder `dir` with its bytes.
inline std::map<std::string, std::string> folder_files(core::Env& env, const std::string& dir) {
  std::map<std::string, std::string> files;
  auto entries = env.list(dir);
  // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function that
  // returns a value; a failed listing gives an empty map.
  EXPECT_TRUE(is_ok(entries));
  if (entries.ok()) {
    for (const auto& e : *entries) {
      files[e.name] = *core::read_file(env, dir + "/" + e.name);
    }
  }
  return files;
}

// Puts the folder `dir` back as `files` holds it: other files removed, these rewritten.
inline void restore_folder(core::Env& env, const std::string& dir,
                           const std::map<std::string, std::string>& files) {
  auto entries = env.list(dir);
  ASSERT_TRUE(is_ok(entries));
  for (const auto& e : *entries) {
    // Removes what appeared after the snapshot, such as an intent or a half-written new table,
    // which the next open could otherwise act on.
    if (files.count(e.name) == 0) {
      ASSERT_TRUE(is_ok(env.remove(dir + "/" + e.name)));
    }
  }
  for (const auto& [name, bytes] : files) {
    ASSERT_TRUE(is_ok(core::write_file_atomic(env, dir + "/" + name, bytes)));
  }
}

inline std::string hex(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    // A plain char may be negative from 0x80 up and would index before the table; as unsigned,
    // 0xE9 gives "e9".
    const auto u = static_cast<unsigned char>(c);
    out += kHex[u >> 4];
    out += kHex[u & 15];
  }
  return out;
}

using CommandResult = testing_support::CommandOutput;
using testing_support::have_tool;
using testing_support::run_command;

// Whether Debian's python3 with dbfread is installed.
inline bool have_dbfread() {
  // The import itself is the check: python exits with 0 if it succeeds, and its error text is
  // discarded.
  return run_command("/usr/bin/python3 -c 'import dbfread' 2>/dev/null").exit_code == 0;
}

inline bool have_dbf_dump() {
  return have_tool("dbf_dump");
}

// A python script that prints every live record of a table as canonical lines
// "<n> <FIELD> <value>" and a last line "deleted <count>", read with dbfread.
// Arguments: the table path, then "memo" or "nomemo".
inline const char* kDbfreadCanonScript = R"PY(
import sys, dbfread, datetime
path = sys.argv[1]
memo = sys.argv[2] == 'memo'
t = dbfread.DBF(path, encoding='latin-1', ignore_missing_memofile=not memo)
raw = dbfread.DBF(path, encoding='latin-1', raw=True, ignore_missing_memofile=True)
out = []
for i, (rec, rrec) in enumerate(zip(t, raw), 1):
    for f in t.fields:
        if f.type == '0':
            continue
        v = rec[f.name]
        if f.type in 'CV':
            c = 'S' + rrec[f.name].rstrip(b'\0 ').hex()
        elif f.type in 'NFIBY':
            c = 'None' if v is None else 'N' + ('%.10g' % float(v))
        elif f.type == 'D':
            c = 'None' if v is None else v.isoformat()
        elif f.type == 'L':
            c = str(v)
        elif f.type == 'T':
            if v is None:
                c = 'None'
            else:
                midnight = datetime.datetime(v.year, v.month, v.day)
                c = v.date().isoformat() + '+' + str(round((v - midnight).total_seconds() * 1000))
        elif f.type in 'MGPW':
            if not memo:
                continue
            b = b'' if v is None else (v.encode('latin-1') if isinstance(v, str) else bytes(v))
            c = 'M' + b.hex()
        else:
            c = '?'
        out.append('%d %s %s' % (i, f.name, c))
out.append('deleted %d' % len(list(t.deleted)))
print('\n'.join(out))
)PY";

// The same canonical lines for a table read by us (see kDbfreadCanonScript).
inline std::string canon(table::Table& t, bool memo) {
  using table::FieldType;
  std::string out;
  uint32_t live = 0;
  uint32_t deleted = 0;
  // Record numbers start at 1, and the count comes from the table, so records past it are not
  // read.
  for (uint32_t r = 1; r <= t.record_count(); ++r) {
    auto rec = t.read_record(r);
    if (!rec.ok()) {
      // A failure becomes the whole result, so a comparison with the expected lines fails and
      // shows the reason.
      return "read failed: " + rec.status().to_string();
    }
    if (table::Table::is_deleted(*rec)) {
      ++deleted;
      continue;
    }
    // Lines carry the position among live records, as the script's enumerate does: with records 1
    // and 4 deleted, record 2 is printed as 1 and record 5 as 3.
    ++live;
    for (size_t i = 0; i < t.fields().size(); ++i) {
      const table::Field& f = t.fields()[i];
      // The script leaves out the same fields: type '0', and memos under "nomemo".
      if (f.is_system() || (f.is_memo() && !memo)) {
        continue;
      }
      std::string c;
      auto v = t.value(*rec, i, r);
      if (!v.ok()) {
        return "value failed: " + v.status().to_string();
      }
      switch (f.type) {
        case FieldType::kCharacter:
        case FieldType::kVarchar: {
          // Takes the raw record bytes, not the converted value, and trims trailing spaces and
          // zeros as the script's rstrip does.
          std::string_view b = t.layout().field_bytes(*rec, i);
          while (!b.empty() && (b.back() == ' ' || b.back() == '\0')) {
            b.remove_suffix(1);
          }
          c = "S" + hex(b);
          break;
        }
        case FieldType::kNumeric:
        case FieldType::kFloat:
        case FieldType::kInteger:
        case FieldType::kDouble:
        case FieldType::kCurrency: {
          // An all-blank N or F field must print as None, not as zero; the other numeric types are
          // checked for null alone.
          const bool blank =
              (f.type == FieldType::kNumeric || f.type == FieldType::kFloat) && t.is_blank(*rec, i);
          if (v->is_null() || blank) {
            c = "None";
          } else {
            char buf[64];
            // The same format as in the script, so trailing zeros vanish on both sides: 12.50
            // gives N12.5.
            std::snprintf(buf, sizeof buf, "N%.10g", v->to_decimal()->to_double());
            c = buf;
          }
          break;
        }
        case FieldType::kDate: {
          if (v->is_null() || v->as_date().empty()) {
            c = "None";
          } else {
            char buf[32];
            const core::Date& d = v->as_date();
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
            c = buf;
          }
          break;
        }
        case FieldType::kLogical:
          // The words are Python's own spellings of None and the booleans, since the script prints
          // str(v).
          c = v->is_null() || t.is_blank(*rec, i) ? "None" : (v->as_logical() ? "True" : "False");
          break;
        case FieldType::kDateTime: {
          if (v->is_null() || v->as_datetime().empty()) {
            c = "None";
          } else {
            char buf[48];
            const core::DateTime& d = v->as_datetime();
            // The time is in milliseconds after midnight, so one o'clock gives +3600000.
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d+%lld", d.date().year(), d.date().month(),
                          d.date().day(), static_cast<long long>(d.millis()));
            c = buf;
          }
          break;
        }
        default:
          // Memo types end here; a null memo and an empty one both give a bare "M", as in the
          // script.
          c = "M" + hex(v->is_null() ? std::string() : v->as_text());
          break;
      }
      out += std::to_string(live) + " " + f.name + " " + c + "\n";
    }
  }
  // Stays the last line and is written even for zero, so a caller can cut it off by searching
  // backwards for "deleted ".
  out += "deleted " + std::to_string(deleted) + "\n";
  return out;
}

}  // namespace table_testing
