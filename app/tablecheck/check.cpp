/*
 * Checks DBF tables with their memo files and indexes, one table or a whole folder, and turns what
 * it finds into a text report. For each table a TableChecker runs a fixed chain: interrupted
 * replacement, header, open, record count, memo pointers, index; the first three can end the
 * check, because the later steps need an open table. The steps share the open table and one
 * TableReport, to which they append findings and repairs. With repair on, three things are
 * changed: an interrupted replacement is finished, the record count is rewritten, and a wrong
 * index is rebuilt. The folder check sorts out leftover files before it looks for tables, and the
 * formatter works from the finished report alone.
 */
#include "app/tablecheck/check.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "app/libs/schema.h"
#include "platform/core/path.h"
#include "platform/expr/record_keys.h"
#include "platform/table/dbf_format.h"
#include "platform/table/dbf_header.h"
#include "platform/table/replace_files.h"
#include "platform/table/structural_index.h"
#include "platform/table/table.h"

namespace tablecheck {

namespace {

// Record-level memo findings listed per table; the rest are counted in one line.
constexpr size_t kMaxListedMemoFindings = 20;

// Two digits, high half first: 0xF5 gives kDigits[15] and kDigits[5], so "0xF5".
std::string hex_byte(uint8_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[v >> 4] + kDigits[v & 0x0F];
}

// Cuts after the last '/'; a path without one is returned whole.
std::string file_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The minimum of 5 characters asks for at least one before the extension, so a file called just
// ".dbf" is not taken for a table. The comparison ignores case: "A.DBF" passes.
bool ends_with_dbf(const std::string& name) {
  if (name.size() < 5) {
    return false;
  }
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) {
    // The cast to unsigned char is needed: tolower is undefined for negative values other than
    // EOF, which a char above 0x7F may be. The other character tests here do the same.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return ext == ".dbf";
}

// Where-builders (designated initializers would have to name every member).
Where at_offset(uint64_t offset, std::string field = {}) {
  Where w;
  w.offset = offset;
  w.field = std::move(field);
  return w;
}
// Record numbers start at 1, so 0 can stand for "no record"; where_text leaves it out. The offset
// is optional instead, because offset 0 is a real place in a file.
Where at_record(uint32_t record, std::string field = {}, std::optional<uint64_t> offset = {}) {
  Where w;
  w.record = record;
  w.field = std::move(field);
  w.offset = offset;
  return w;
}
Where at_tag(std::string tag, uint32_t record = 0) {
  Where w;
  w.tag = std::move(tag);
  w.record = record;
  return w;
}

// The field types accepted in a table that is not native(). A type missing from this list gives a
// finding in check_descriptors when such a table uses it.
bool older_format_type(table::FieldType t) {
  switch (t) {
    case table::FieldType::kCharacter:
    case table::FieldType::kNumeric:
    case table::FieldType::kFloat:
    case table::FieldType::kDate:
    case table::FieldType::kLogical:
    case table::FieldType::kMemo:
    case table::FieldType::kGeneral:
    case table::FieldType::kPicture:
      return true;
    default:
      return false;
  }
}

// For types outside this list a decimals byte other than 0 is reported. Character is in the list
// because that byte then carries part of the width: a C field of 300 has 44 in the width byte and
// 1 here (1 * 256 + 44).
bool takes_decimals(table::FieldType t) {
  return t == table::FieldType::kNumeric || t == table::FieldType::kFloat ||
         t == table::FieldType::kDouble || t == table::FieldType::kCurrency ||
         t == table::FieldType::kCharacter;  // a wide C field's width high byte
}

std::string lower(std::string s) {
  for (char& c : s) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return s;
}

std::string upper(std::string s) {
  for (char& c : s) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return s;
}

// One table's check; fills a TableReport.
class TableChecker {
 public:
  // The path and the options are copied, but env and out are held by reference and must outlive
  // the checker.
  TableChecker(core::Env& env, const std::string& path, const Options& options, TableReport& out)
      : env_(env), path_(path), options_(options), out_(out), catalog_(env) {}

  void run() {
    // The name has to be set before the first step, as add and repaired copy it into each entry
    // they make.
    out_.name = file_name(path_);
    out_.path = path_;
    if (!check_replacement()) {
      return;
    }
    if (!check_header()) {
      return;
    }
    if (!open_table()) {
      return;
    }
    // The count comes before the memos and the index because a repair of it refreshes the table,
    // and the two later steps loop up to record_count(). A finding in one of these three does not
    // keep the next from running.
    check_count();
    check_memos();
    check_index();
  }

 private:
  // The reference points into the findings vector, so it holds only until the next add, which may
  // move the elements. A caller that wants to set `repaired` or extend the text must do so before
  // adding another finding.
  Finding& add(FindingKind kind, std::string text, Where where = {}) {
    out_.findings.push_back({kind, out_.name, std::move(where), std::move(text), false});
    return out_.findings.back();
  }
  // The layer's message without the table path it starts with.
  std::string message(const core::Status& s) const {
    // With path "d/a.dbf", "d/a.dbf: bad header" becomes "bad header", since the report line
    // already starts with the table's name. A message about another file, or one shorter than the
    // prefix, does not match and stays whole.
    const std::string& m = s.message();
    const std::string prefix = path_ + ": ";
    return m.compare(0, prefix.size(), prefix) == 0 ? m.substr(prefix.size()) : m;
  }
  void repaired(FindingKind kind, std::string text) {
    out_.repairs.push_back({kind, out_.name, std::move(text)});
  }

  // --- an interrupted replacement ------------------------------------------------

  // False when the table is not to be checked further.
  bool check_replacement() {
    // Must run before anything opens the table through the catalog: opening finishes the
    // replacement, so a check without repair would change the files it is only meant to look at.
    const std::string intent = table::replacement_intent_path(path_);
    if (!env_.exists(intent)) {
      return true;
    }
    Finding& f = add(FindingKind::kLeftover,
                     "a replacement of the table's files was interrupted; " + file_name(intent) +
                         " says which new files are to be put in place");
    if (!options_.repair) {
      f.text += "; not checked further (opening the table finishes the replacement)";
      return false;
    }
    const auto finished = table::finish_replacement(env_, path_);
    if (!finished.ok()) {
      add(FindingKind::kLeftover,
          "the replacement could not be finished: " + message(finished.status()));
      return false;
    }
    // Set only after finish_replacement succeeded. No finding was added on this path since `f` was
    // taken, so the reference still holds.
    f.repaired = true;
    repaired(FindingKind::kLeftover, "the interrupted replacement of the table's files finished");
    return true;
  }

  // --- header and descriptors -----------------------------------------------------

  bool check_header() {
    auto file = env_.open(path_, core::OpenMode::kRead, core::CreateMode::kOpenExisting);
    if (!file.ok()) {
      add(FindingKind::kUnreadable, message(file.status()));
      return false;
    }
    // The header is read in two steps because its full length is stored in its own fixed part. The
    // first read gets that part, and a second one follows only if the stored length is larger.
    std::string bytes(table::dbf::kHeaderSize, '\0');
    auto got = (*file)->read(0, bytes.data(), bytes.size());
    if (!got.ok()) {
      add(FindingKind::kUnreadable, message(got.status()));
      return false;
    }
    // Cut to what was really read, so that a short file does not reach the parser padded with NUL
    // bytes that look like header data.
    bytes.resize(*got);
    const uint16_t stored = table::stored_header_length(bytes);
    if (stored > bytes.size()) {
      bytes.resize(stored);
      got = (*file)->read(0, bytes.data(), bytes.size());
      if (!got.ok()) {
        add(FindingKind::kUnreadable, message(got.status()));
        return false;
      }
      bytes.resize(*got);
    }
    // A header that does not parse ends the check. Findings on single descriptors do not:
    // check_header still returns true after them, and the table is opened.
    auto parsed = table::parse_header(bytes, path_);
    if (!parsed.ok()) {
      add(FindingKind::kHeader, message(parsed.status()) + "; the table cannot be opened");
      return false;
    }
    const table::DbfHeader& h = *parsed;
    // Tells whether the version byte leaves room for memo fields. Native tables count as such
    // whatever their version byte, so the memo finding in check_descriptors concerns older formats
    // only.
    const bool memo_version = h.version == table::dbf::kVersionOlderMemo ||
                              h.version == table::dbf::kVersionDbase3Memo ||
                              h.version == table::dbf::kVersionDbase4Memo || h.native();
    check_descriptors(bytes, h, memo_version);
    return true;
  }

  // Works on the raw bytes next to the parsed fields because parsing loses details such as a
  // missing NUL after the name. Both must come from the same header: descriptor i is looked up in
  // `bytes` by its position.
  void check_descriptors(std::string_view bytes, const table::DbfHeader& h, bool memo_version) {
    std::set<std::string> seen;
    for (size_t i = 0; i < h.fields.size(); ++i) {
      const table::Field& f = h.fields[i];
      // Descriptors follow the fixed part without gaps. Both are 32 bytes in the DBF format, so
      // the third field (i = 2) starts at 32 + 2 * 32 = 96.
      const size_t at = table::dbf::kHeaderSize + i * table::dbf::kDescriptorSize;
      const std::string_view d = bytes.substr(at, table::dbf::kDescriptorSize);
      const std::string label = "field " + std::to_string(i + 1);
      Where where = at_offset(at, f.name);

      const std::string_view raw_name =
          d.substr(table::dbf::kDescriptorNameOffset, table::dbf::kDescriptorNameSize);
      // The three name checks exclude each other: an empty or unended name is reported once, and
      // it is neither tested for its characters nor entered in `seen`.
      if (f.name.empty()) {
        add(FindingKind::kField, label + " has no name", where);
      } else if (raw_name.find('\0') == std::string_view::npos) {
        add(FindingKind::kField, label + ": the name is not ended by a NUL byte", where);
      } else {
        // A leading underscore is accepted only for system fields of native tables, such as
        // _NullFlags. An ordinary field must start with a letter; after that letters, digits and
        // underscores are allowed.
        const bool system = f.is_system() && h.native();
        bool good = std::isalpha(static_cast<unsigned char>(f.name[0])) != 0 ||
                    (system && f.name[0] == '_');
        for (char c : f.name) {
          good = good && (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_');
        }
        if (!good) {
          add(FindingKind::kField, label + ": the name \"" + f.name + "\" is not a field name",
              where);
        }
        // Compared in upper case, so "Name" and "NAME" count as the same field. The finding goes
        // to the later of the two.
        if (!seen.insert(upper(f.name)).second) {
          add(FindingKind::kField, label + ": the name " + f.name + " is used twice", where);
        }
      }

      // From here `where` is reused with its offset moved from the start of the descriptor to the
      // byte at fault. The findings above hold their own copies and keep the old offset.
      if (!h.native() && !older_format_type(f.type)) {
        where.offset = at + table::dbf::kDescriptorTypeOffset;
        add(FindingKind::kField,
            label + " (" + f.name + "): type " + std::string(1, table::field_type_letter(f.type)) +
                " does not exist in a table of this version",
            where);
      }
      const uint8_t decimals = static_cast<uint8_t>(d[table::dbf::kDescriptorDecimalsOffset]);
      if (decimals != 0 && !takes_decimals(f.type)) {
        where.offset = at + table::dbf::kDescriptorDecimalsOffset;
        add(FindingKind::kField,
            label + " (" + f.name + "): " + std::to_string(decimals) + " decimals on a " +
                table::field_shape(f) + " field",
            where);
      }
      if (f.is_memo() && !memo_version) {
        add(FindingKind::kHeader,
            "version byte " + hex_byte(h.version) + " says the table has no memo file, but " +
                f.name + " is a memo field",
            at_offset(table::dbf::kVersionOffset, f.name));
      }
    }
  }

  // --- opening ---------------------------------------------------------------------

  core::Result<std::shared_ptr<table::Table>> try_open(table::ShareMode mode, bool open_memo) {
    // Shared opens are read-only as well; only an exclusive open can lead to a repair.
    table::OpenOptions o;
    o.mode = mode;
    o.read_only = mode == table::ShareMode::kShared;
    o.open_memo = open_memo;
    return catalog_.open(path_, o);
  }

  // Tries up to three ways to open: exclusive when repairing, then shared if someone else has the
  // table, then without the memo file if the failure was something other than "in use". Returns
  // false when none works; otherwise table_ is set, which the later steps rely on.
  bool open_table() {
    table::ShareMode mode =
        options_.repair ? table::ShareMode::kExclusive : table::ShareMode::kShared;
    auto opened = try_open(mode, true);
    if (!opened.ok() && opened.status().is(core::StatusCode::kInUse) && options_.repair) {
      // Falling back to shared also turns the repairs off: fix_count and check_index ask the table
      // whether it is exclusive, not just the options.
      mode = table::ShareMode::kShared;
      opened = try_open(mode, true);
      // The finding is left out if the shared open is refused as in use too, since the next test
      // then reports the table as not checked.
      if (opened.ok() || !opened.status().is(core::StatusCode::kInUse)) {
        add(FindingKind::kInUse,
            "the table is open elsewhere: checked read-only, nothing repaired");
      }
    }
    if (!opened.ok() && opened.status().is(core::StatusCode::kInUse)) {
      add(FindingKind::kInUse, "the table is open exclusively elsewhere: not checked");
      return false;
    }
    if (!opened.ok()) {
      // Kept because the second attempt overwrites `opened`. The first status says what was wrong
      // with the full open, and it is the one reported whether or not the table opens without its
      // memo file.
      const core::Status first = opened.status();
      opened = try_open(mode, false);
      if (!opened.ok()) {
        add(FindingKind::kUnreadable, message(first));
        return false;
      }
      // Only the memo file stood in the way.
      add(FindingKind::kMemo, message(first) + "; memo pointers checked as numbers only");
    }
    table_ = std::move(*opened);
    return true;
  }

  // --- record count ----------------------------------------------------------------

  void check_count() {
    table::Table& t = *table_;
    auto size = env_.file_size(path_);
    if (!size.ok()) {
      add(FindingKind::kUnreadable, message(size.status()));
      return;
    }
    const uint64_t hl = t.header_length();
    const uint64_t rl = t.record_length();
    const uint32_t count = t.header_record_count();
    // Whole records only, as the division drops a partial one. With a header of 296 bytes, records
    // of 50 and a file of 897, (897 - 296) / 50 = 12. A file no longer than its header has none,
    // and the test keeps the unsigned subtraction from wrapping.
    const uint64_t present = *size > hl ? (*size - hl) / rl : 0;
    const Where where = at_offset(table::dbf::kRecordCountOffset);
    if (count > present) {
      Finding& f = add(FindingKind::kRecordCount,
                       "the header counts " + std::to_string(count) +
                           " records, but the file holds " + std::to_string(present),
                       where);
      fix_count(f, count, static_cast<uint32_t>(present));
      return;
    }
    // Whole records past the count: each must start with a deleted flag.
    uint32_t extra = 0;
    // Size alone is no proof of records, so the flag byte of each candidate is looked at. With a
    // count of 10 and 12 present, records 10 and 11 (counted from 0) are tried, and `extra`
    // becomes 2 if both flags are valid.
    if (present > count) {
      auto file = env_.open(path_, core::OpenMode::kRead, core::CreateMode::kOpenExisting);
      if (!file.ok()) {
        add(FindingKind::kUnreadable, message(file.status()));
        return;
      }
      for (uint64_t r = count; r < present; ++r) {
        char flag = 0;
        auto got = (*file)->read(hl + r * rl, &flag, 1);
        if (!got.ok() || *got != 1) {
          break;
        }
        const auto u = static_cast<uint8_t>(flag);
        // Stops at the first byte that is not a flag, so `extra` covers an unbroken run right
        // after the counted records. The end-of-file byte 0x1A stops it too.
        if (u != table::dbf::kRecordLive && u != table::dbf::kRecordDeleted) {
          break;
        }
        ++extra;
      }
    }
    if (extra > 0) {
      Finding& f =
          add(FindingKind::kRecordCount,
              "the header counts " + std::to_string(count) + " records, but the file holds " +
                  std::to_string(extra) + " more after them",
              where);
      fix_count(f, count, count + extra);
      return;
    }
    const uint64_t end = hl + static_cast<uint64_t>(count) * rl;
    // One byte past the last record is normal, the end-of-file mark. With 296 + 10 * 50 = 796, a
    // size of 797 is accepted and 798 is reported as 2 bytes. No repair is tried here.
    if (*size > end + 1) {
      add(FindingKind::kRecordCount,
          std::to_string(*size - end) + " bytes follow the last record, and they hold no records",
          at_offset(end));
    }
  }

  // Does nothing unless repair is on and the table is held exclusively. `finding` refers into the
  // findings vector, so the failure path, which adds another finding, must return without touching
  // it again.
  void fix_count(Finding& finding, uint32_t from, uint32_t to) {
    if (!options_.repair || !table_->exclusive()) {
      return;
    }
    const core::Status s = write_count(to);
    if (!s.ok()) {
      add(FindingKind::kRecordCount, "the record count could not be repaired: " + message(s));
      return;
    }
    finding.repaired = true;
    repaired(FindingKind::kRecordCount,
             "record count " + std::to_string(from) + " -> " + std::to_string(to));
  }

  // Bytes 4-7 written under the table's exclusive open; then the table re-reads them.
  core::Status write_count(uint32_t count) {
    INV_ASSIGN_OR_RETURN(
        auto file, env_.open(path_, core::OpenMode::kReadWrite, core::CreateMode::kOpenExisting));
    char bytes[4];
    // Lowest byte first, as DBF stores it, whatever the byte order of the machine: 300 (0x12C) is
    // written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) {
      bytes[i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    }
    INV_RETURN_IF_ERROR(file->write(table::dbf::kRecordCountOffset, bytes, sizeof bytes));
    // Synced and closed before the refresh, so that the table re-reads a count that has reached
    // the file, with this second handle gone.
    INV_RETURN_IF_ERROR(file->sync());
    file.reset();
    return table_->refresh();
  }

  // --- memo pointers ---------------------------------------------------------------

  void memo_finding(size_t* listed, std::string text, Where where) {
    if (*listed < kMaxListedMemoFindings) {
      add(FindingKind::kMemo, std::move(text), std::move(where));
    }
    ++*listed;
  }

  // Follows the memo pointer of each record and memo field. A pointer must be readable, lie below
  // the next free block, lead to a readable memo that ends in time, and share its block with no
  // other pointer; the first test that fails ends the work on that pointer.
  void check_memos() {
    table::Table& t = *table_;
    if (!t.has_memo_fields()) {
      return;
    }
    // Null when there is no memo file to look into. Only pointers that cannot be read as block
    // numbers are then reported. A memo file whose next free block cannot be read is treated the
    // same way, as there is no limit to test against.
    table::MemoFile* memo = t.memo_file();
    uint32_t next_free = 0;
    if (memo != nullptr) {
      auto nf = memo->next_free();
      if (!nf.ok()) {
        add(FindingKind::kMemo, message(nf.status()));
        memo = nullptr;
      } else {
        next_free = *nf;
      }
    }
    const bool fpt = memo != nullptr && memo->kind() == table::MemoKind::kFpt;
    // First user of each block, as record number and field name. It lets the finding for a second
    // pointer to the same block name the record that came first.
    std::map<uint32_t, std::pair<uint32_t, std::string>> users;
    size_t listed = 0;
    table::RecordScanner scanner(t);
    const std::vector<table::Field>& fields = t.fields();
    for (uint32_t r = 1; r <= t.record_count(); ++r) {
      auto rec = scanner.record(r);
      if (!rec.ok()) {
        add(FindingKind::kUnreadable, message(rec.status()), at_record(r));
        return;
      }
      for (size_t i = 0; i < fields.size(); ++i) {
        const table::Field& f = fields[i];
        if (!f.is_memo()) {
          continue;
        }
        // Offset of the field in the file. Records are numbered from 1, hence r - 1, and the cast
        // keeps the product from overflowing 32 bits in a large table.
        const uint64_t at =
            t.header_length() + static_cast<uint64_t>(r - 1) * t.record_length() + f.offset;
        const Where where = at_record(r, f.name, at);
        auto block = t.memo_block(*rec, i);
        if (!block.ok()) {
          memo_finding(&listed, message(block.status()), where);
          continue;
        }
        // Block 0 means an empty memo, so there is nothing to follow.
        if (*block == 0 || memo == nullptr) {
          continue;
        }
        const std::string id = "record " + std::to_string(r) + " " + f.name;
        if (*block >= next_free) {
          memo_finding(&listed,
                       id + " points at block " + std::to_string(*block) +
                           ", at or past the memo file's next free block " +
                           std::to_string(next_free),
                       where);
          continue;
        }
        auto blob = memo->read(*block);
        if (!blob.ok()) {
          memo_finding(&listed, id + ": " + blob.status().message(), where);
          continue;
        }
        // An FPT memo has an 8-byte head before its data. With blocks of 64 bytes, a memo of 100
        // at block 8 ends at 8 * 64 + 8 + 100 = 620: fine if the next free block is 10 (640), too
        // long if it is 9 (576).
        if (fpt) {
          const uint64_t end =
              static_cast<uint64_t>(*block) * memo->block_size() + 8 + blob->data.size();
          if (end > static_cast<uint64_t>(next_free) * memo->block_size()) {
            memo_finding(&listed,
                         id + ": the memo at block " + std::to_string(*block) + " holds " +
                             std::to_string(blob->data.size()) +
                             " bytes and runs past the memo file's next free block " +
                             std::to_string(next_free),
                         where);
            continue;
          }
        }
        // emplace leaves an existing entry alone, so `it` is the first user when `fresh` is false.
        // Pointers that failed an earlier test are not entered, and so do not cause a second
        // finding here.
        auto [it, fresh] = users.emplace(*block, std::make_pair(r, f.name));
        if (!fresh) {
          memo_finding(&listed,
                       id + " points at block " + std::to_string(*block) + ", which record " +
                           std::to_string(it->second.first) + " " + it->second.second + " uses too",
                       where);
        }
      }
    }
    if (listed > kMaxListedMemoFindings) {
      add(FindingKind::kMemo, std::to_string(listed - kMaxListedMemoFindings) +
                                  " further memo pointer problems are not listed");
    }
  }

  // --- structural index -------------------------------------------------------------

  struct TagCheck {
    // Both members can be set at once, by different tags. The rebuild covers the whole index, so
    // one tag that cannot be rebuilt stops it even if another one needs it.
    bool rebuild = false;        // a rebuild would make it right
    std::string cannot_rebuild;  // why a rebuild would fail ("" = it would not)
  };

  // The flag in the header and the .cdx file must agree before any tag is looked at. If only one
  // of them is there, that is reported and the check ends. If neither is, a table known to the
  // schema is still reported when its definition has tags.
  void check_index() {
    table::Table& t = *table_;
    const bool flag = t.has_structural_index_flag();
    auto cdx = core::find_companion(env_, path_, ".cdx");
    if (flag && !cdx.ok()) {
      add(FindingKind::kIndex,
          "byte 28 says the table has a structural index, but no .cdx file is beside it",
          at_offset(table::dbf::kFlagsOffset));
      return;
    }
    if (!flag && cdx.ok()) {
      add(FindingKind::kIndex,
          "the index " + file_name(*cdx) +
              " is beside the table, but byte 28 does not say the table has one, so the index "
              "is not kept up to date",
          at_offset(table::dbf::kFlagsOffset));
      return;
    }
    if (!flag) {
      const app::schema::TableDef* def = app::schema::find_table(core::file_stem(path_));
      if (def != nullptr && !def->tags.empty()) {
        add(FindingKind::kIndex,
            "the table's structure has " + std::to_string(def->tags.size()) +
                " tags, but the table has no index (Index Data Files builds it)",
            at_offset(table::dbf::kFlagsOffset));
      }
      return;
    }
    auto attached = table::StructuralIndex::attach(t, compiler_);
    if (!attached.ok()) {
      add(FindingKind::kIndex, message(attached.status()));
      return;
    }
    std::shared_ptr<table::StructuralIndex> idx = *attached;
    // Without readable tag definitions there is nothing to rebuild from, so this ends with a
    // finding even when repair is on.
    if (!idx->status().ok() || idx->file() == nullptr) {
      add(FindingKind::kIndex,
          message(idx->status()) +
              "; not rebuilt here, as its tag definitions cannot be read (Index Data Files "
              "rebuilds it from the table structures)");
      return;
    }
    // Marks where this pass over the tags begins, so that a successful rebuild can mark just those
    // findings as repaired.
    const size_t first_finding = out_.findings.size();
    const TagCheck result = check_tags(*idx, "");
    if (!result.rebuild || !options_.repair || !t.exclusive()) {
      return;
    }
    if (!result.cannot_rebuild.empty()) {
      add(FindingKind::kIndex, "the index is not rebuilt: " + result.cannot_rebuild);
      return;
    }
    // Taken before the rebuild, so the repair line names the tags that were to be rebuilt.
    const std::vector<std::string> names = idx->tag_names();
    const core::Status s = table::rebuild_index(t, compiler_);
    if (!s.ok()) {
      add(FindingKind::kIndex, "rebuilding the index failed: " + message(s));
      return;
    }
    std::string list;
    for (const std::string& n : names) {
      list += (list.empty() ? "" : ", ") + n;
    }
    repaired(FindingKind::kIndex,
             "index " + file_name(idx->path()) + " rebuilt (tags " + list + ")");
    // Must run before the second check_tags: what that one adds is still wrong after the rebuild
    // and has to stay unrepaired. Findings of other kinds, such as an unreadable record, are left
    // as they are.
    for (size_t i = first_finding; i < out_.findings.size(); ++i) {
      if (out_.findings[i].kind == FindingKind::kTag) {
        out_.findings[i].repaired = true;
      }
    }
    check_tags(*idx, "after the rebuild: ");
  }

  // Every tag of the index against the records; findings start with `lead`.
  TagCheck check_tags(table::StructuralIndex& idx, const std::string& lead) {
    TagCheck result;
    if (idx.file() == nullptr) {
      add(FindingKind::kIndex, lead + "the index file is not open: " + message(idx.status()));
      return result;
    }
    table::Table& t = *table_;
    table::CdxFile& cdx = *idx.file();
    // Holds one tag's two sides, the keys read from the index and the keys worked out from the
    // records. `computable` is cleared at the first record whose key fails.
    struct Tag {
      std::string name;
      table::TagInfo info;
      std::vector<table::IndexEntry> stored;
      table::KeyList computed;
      bool computable = true;
    };
    std::vector<Tag> tags;
    for (const std::string& name : idx.tag_names()) {
      const Where where = at_tag(name);
      auto info = idx.tag(name);
      if (!info.ok()) {
        add(FindingKind::kTag, lead + message(info.status()), where);
        result.rebuild = true;
        continue;
      }
      // A tag whose expression cannot be used blocks the rebuild instead of asking for it, because
      // the same expression would have to supply the new keys.
      const core::Status usable = idx.tag_status(name);
      if (!usable.ok()) {
        add(FindingKind::kTag, lead + message(usable) + "; the tag cannot be checked", where);
        result.cannot_rebuild = "tag " + name + "'s expression cannot be used";
        continue;
      }
      // The tag's structure is verified before its entries are read. Damage here is something a
      // rebuild can put right, so it sets `rebuild`, and the tag is left out of the key
      // comparison.
      const core::Status sound = cdx.verify(name);
      if (!sound.ok()) {
        add(FindingKind::kTag, lead + "tag " + name + " is damaged: " + message(sound), where);
        result.rebuild = true;
        continue;
      }
      auto entries = cdx.entries(name);
      if (!entries.ok()) {
        add(FindingKind::kTag,
            lead + "tag " + name + " cannot be read: " + message(entries.status()), where);
        result.rebuild = true;
        continue;
      }
      tags.push_back({name, *info, std::move(*entries), {}, true});
    }
    if (tags.empty()) {
      return result;
    }

    // One pass over the table serves all remaining tags, so each record is read once however many
    // tags there are. The keys of all of them are held in memory until the comparison.
    table::RecordScanner scanner(t);
    for (uint32_t r = 1; r <= t.record_count(); ++r) {
      auto rec = scanner.record(r);
      if (!rec.ok()) {
        add(FindingKind::kUnreadable, lead + message(rec.status()), at_record(r));
        // An unreadable record stops the whole comparison: the computed keys would be incomplete,
        // and each tag would seem to hold too many.
        result.cannot_rebuild = "record " + std::to_string(r) + " cannot be read";
        return result;
      }
      for (Tag& tag : tags) {
        if (!tag.computable) {
          continue;
        }
        auto key = idx.record_key(tag.name, *rec, r);
        if (!key.ok()) {
          add(FindingKind::kTag, lead + message(key.status()), at_tag(tag.name, r));
          // Reported once for the tag, not once for each later record. The tag is then skipped in
          // this loop and in the comparison, since its key list is incomplete.
          tag.computable = false;
          result.cannot_rebuild =
              "tag " + tag.name + "'s key cannot be computed for record " + std::to_string(r);
          continue;
        }
        // A record may have no key for a tag; it is then not expected in the index either.
        if (key->has_value()) {
          tag.computed.emplace_back(std::move(**key), r);
        }
      }
    }

    for (Tag& tag : tags) {
      if (!tag.computable) {
        continue;
      }
      compare(tag.name, tag.info, tag.stored, tag.computed, lead, &result);
    }
    return result;
  }

  // Puts the computed keys into the order and selection the tag should have, then looks for the
  // first entry that differs. `computed` is taken by value because it is sorted and thinned here.
  void compare(const std::string& name, const table::TagInfo& info,
               const std::vector<table::IndexEntry>& stored, table::KeyList computed,
               const std::string& lead, TagCheck* result) {
    // Orders by key and then by record number. The entry-by-entry comparison below depends on it,
    // and so do the two steps before that, which expect equal keys side by side.
    std::sort(computed.begin(), computed.end());
    const Where where = at_tag(name);
    if (info.kind == table::TagKind::kCandidate) {
      for (size_t i = 1; i < computed.size(); ++i) {
        if (computed[i].first == computed[i - 1].first) {
          add(FindingKind::kTag,
              lead + "candidate tag " + name + ": records " +
                  std::to_string(computed[i - 1].second) + " and " +
                  std::to_string(computed[i].second) + " have the same key \"" +
                  table::key_display(computed[i].first, info.key_type) + "\"",
              at_tag(name, computed[i].second));
          // Repeated keys lie in the records, not in the index, so a rebuild cannot cure them. The
          // first pair is reported and the comparison with the stored keys is skipped.
          result->cannot_rebuild = "candidate tag " + name + " has repeated keys";
          return;
        }
      }
    }
    if (info.kind == table::TagKind::kUnique) {
      // The lowest record number of each key value, as the tag keeps it.
      computed.erase(std::unique(computed.begin(), computed.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }),
                     computed.end());
    }
    // Ends at the first difference, or at the end of the shorter list. Equal lists leave it at
    // both ends, and only then is the tag right.
    size_t i = 0;
    while (i < stored.size() && i < computed.size() && stored[i].key == computed[i].first &&
           stored[i].recno == computed[i].second) {
      ++i;
    }
    if (i == stored.size() && i == computed.size()) {
      return;
    }
    std::string text = lead + "tag " + name;
    text += stored.size() == computed.size()
                ? ": its keys differ from the records'"
                : " holds " + std::to_string(stored.size()) + " keys, the records give " +
                      std::to_string(computed.size());
    Where at = where;
    const auto shown = [&](const std::string& key) {
      return "\"" + table::key_display(key, info.key_type) + "\"";
    };
    // Only the first difference is described, as one missing key shifts all entries after it. If 3
    // stored keys match the first 3 of 4 computed ones, i is 3 and the fourth record is named as
    // missing; the other way round the fourth entry is too many.
    if (i < stored.size() && i < computed.size()) {
      text += "; entry " + std::to_string(i + 1) + " is record " + std::to_string(stored[i].recno) +
              " with key " + shown(stored[i].key) + ", the records give record " +
              std::to_string(computed[i].second) + " with key " + shown(computed[i].first);
      at.record = computed[i].second;
    } else if (i < computed.size()) {
      text += "; record " + std::to_string(computed[i].second) + " with key " +
              shown(computed[i].first) + " is missing";
      at.record = computed[i].second;
    } else {
      text += "; entry " + std::to_string(i + 1) + " (record " + std::to_string(stored[i].recno) +
              ", key " + shown(stored[i].key) + ") is too many";
      at.record = stored[i].recno;
    }
    add(FindingKind::kTag, std::move(text), at);
    result->rebuild = true;
  }

  core::Env& env_;
  std::string path_;
  Options options_;
  TableReport& out_;
  expr::RecordKeyCompiler compiler_;  // before the catalog's tables, which use it
  table::Catalog catalog_;
  // Declared last and so released first, before the catalog that opened it and the compiler its
  // index uses.
  std::shared_ptr<table::Table> table_;
};

// What left the file at `path`, when it is a leftover of an interrupted replacement
// or rebuild; nullptr for any other file.
const char* leftover_kind(core::Env& env, const std::string& path) {
  const std::string name = lower(file_name(path));
  const auto ends = [&](std::string_view tail) {
    // Strictly longer than the tail, so a file named only ".tmp" does not count.
    return name.size() > tail.size() &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (ends(".pack.bak")) {
    return "the old memo file of an interrupted pack";
  }
  if (ends(".tmp")) {
    return "a new file of an interrupted pack, copy, rebuild or save";
  }
  // rfind from position 0 can match only at the start, which makes it a prefix test that does not
  // search the rest of the name.
  if (name.rfind("_upd", 0) == 0) {
    return "a table of an interrupted system update";
  }
  if (ends(".rpl") && !core::find_companion(env, path, ".dbf").ok()) {
    return "the record of an interrupted replacement whose table is missing (opening the "
           "table finishes it)";
  }
  return nullptr;
}

// Only 1 takes the singular: "0 findings", "1 finding", "2 findings".
std::string plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Leaves out the parts that are not set, and gives an empty string if none is, so the caller can
// append it as it is. Record 3 with field NOTE and offset 512 gives " [record 3, field NOTE,
// offset 512]".
std::string where_text(const Where& w) {
  std::string parts;
  const auto put = [&](const std::string& p) { parts += (parts.empty() ? "" : ", ") + p; };
  if (w.record != 0) put("record " + std::to_string(w.record));
  if (!w.field.empty()) put("field " + w.field);
  if (!w.tag.empty()) put("tag " + w.tag);
  if (w.offset) put("offset " + std::to_string(*w.offset));
  return parts.empty() ? "" : " [" + parts + "]";
}

}  // namespace

const char* finding_kind_name(FindingKind kind) {
  // There is no default case, so a compiler that warns about unhandled enum values can point out a
  // new kind. "?" is the answer for a value outside the cases.
  switch (kind) {
    case FindingKind::kUnreadable:
      return "unreadable";
    case FindingKind::kInUse:
      return "in use";
    case FindingKind::kHeader:
      return "header";
    case FindingKind::kRecordCount:
      return "record count";
    case FindingKind::kField:
      return "field";
    case FindingKind::kMemo:
      return "memo";
    case FindingKind::kIndex:
      return "index";
    case FindingKind::kTag:
      return "tag";
    case FindingKind::kLeftover:
      return "leftover";
  }
  return "?";
}

// Leftovers count as findings although they belong to no table, so this total can be higher than
// the sum over the tables.
size_t FolderReport::finding_count() const {
  size_t n = leftovers.size();
  for (const TableReport& t : tables) {
    n += t.findings.size();
  }
  return n;
}

size_t FolderReport::repair_count() const {
  size_t n = 0;
  for (const TableReport& t : tables) {
    n += t.repairs.size();
  }
  return n;
}

// Problems with the table come back as findings and not as an error, so check_folder can go on to
// the next table whatever this one holds.
TableReport check_table(core::Env& env, const std::string& path, const Options& options) {
  TableReport report;
  TableChecker(env, path, options, report).run();
  return report;
}

core::Result<FolderReport> check_folder(core::Env& env, const std::string& folder,
                                        const Options& options) {
  if (!env.is_dir(folder)) {
    return core::Status::NotFound(folder + ": no such folder");
  }
  INV_ASSIGN_OR_RETURN(const std::vector<core::DirEntry> entries, env.list(folder));
  FolderReport report;
  report.folder = folder;
  report.repair = options.repair;
  for (const core::DirEntry& e : entries) {
    if (e.is_dir) {
      continue;
    }
    // A name that cannot be joined to the folder ends the whole check with its error; the report
    // built so far is not returned.
    INV_ASSIGN_OR_RETURN(const std::string path, core::path_in_folder(folder, e.name));
    // A leftover is recorded by name and passed over. The repair option does not matter here: the
    // file is neither deleted nor changed.
    if (const char* what = leftover_kind(env, path)) {
      Finding f;
      f.kind = FindingKind::kLeftover;
      f.table = e.name;
      f.text = std::string(what) + "; not a table of the folder (it may be deleted)";
      report.leftovers.push_back(std::move(f));
      continue;
    }
    if (ends_with_dbf(e.name)) {
      report.tables.push_back(check_table(env, path, options));
    }
  }
  return report;
}

// For each table the order is its findings, its repairs, then one closing line, either "ok" or the
// counts. Leftovers and the total come last. A finding marked [repaired] is still counted as a
// finding.
std::string format_report(const FolderReport& report) {
  std::string out = "Table check of " + report.folder +
                    (report.repair ? " (safe repairs made)\n" : " (nothing changed)\n");
  size_t with_findings = 0;
  for (const TableReport& t : report.tables) {
    for (const Finding& f : t.findings) {
      out += t.name + ": " + finding_kind_name(f.kind) + ": " + f.text + where_text(f.where) +
             (f.repaired ? " [repaired]" : "") + "\n";
    }
    for (const Repair& r : t.repairs) {
      out += t.name + ": repaired: " + r.text + "\n";
    }
    if (t.clean()) {
      out += t.name + ": ok\n";
    } else {
      ++with_findings;
      out += t.name + ": " + plural(t.findings.size(), "finding", "findings") +
             (t.repairs.empty() ? "" : ", " + plural(t.repairs.size(), "repair", "repairs")) + "\n";
    }
  }
  for (const Finding& f : report.leftovers) {
    out += f.table + ": " + finding_kind_name(f.kind) + ": " + f.text + "\n";
  }
  // The number "with findings" counts tables, while the finding total also includes the leftovers.
  // A folder with one good table and one leftover therefore shows 0 with findings and 1 finding.
  out += "Total: " + plural(report.tables.size(), "table", "tables") + " checked, " +
         std::to_string(with_findings) + " with findings; " +
         plural(report.finding_count(), "finding", "findings") + ", " +
         plural(report.repair_count(), "repair", "repairs") + "\n";
  return out;
}

}  // namespace tablecheck
