// Tables we create and write: header and record bytes as the format says, read back
// identically by dbfread and Perl's dbf_dump, memo reuse, the observer hook.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/env.h"
#include "platform/table/dbf_format.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "tests/platform/table/table_testing.h"
#include "tests/support/test_util.h"

namespace {

using core::Value;
using table::Catalog;
using table::FieldSpec;
using table::FieldType;
using table::FieldValue;
using table::OpenOptions;
using table::ShareMode;
using table::Table;
using table_testing::get_le;

// The lower-case partno shows that names are stored in upper case, and the zero lengths of the
// date, logical and memo fields leave the width to the table code.
std::vector<FieldSpec> parts_fields(bool memo) {
  std::vector<FieldSpec> f = {
      {"partno", FieldType::kCharacter, 10, 0}, {"DESCR", FieldType::kCharacter, 30, 0},
      {"QTY", FieldType::kNumeric, 8, 2},       {"COST", FieldType::kFloat, 10, 3},
      {"RECEIVED", FieldType::kDate, 0, 0},     {"ACTIVE", FieldType::kLogical, 0, 0},
  };
  // The memo goes last, as field 6, so indexes 0 to 5 and their offsets are the same with and
  // without it.
  if (memo) {
    f.push_back({"NOTES", FieldType::kMemo, 0, 0});
  }
  return f;
}

Value num(const char* text) { return Value::number(*core::Decimal::parse(text)); }
// Takes a C string, so tests that build long texts pass c_str() and the text ends at the first
// NUL.
Value text(const char* t) { return Value::text(t); }
Value date(int y, int m, int d) { return Value::date(*core::Date::from_ymd(y, m, d)); }

// Works on real files in a temporary directory, because the tests compare raw bytes on disk and
// hand the same paths to outside programs.
class WriteTest : public ::testing::Test {
 protected:
  // Creates the table and opens it through the same catalog. It returns null when the open fails,
  // so callers check the pointer before using it.
  std::shared_ptr<Table> create(const std::string& name, bool memo,
                                const table::CreateOptions& options = {}) {
    const std::string path = dir_.file(name);
    EXPECT_OK(table::create_table(catalog_, path, parts_fields(memo), options));
    auto t = catalog_.open(path);
    EXPECT_OK(t);
    return t.ok() ? *t : nullptr;
  }

  // Three records: two live, one deleted; record 1 has a memo when the table has one.
  void fill(Table& t) {
    // Decided from the table itself, so the same helper serves tables made with and without the
    // memo field.
    const bool memo = t.field_index("NOTES").has_value();
    std::vector<FieldValue> r1 = {{0, text("BRK-100")},  {1, text("Brake pad, front")},
                                  {2, num("12.5")},      {3, num("-3.25")},
                                  {4, date(2024, 3, 5)}, {5, Value::logical(true)}};
    if (memo) {
      r1.push_back({6, text("Fits 2015-2019 plow trucks.\r\nOrder in pairs.")});
    }
    ASSERT_OK(t.append(r1));
    // Only PARTNO is given; the other fields stay blank, which the raw-byte test relies on for its
    // second record.
    const std::vector<FieldValue> r2 = {{0, text("GONE")}};
    ASSERT_OK(t.append(r2));
    // Deleting only marks the record. It keeps its place and number, so the next append becomes
    // record 3.
    ASSERT_OK(t.delete_record(2));
    const std::vector<FieldValue> r3 = {
        {0, text("OIL-5W30")}, {2, num("1000")}, {5, Value::logical(false)}};
    ASSERT_OK(t.append(r3));
  }

  // Reads the file directly and not through the Table, so the tests see what has reached the disk
  // while the table is still open.
  std::string bytes(const std::string& name) {
    return testing_support::read_bytes(dir_.path() / name);
  }

  // Declared before the catalog, so the directory is destroyed after it.
  testing_support::TempDir dir_;
  Catalog catalog_{*core::posix_env()};
};

TEST_F(WriteTest, NewTableHeaderBytes) {
  table::CreateOptions options;
  options.code_page_mark = 0xC8;
  ASSERT_OK(table::create_table(catalog_, dir_.file("plain.dbf"), parts_fields(false)));
  ASSERT_OK(table::create_table(catalog_, dir_.file("marked.dbf"), parts_fields(false), options));
  const std::string b = bytes("plain.dbf");
  const size_t n = 6;
  // A 32-byte header, 32 bytes per field and one terminator byte: 32 + 32 * 6 + 1 = 225. An empty
  // table adds only the end-of-file byte, for 226 in all.
  const size_t header_length = 32 + 32 * n + 1;
  ASSERT_EQ(b.size(), header_length + 1);
  const core::Date today = core::Date::today();
  EXPECT_EQ(static_cast<uint8_t>(b[0]), 0x03);
  EXPECT_EQ(static_cast<uint8_t>(b[1]), today.year() % 100);
  EXPECT_EQ(static_cast<uint8_t>(b[2]), today.month());
  EXPECT_EQ(static_cast<uint8_t>(b[3]), today.day());
  EXPECT_EQ(get_le(b, 4, 4), 0u);
  EXPECT_EQ(get_le(b, 8, 2), header_length);
  // The leading 1 is the delete flag, so a record takes 68 bytes.
  EXPECT_EQ(get_le(b, 10, 2), 1u + 10 + 30 + 8 + 10 + 8 + 1);
  EXPECT_EQ(b.substr(12, 16), std::string(16, '\0'));
  EXPECT_EQ(static_cast<uint8_t>(b[28]), 0x00);
  EXPECT_EQ(static_cast<uint8_t>(b[29]), 0x03);  // never 0
  EXPECT_EQ(b.substr(30, 2), std::string(2, '\0'));
  struct Expected {
    const char* name;
    char type;
    uint32_t displacement;
    uint8_t length;
    uint8_t decimals;
  };
  // Displacements count from the start of the record, so the first field is at 1, after the delete
  // flag. Each later one adds the previous width: 1 + 10 = 11, 11 + 30 = 41, 41 + 8 = 49.
  const Expected fields[] = {{"PARTNO", 'C', 1, 10, 0},   {"DESCR", 'C', 11, 30, 0},
                             {"QTY", 'N', 41, 8, 2},      {"COST", 'F', 49, 10, 3},
                             {"RECEIVED", 'D', 59, 8, 0}, {"ACTIVE", 'L', 67, 1, 0}};
  for (size_t i = 0; i < n; ++i) {
    const std::string d = b.substr(32 + 32 * i, 32);
    std::string name(fields[i].name);
    // Padding the expected name with NULs to the full 11 bytes also catches stray bytes after a
    // short name.
    name.resize(11, '\0');
    EXPECT_EQ(d.substr(0, 11), name) << i;
    EXPECT_EQ(d[11], fields[i].type) << i;
    EXPECT_EQ(get_le(d, 12, 4), fields[i].displacement) << i;
    EXPECT_EQ(static_cast<uint8_t>(d[16]), fields[i].length) << i;
    EXPECT_EQ(static_cast<uint8_t>(d[17]), fields[i].decimals) << i;
    EXPECT_EQ(d.substr(18), std::string(14, '\0')) << i;
  }
  // The terminator closes the field list, and with no records the end-of-file mark follows it
  // directly.
  EXPECT_EQ(b[header_length - 1], 0x0D);
  EXPECT_EQ(b[header_length], 0x1A);
  EXPECT_EQ(static_cast<uint8_t>(bytes("marked.dbf")[29]), 0xC8);
}

TEST_F(WriteTest, NewMemoTableIsF5WithAnFpt) {
  auto t = create("parts.dbf", true);
  ASSERT_NE(t, nullptr);
  const std::string b = bytes("parts.dbf");
  EXPECT_EQ(static_cast<uint8_t>(b[0]), 0xF5);
  EXPECT_EQ(static_cast<uint8_t>(b[28]), 0x00);  // 0xF5 implies the memo; no 0x02
  // The seventh descriptor, after the 32-byte header and six others.
  const std::string memo_descriptor = b.substr(32 + 32 * 6, 32);
  EXPECT_EQ(memo_descriptor[11], 'M');
  EXPECT_EQ(static_cast<uint8_t>(memo_descriptor[16]), 10);
  const std::string fpt = bytes("parts.fpt");
  ASSERT_EQ(fpt.size(), 512u);
  // The 512-byte header fills eight blocks of 64, so the first free block is 8. The explicit
  // lengths here and below keep the NUL bytes in the expected strings.
  EXPECT_EQ(fpt.substr(0, 4), std::string("\0\0\0\x08", 4));  // next free, big-endian
  EXPECT_EQ(fpt.substr(6, 2), std::string("\0\x40", 2));      // block size 64
  // The memo extension follows the case of the table's extension, which matters where file names
  // are case-sensitive.
  EXPECT_EQ(table::memo_path_for("/d/RAW.DBF"), "/d/RAW.FPT");
  EXPECT_EQ(table::memo_path_for("/d/raw.dbf"), "/d/raw.fpt");
}

TEST_F(WriteTest, AppendedRecordBytes) {
  auto t = create("parts.dbf", true);
  ASSERT_NE(t, nullptr);
  fill(*t);
  const std::string b = bytes("parts.dbf");
  const size_t header_length = 32 + 32 * 7 + 1;
  const size_t reclen = 1 + 10 + 30 + 8 + 10 + 8 + 1 + 10;
  // The deleted record still takes its space, and a single end mark follows the last record, so
  // each append must have overwritten the earlier mark: 257 + 3 * 78 + 1 = 492 bytes.
  ASSERT_EQ(b.size(), header_length + 3 * reclen + 1);
  EXPECT_EQ(get_le(b, 4, 4), 3u);
  EXPECT_EQ(b.back(), 0x1A);
  const std::string r1 = b.substr(header_length, reclen);
  // Values are padded out to the field's decimals, so -3.25 in a field with three is stored as
  // -3.250. The final 8 is the memo pointer, the first free block of a new memo file.
  EXPECT_EQ(r1, " " + core::pad_right("BRK-100", 10) + core::pad_right("Brake pad, front", 30) +
                    "   12.50" + "    -3.250" + "20240305" + "T" + "         8");
  const std::string r2 = b.substr(header_length + reclen, reclen);
  EXPECT_EQ(r2[0], '*');
  EXPECT_EQ(r2.substr(41, 8), std::string(8, ' '));    // blank N stays blank
  EXPECT_EQ(r2.substr(59, 8), std::string(8, ' '));    // blank D
  EXPECT_EQ(r2.substr(67, 1), " ");                    // blank L
  EXPECT_EQ(r2.substr(68, 10), std::string(10, ' '));  // no memo
  const std::string r3 = b.substr(header_length + 2 * reclen, reclen);
  EXPECT_EQ(r3.substr(41, 8), " 1000.00");
  EXPECT_EQ(r3.substr(67, 1), "F");
}

// Our tables read the same through us, dbfread and Perl's dbf_dump.
TEST_F(WriteTest, IndependentReadersAgree) {
  for (const bool memo : {false, true}) {
    const std::string name = memo ? "memo.dbf" : "plain.dbf";
    auto t = create(name, memo);
    ASSERT_NE(t, nullptr);
    fill(*t);
    // Editing before the comparison makes the outside readers check replaced records as well as
    // appended ones. The long memo is given to record 3, which had none.
    const std::vector<FieldValue> edit = {{1, text("Brake pad, rear")}, {2, num("7.125")}};
    ASSERT_OK(t->replace(1, edit));
    if (memo) {
      ASSERT_OK(t->replace(3, 6, text(std::string(300, 'x').c_str())));
    }
    const std::string path = dir_.file(name);
    // Each reader is optional; a missing one is reported and the other is still checked.
    if (table_testing::have_dbfread()) {
      testing_support::write_bytes(dir_.path() / "canon.py", table_testing::kDbfreadCanonScript);
      const auto theirs = table_testing::run_command("/usr/bin/python3 " + dir_.file("canon.py") +
                                                     " " + path + " memo");
      ASSERT_EQ(theirs.exit_code, 0);
      EXPECT_EQ(table_testing::canon(*t, true), theirs.output) << name;
    } else {
      std::cout << "dbfread not installed: skipping its check\n";
    }
    if (table_testing::have_dbf_dump()) {
      // Explicit separators are needed because the memo text contains a line break, which would
      // otherwise look like the end of a record.
      const auto dump =
          table_testing::run_command("dbf_dump --fs '|' --rs '@@EOR@@' " + path + " 2>&1");
      ASSERT_EQ(dump.exit_code, 0) << dump.output;
      // 7.125 was rounded to two decimals when stored, giving 7.13. The deleted record 2 does not
      // appear in the expected output, so OIL-5W30 follows directly.
      std::string expected = "BRK-100|Brake pad, rear|7.13|-3.25|20240305|1";
      if (memo) {
        expected += "|Fits 2015-2019 plow trucks.\r\nOrder in pairs.";
      }
      expected += "@@EOR@@OIL-5W30||1000|||0";  // blank N, D print empty
      if (memo) {
        expected += "|" + std::string(300, 'x');
      }
      expected += "@@EOR@@";
      EXPECT_EQ(dump.output, expected) << name;
    } else {
      std::cout << "dbf_dump not installed: skipping its check\n";
    }
  }
  // Decided after the loop, so the tables are still created, filled and edited when no reader is
  // present.
  if (!table_testing::have_dbfread() && !table_testing::have_dbf_dump()) {
    GTEST_SKIP() << "neither dbfread nor dbf_dump is installed";
  }
}

TEST_F(WriteTest, MemoRewrittenInPlaceWhenItFits) {
  auto t = create("parts.dbf", true);
  ASSERT_NE(t, nullptr);
  // A 100-byte text with the 8-byte block header of an FPT memo takes 108 bytes, or two blocks of
  // 64. That sets the room available to the rewrites that follow.
  const std::vector<FieldValue> v = {{6, text(std::string(100, 'a').c_str())}};
  ASSERT_OK(t->append(v));
  auto rec = t->read_record(1);
  ASSERT_OK(rec);
  const uint32_t first = *t->memo_block(*rec, 6);
  EXPECT_EQ(first, 8u);

  ASSERT_OK(t->replace(1, 6, text("short")));
  // The record must be read again after each replace, since the earlier copy still holds the old
  // pointer.
  rec = t->read_record(1);
  EXPECT_EQ(*t->memo_block(*rec, 6), first);  // fits the old blocks: same block
  EXPECT_EQ(t->value(*rec, 6)->as_text(), "short");

  ASSERT_OK(t->replace(1, 6, text(std::string(500, 'b').c_str())));
  rec = t->read_record(1);
  const uint32_t grown = *t->memo_block(*rec, 6);
  EXPECT_GT(grown, first);  // too long for two blocks: new blocks
  EXPECT_EQ(t->value(*rec, 6)->as_text(), std::string(500, 'b'));

  // Empty text clears the pointer to spaces and does not leave it aimed at an empty memo.
  ASSERT_OK(t->replace(1, 6, text("")));
  rec = t->read_record(1);
  EXPECT_EQ(t->layout().field_bytes(*rec, 6), std::string(10, ' '));
}

TEST_F(WriteTest, DeleteRecallAndLastUpdate) {
  auto t = create("parts.dbf", false);
  ASSERT_NE(t, nullptr);
  ASSERT_OK(t->append_blank());
  // The table is released before its file is edited directly, so that the reopen reads the aged
  // header.
  t.reset();
  // Age the header date; the next change writes today's (year % 100).
  std::string b = bytes("parts.dbf");
  b[1] = 99;
  b[2] = 12;
  b[3] = 31;
  testing_support::write_bytes(dir_.path() / "parts.dbf", b);
  auto reopened = catalog_.open(dir_.file("parts.dbf"));
  ASSERT_OK(reopened);
  // The stored year has two digits, and 99 is read as 1999.
  EXPECT_EQ((*reopened)->last_update(), *core::Date::from_ymd(1999, 12, 31));
  ASSERT_OK((*reopened)->delete_record(1));
  EXPECT_TRUE(*(*reopened)->deleted(1));
  b = bytes("parts.dbf");
  EXPECT_EQ(static_cast<uint8_t>(b[1]), core::Date::today().year() % 100);
  ASSERT_OK((*reopened)->recall_record(1));
  EXPECT_FALSE(*(*reopened)->deleted(1));
  // Record numbers start at 1 and the table holds one record, so both 2 and 0 are out of range.
  EXPECT_CODE((*reopened)->delete_record(2), kNotFound);
  EXPECT_CODE((*reopened)->delete_record(0), kNotFound);
}

TEST_F(WriteTest, StructuralIndexFlag) {
  auto t = create("parts.dbf", false);
  ASSERT_NE(t, nullptr);
  ASSERT_OK(t->set_structural_index_flag(true));
  // The whole byte is compared, so setting or clearing the flag must not disturb other bits in it.
  EXPECT_EQ(bytes("parts.dbf")[28], 0x01);
  EXPECT_TRUE(t->has_structural_index_flag());
  ASSERT_OK(t->set_structural_index_flag(false));
  EXPECT_EQ(bytes("parts.dbf")[28], 0x00);
}

TEST_F(WriteTest, ReadOnlyRefusesWrites) {
  ASSERT_OK(table::create_table(catalog_, dir_.file("parts.dbf"), parts_fields(false)));
  OpenOptions options;
  options.read_only = true;
  auto t = catalog_.open(dir_.file("parts.dbf"), options);
  ASSERT_OK(t);
  EXPECT_CODE((*t)->append_blank(), kInvalidArgument);
  // Read-only with exclusive use is refused at open, not at the first write. A separate catalog is
  // used so that the table already open in catalog_ plays no part in the result.
  options.mode = ShareMode::kExclusive;
  EXPECT_CODE(Catalog(*core::posix_env()).open(dir_.file("parts.dbf"), options), kInvalidArgument);
}

TEST_F(WriteTest, CreateRefusesBadStructuresAndExistingNames) {
  const std::string path = dir_.file("t.dbf");
  struct Case {
    std::vector<FieldSpec> fields;
    core::StatusCode code;
  };
  // The limits show in the numbers: ELEVENCHARS has 11 characters, A and a clash once case is
  // ignored, and width 5 with 4 decimals leaves no digit before the point. The integer type gets
  // kUnsupported and not kInvalidArgument.
  const std::vector<Case> cases = {
      {{}, core::StatusCode::kInvalidArgument},
      {{{"1ABC", FieldType::kCharacter, 5, 0}}, core::StatusCode::kInvalidArgument},
      {{{"ELEVENCHARS", FieldType::kCharacter, 5, 0}}, core::StatusCode::kInvalidArgument},
      {{{"A", FieldType::kCharacter, 5, 0}, {"a", FieldType::kNumeric, 5, 0}},
       core::StatusCode::kInvalidArgument},
      {{{"A", FieldType::kCharacter, 255, 0}}, core::StatusCode::kInvalidArgument},
      {{{"A", FieldType::kNumeric, 21, 0}}, core::StatusCode::kInvalidArgument},
      {{{"A", FieldType::kNumeric, 5, 4}}, core::StatusCode::kInvalidArgument},
      {{{"A", FieldType::kDate, 6, 0}}, core::StatusCode::kInvalidArgument},
      {{{"A", FieldType::kInteger, 4, 0}}, core::StatusCode::kUnsupported},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(table::create_table(catalog_, path, c.fields).is(c.code)) << c.fields.size();
    // A refused structure must leave no partial file behind.
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  ASSERT_OK(table::create_table(catalog_, path, parts_fields(false)));
  // Matches the existing t.dbf although the case differs, even on a file system that would allow
  // both names.
  EXPECT_CODE(table::create_table(catalog_, dir_.file("T.DBF"), parts_fields(false)), kExists);
  auto open = catalog_.open(path);
  ASSERT_OK(open);
  table::CreateOptions overwrite;
  overwrite.overwrite = true;
  EXPECT_CODE(table::create_table(catalog_, path, parts_fields(true), overwrite), kInUse);
  // Assigning an error status drops the held table pointer. Only then may the overwrite go ahead;
  // with the table open it was refused with kInUse.
  open = core::Status::NotFound("closed");
  ASSERT_OK(table::create_table(catalog_, path, parts_fields(true), overwrite));
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "t.fpt"));
}

// Records observed by an observer, which may refuse changes.
class Recorder : public table::TableObserver {
 public:
  // Logs the size of the old record, which is 0 for an append, then reads the pending memo text.
  // The status returned decides whether the change goes ahead.
  core::Status before_change(const table::ChangeEvent& ev) override {
    events.push_back("before " + std::to_string(ev.recno) +
                     " old=" + std::to_string(ev.old_record.size()));
    // More than six fields means the table has the memo, which is field 6.
    if (ev.table->fields().size() > 6) {
      auto v = ev.new_value(6);
      memo_seen = v.ok() ? v->as_text() : v.status().to_string();
    }
    return refuse ? core::Status::InvalidArgument("key cannot be evaluated") : core::Status::Ok();
  }
  // Asks for the old memo after the write, when a rewrite in place has already replaced it in the
  // file, so the event must still be able to supply it. An append has no old value and leaves a
  // dash.
  core::Status after_change(const table::ChangeEvent& ev) override {
    events.push_back("after " + std::to_string(ev.recno));
    if (ev.table->fields().size() > 6) {
      auto old = ev.old_value(6);
      old_memo = old.ok() ? old->as_text() : "-";
    }
    return core::Status::Ok();
  }
  void change_failed(const table::ChangeEvent& ev) override {
    events.push_back("failed " + std::to_string(ev.recno));
  }
  core::Status after_rewrite(table::RewriteKind kind) override {
    events.push_back(kind == table::RewriteKind::kPack ? "pack" : "zap");
    return core::Status::Ok();
  }
  // Switches before_change to refusing, so one recorder can serve both halves of a test.
  bool refuse = false;
  std::vector<std::string> events;
  std::string memo_seen;
  std::string old_memo;
};

TEST_F(WriteTest, ObserverSeesChangesAndCanRefuseThem) {
  auto t = create("parts.dbf", true);
  ASSERT_NE(t, nullptr);
  auto recorder = std::make_shared<Recorder>();
  t->add_observer(recorder);
  const std::vector<FieldValue> v = {{0, text("A")}, {6, text("first text")}};
  ASSERT_OK(t->append(v));
  EXPECT_EQ(recorder->memo_seen, "first text");  // before the memo file has it
  // The new text is shorter than the old and goes into the same block.
  ASSERT_OK(t->replace(1, 6, text("second")));
  EXPECT_EQ(recorder->old_memo, "first text");  // the old text, although rewritten in place

  // Both files are captured, because a refused change must leave neither a changed record nor an
  // orphaned memo block.
  const std::string dbf_before = bytes("parts.dbf");
  const std::string fpt_before = bytes("parts.fpt");
  recorder->refuse = true;
  EXPECT_CODE(t->replace(1, 6, text("third")), kInvalidArgument);
  EXPECT_CODE(t->append(v), kInvalidArgument);
  EXPECT_CODE(t->delete_record(1), kInvalidArgument);
  EXPECT_EQ(bytes("parts.dbf"), dbf_before);
  EXPECT_EQ(bytes("parts.fpt"), fpt_before);
  EXPECT_EQ(t->record_count(), 1u);

  recorder->refuse = false;
  // Removal goes by raw pointer while the test keeps its shared pointer, so the log can still be
  // read. The blank append that follows must add nothing to it.
  t->remove_observer(recorder.get());
  ASSERT_OK(t->append_blank());
  // The append and the replace each give a before and an after. The three refused calls give only
  // a before, with no after and no failed event. The old size 78 is the record length with a memo
  // field, and record 2 is the number the refused append would have taken.
  EXPECT_EQ(recorder->events,
            (std::vector<std::string>{"before 1 old=0", "after 1", "before 1 old=78", "after 1",
                                      "before 1 old=78", "before 2 old=0", "before 1 old=78"}));
}

TEST_F(WriteTest, NoChangeWritesNothing) {
  auto t = create("parts.dbf", false);
  ASSERT_NE(t, nullptr);
  const std::vector<FieldValue> v = {{0, text("SAME")}};
  ASSERT_OK(t->append(v));
  auto recorder = std::make_shared<Recorder>();
  recorder->refuse = true;  // any notification would fail the replace
  t->add_observer(recorder);
  // The value is padded to the field's ten characters, so its bytes equal the stored ones.
  // Recalling a record that is not deleted changes nothing either.
  EXPECT_OK(t->replace(1, 0, text("SAME      ")));
  EXPECT_OK(t->recall_record(1));
  EXPECT_TRUE(recorder->events.empty());
}

// Two table objects on one file (two catalogs: as two workstations): an append
// through one is seen by the other at its next read past its count.
TEST_F(WriteTest, AppendsOfAnotherUserAreSeen) {
  auto t = create("parts.dbf", false);
  ASSERT_NE(t, nullptr);
  // A second catalog is needed to get a separate table object on the same file; the pointer
  // comparison below confirms it.
  Catalog other_catalog(*core::posix_env());
  auto other = other_catalog.open(dir_.file("parts.dbf"));
  ASSERT_OK(other);
  ASSERT_NE(other->get(), t.get());
  ASSERT_OK(t->append_blank());
  const std::vector<FieldValue> v = {{0, text("THEIRS")}};
  ASSERT_OK((*other)->append(v));  // re-reads the count under the header lock: record 2
  EXPECT_EQ((*other)->record_count(), 2u);
  // The count is cached per object, so this one still knows only its own append. Reading record 2
  // goes past that count, which makes it look at the file again and find the new record.
  EXPECT_EQ(t->record_count(), 1u);
  auto theirs = t->value(2, 0);
  ASSERT_OK(theirs);
  EXPECT_EQ(theirs->as_text().substr(0, 6), "THEIRS");
  EXPECT_EQ(t->record_count(), 2u);
}

TEST_F(WriteTest, ScannerDropsItsBlockOnWrites) {
  auto t = create("parts.dbf", false);
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 50; ++i) {
    ASSERT_OK(t->append_blank());
  }
  // A record without the memo is 68 bytes, and 1000 / 68 gives 14 whole records.
  table::RecordScanner scanner(*t, 1000);  // 14 records per block
  ASSERT_OK(scanner.record(1));
  // Record 2 lies in the block loaded for record 1, so a scanner that kept its block would return
  // the old bytes.
  ASSERT_OK(t->replace(2, 0, text("CHANGED")));
  auto r2 = scanner.record(2);
  ASSERT_OK(r2);
  EXPECT_EQ(r2->substr(1, 7), "CHANGED");
  // The counter is unsigned, so the loop stops at 0 by testing r >= 1; a test for r >= 0 would
  // never end. Going down crosses the block boundaries in the reverse direction.
  for (uint32_t r = 50; r >= 1; --r) {  // backwards too
    auto rec = scanner.record(r);
    ASSERT_OK(rec);
  }
  EXPECT_CODE(scanner.record(51), kNotFound);
}

}  // namespace
