// The table check over small fixture folders: tables made through the table layer,
// then damaged by byte writes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/tablecheck/check.h"
#include "app/tablecheck/command_line.h"
#include "platform/core/env.h"
#include "platform/core/fault_env.h"
#include "platform/expr/record_keys.h"
#include "platform/table/cdx_file.h"
#include "platform/table/structural_index.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "tests/platform/table/table_testing.h"
#include "tests/support/peer_process.h"
#include "tests/support/status_testing.h"
#include "tests/support/test_util.h"

namespace {

using tablecheck::Finding;
using tablecheck::FindingKind;
using tablecheck::TableReport;
using testing_support::read_bytes;
using testing_support::write_bytes;

// PARTS.DBF: NAME C(10), QTY N(5), NOTES M; header 32 + 3 * 32 + 1 bytes, records of
// 1 + 10 + 5 + 10 bytes; records BOLT 1, NUT 2, BOLT 3. Tags NAME (name), QTY (qty),
// LIVE (name FOR .NOT.DELETED()), UNAME (name, unique: records 1 and 2) and QTYD
// (qty, descending).
constexpr uint64_t kHeaderLength = 129;
// The deletion flag byte plus the three field widths: 1 + 10 + 5 + 10 = 26. Change the fields and
// this, the offsets below and the header length must follow.
constexpr uint64_t kRecordLength = 26;
// Byte 0 of a record is its deletion flag, so the first field starts at 1.
constexpr uint64_t kNameOffset = 1;
// 1 + 10 (NAME) + 5 (QTY) = 16. The memo field holds a block number as ten characters of text.
constexpr uint64_t kNotesOffset = 16;
// BOLT appears twice on purpose: it makes the unique tag hold fewer keys than the table has
// records.
const char* const kNames[] = {"BOLT", "NUT", "BOLT"};

// Four bytes, lowest first, whatever the machine's own byte order: 400 (0x190) gives 90 01 00 00.
std::string le32(uint32_t v) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return b;
}

// Reads the bytes from the highest down, so each shift makes room for the next lower one. The cast
// to uint8_t keeps bytes of 0x80 and above from being sign-extended into the result. The caller
// must make sure that four bytes exist at the offset.
uint32_t get_le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

// File offset of a record's deletion flag. Record numbers start at 1: record 2 is at 129 + 26 =
// 155. Passing 0 would wrap around in unsigned arithmetic.
uint64_t record_at(uint32_t recno) { return kHeaderLength + (recno - 1) * kRecordLength; }

// Overwrites bytes in place and never changes the file's length, so that a damaged file differs
// from the good one in nothing but the patched bytes. A failed assertion returns from this helper
// alone; the test is marked failed, but its caller runs on.
void patch(const std::string& path, uint64_t offset, const std::string& bytes) {
  std::string content = read_bytes(path);
  ASSERT_LE(offset + bytes.size(), content.size()) << path;
  content.replace(offset, bytes.size(), bytes);
  write_bytes(path, content);
}

// Gives each test a fresh temporary folder holding one good PARTS table with its index and memo
// file. Tests damage the files through patch, run check, and compare snapshots to prove what was
// or was not written. The members are public because the case tables' damage functions receive the
// fixture and call them from outside.
class TableCheckTest : public ::testing::Test {
 public:
  std::string dir() const { return dir_.path().string(); }
  std::string parts() const { return dir_.file("PARTS.DBF"); }

  void SetUp() override { make_parts(); }

  void make_parts() {
    // The catalog and the table handle are locals, so both are destroyed before a test body starts
    // to damage or check the files.
    table::Catalog catalog(env_);
    ASSERT_OK(table::create_table(catalog, parts(),
                                  {{"NAME", table::FieldType::kCharacter, 10},
                                   {"QTY", table::FieldType::kNumeric, 5},
                                   {"NOTES", table::FieldType::kMemo}}));
    table::OpenOptions exclusive;
    exclusive.mode = table::ShareMode::kExclusive;
    auto t = catalog.open(parts(), exclusive);
    ASSERT_OK(t);
    // Quantities are 1, 2, 3 and each record gets its own note, so a memo block shared by two
    // records can arise only from later damage.
    for (int i = 0; i < 3; ++i) {
      std::vector<table::FieldValue> values = {
          {0, core::Value::text(kNames[i])},
          {1, core::Value::number(core::Decimal::from_int(i + 1))},
          {2, core::Value::text("note " + std::to_string(i + 1))}};
      ASSERT_OK((*t)->append(values));
    }
    // Tags are made after the appends, over the three existing records. Their order here matters:
    // the rebuild message and the expected lists of wrong tags name them in this order.
    ASSERT_OK(table::create_tags(**t, compiler_,
                                 {{"NAME", "name"},
                                  {"QTY", "qty"},
                                  {"LIVE", "name", ".NOT.DELETED()"},
                                  {"UNAME", "name", "", table::TagKind::kUnique},
                                  {"QTYD", "qty", "", table::TagKind::kRegular, true}}));
  }

  // Opens nothing beforehand and keeps nothing between calls, so a test can check, repair and
  // check again to see the state on disk.
  TableReport check(bool repair) { return tablecheck::check_table(env_, parts(), {repair}); }

  // Every file of the folder with its bytes.
  std::map<std::string, std::string> snapshot() const {
    // Keyed by file name, so comparing two snapshots also catches a file that was added or
    // removed, such as a temporary left behind by a repair.
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      files[e.path().filename().string()] = read_bytes(e.path());
    }
    return files;
  }

  // Companions of an upper-case .DBF are made upper case.
  std::string cdx() const { return dir_.file("PARTS.CDX"); }
  std::string fpt() const { return dir_.file("PARTS.FPT"); }

  // The real file system is used, not a memory one: the peer process must be able to open the same
  // files, and the tests read and patch them directly.
  core::Env& env_ = *core::posix_env();
  testing_support::TempDir dir_;
  expr::RecordKeyCompiler compiler_;
};

// One line per finding and per repair, used as the message of failed assertions so that a failure
// shows the whole report.
std::string describe(const TableReport& r) {
  std::string out;
  for (const Finding& f : r.findings) {
    out += std::string(tablecheck::finding_kind_name(f.kind)) + ": " + f.text +
           (f.repaired ? " [repaired]" : "") + "\n";
  }
  for (const auto& rep : r.repairs) out += "repair: " + rep.text + "\n";
  return out;
}

// Returns the first finding of the kind whose text contains the fragment, or null. The default
// empty fragment matches any text, so the kind alone decides. The pointer goes into the report's
// own vector, so the report must outlive it.
const Finding* find(const TableReport& r, FindingKind kind, const std::string& fragment = "") {
  for (const Finding& f : r.findings) {
    if (f.kind == kind && f.text.find(fragment) != std::string::npos) return &f;
  }
  return nullptr;
}

// Repair is switched on here so that the unchanged snapshot proves more than a read-only run
// would: with nothing wrong, a repairing run leaves every file's bytes alone. The inner block lets
// go of the catalog before the snapshot is taken. The lower-case table name shows that the
// extension is matched in either case.
TEST_F(TableCheckTest, CleanFolderReportsCleanAndChangesNothing) {
  {
    table::Catalog catalog(env_);
    ASSERT_OK(table::create_table(catalog, dir_.file("plain.dbf"),
                                  {{"CODE", table::FieldType::kCharacter, 4}}));
  }
  write_bytes(dir_.file("README.TXT"), "not a table");
  const auto before = snapshot();
  auto report = tablecheck::check_folder(env_, dir(), {true});
  ASSERT_OK(report);
  ASSERT_EQ(report->tables.size(), 2u) << "only the .dbf files are tables";
  EXPECT_TRUE(report->clean()) << describe(report->tables[0]) << describe(report->tables[1]);
  EXPECT_EQ(report->repair_count(), 0u);
  EXPECT_EQ(snapshot(), before);
  const std::string text = tablecheck::format_report(*report);
  EXPECT_NE(text.find("PARTS.DBF: ok\n"), std::string::npos) << text;
  EXPECT_NE(text.find("plain.dbf: ok\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Total: 2 tables checked, 0 with findings; 0 findings, 0 repairs\n"),
            std::string::npos)
      << text;
}

// A wrong record count to store in the header of a file that really holds three records.
struct CountCase {
  const char* name;
  uint32_t stored_count;
  // Tags the wrong count makes look wrong while it stands (the table reads fewer
  // records than the tags hold).
  bool tags_disagree;
};

class RecordCountTest : public TableCheckTest, public ::testing::WithParamInterface<CountCase> {};

// Runs the check twice on the same damage, first without repair and then with it, and proves by
// whole-folder snapshots that the first run writes nothing and the second writes the count alone.
TEST_P(RecordCountTest, CountFromTheFileSizeOnlyWithRepair) {
  const CountCase& c = GetParam();
  // The header keeps its record count in bytes 4 to 7, little-endian.
  patch(parts(), 4, le32(c.stored_count));
  const auto damaged = snapshot();

  const TableReport seen = check(false);
  ASSERT_NE(find(seen, FindingKind::kRecordCount), nullptr) << describe(seen);
  // With a stored count of 1 the table shows one record while the tags still hold keys for three,
  // so they disagree. With 5 the tag check has no complaint.
  EXPECT_EQ(find(seen, FindingKind::kTag) != nullptr, c.tags_disagree) << describe(seen);
  EXPECT_TRUE(seen.repairs.empty());
  EXPECT_EQ(snapshot(), damaged) << "nothing is written without --repair";

  const TableReport fixed = check(true);
  // Even the short counts give a single finding here, although the run before also reported tags.
  // Comparing tags before repairing the count would report, and rebuild, an index that was good
  // all along.
  ASSERT_EQ(fixed.findings.size(), 1u) << "the count is repaired before the tags are compared\n"
                                       << describe(fixed);
  EXPECT_EQ(fixed.findings[0].kind, FindingKind::kRecordCount);
  EXPECT_TRUE(fixed.findings[0].repaired);
  ASSERT_EQ(fixed.repairs.size(), 1u);
  EXPECT_EQ(fixed.repairs[0].text, "record count " + std::to_string(c.stored_count) + " -> 3");
  EXPECT_EQ(get_le32(read_bytes(parts()), 4), 3u);
  auto after = snapshot();
  // Puts the wrong count back into the copy in memory. If the result equals the damaged snapshot,
  // the repair touched nothing else in the folder.
  after["PARTS.DBF"].replace(4, 4, le32(c.stored_count));
  EXPECT_EQ(after, damaged) << "only bytes 4-7 changed";
  EXPECT_TRUE(check(false).clean()) << describe(check(false));
}

// 0xFFFFFFFF records of 26 bytes come to about 111 billion bytes, far past what 32 bits can hold,
// so this case also exercises the size arithmetic. Zero is the other end: a file that claims to be
// empty but holds records.
INSTANTIATE_TEST_SUITE_P(Cases, RecordCountTest,
                         ::testing::Values(CountCase{"PastTheEnd", 5, false},
                                           CountCase{"NoFileCanHoldIt", 0xFFFFFFFF, false},
                                           CountCase{"Short", 1, true}, CountCase{"Zero", 0, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// Damage that the check can describe but must not mend, with a piece of the text expected in the
// finding.
struct ReportedCase {
  const char* name;
  std::function<void(TableCheckTest&)> damage;
  FindingKind kind;
  const char* fragment;
};

class ReportedOnlyTest : public TableCheckTest,
                         public ::testing::WithParamInterface<ReportedCase> {};

// Repair is on, yet the finding must stay unrepaired, the repair list empty and the folder byte
// for byte as damaged. The fragment picks out the right finding where one damage gives several.
TEST_P(ReportedOnlyTest, ReportedAndLeftAsItIsEvenWithRepair) {
  const ReportedCase& c = GetParam();
  c.damage(*this);
  const auto damaged = snapshot();
  const TableReport r = check(true);
  const Finding* f = find(r, c.kind, c.fragment);
  ASSERT_NE(f, nullptr) << describe(r);
  EXPECT_FALSE(f->repaired);
  EXPECT_TRUE(r.repairs.empty()) << describe(r);
  EXPECT_EQ(snapshot(), damaged);
}

// Field descriptors are 32 bytes each and follow a 32-byte header, so 32 + 32 is the QTY
// descriptor and 32 + 32 + 11 its type byte. The record length at offset 10 becomes 0x1B, 27
// against the true 26. Strings with zero bytes are built with an explicit length, since a plain
// literal would stop at the first zero.
const ReportedCase kReportedCases[] = {
    {"RecordLengthLongerThanTheFields",
     [](TableCheckTest& t) { patch(t.parts(), 10, std::string("\x1B\x00", 2)); },
     FindingKind::kHeader, "record length 27 disagrees with the field widths"},
    {"UnknownFieldType", [](TableCheckTest& t) { patch(t.parts(), 32 + 32 + 11, "X"); },
     FindingKind::kHeader, "unknown field type 'X'"},
    {"TerminatorMissing", [](TableCheckTest& t) { patch(t.parts(), kHeaderLength - 1, " "); },
     FindingKind::kHeader, "disagrees with the field descriptors"},
    {"NameNotAName", [](TableCheckTest& t) { patch(t.parts(), 32, "NA-E"); }, FindingKind::kField,
     "\"NA-E\" is not a field name"},
    {"NameTwice", [](TableCheckTest& t) { patch(t.parts(), 32 + 32, std::string("NAME\0", 5)); },
     FindingKind::kField, "NAME is used twice"},
    {"MemoPointerPastTheMemoFile",
     [](TableCheckTest& t) { patch(t.parts(), record_at(2) + kNotesOffset, "      9999"); },
     FindingKind::kMemo, "record 2 NOTES points at block 9999"},
    {"MemoPointerNotANumber",
     [](TableCheckTest& t) { patch(t.parts(), record_at(2) + kNotesOffset, "   12x    "); },
     FindingKind::kMemo, "memo pointer"},
    {"MemoBlockShared",
     [](TableCheckTest& t) {
       // Copies the ten pointer characters of record 1 over those of record 3, so both name one
       // block. The later record is the one reported, with the earlier named as the other user.
       const std::string first = read_bytes(t.parts()).substr(record_at(1) + kNotesOffset, 10);
       patch(t.parts(), record_at(3) + kNotesOffset, first);
     },
     FindingKind::kMemo, "which record 1 NOTES uses too"},
    {"MemoLengthPastTheFile",
     [](TableCheckTest& t) {
       // The first memo's 8-byte header sits at block 8 (512); its length is big-endian.
       patch(t.fpt(), 512 + 4, std::string("\x00\x01\x00\x00", 4));
     },
     FindingKind::kMemo, "record 1 NOTES"},
    {"IndexFlagWithoutIndex", [](TableCheckTest& t) { std::filesystem::remove(t.cdx()); },
     FindingKind::kIndex, "no .cdx file"},
    {"IndexUnreadable",
     [](TableCheckTest& t) { patch(t.cdx(), 0, le32(3)); },  // the directory's root
     FindingKind::kIndex, "not rebuilt here"},
    {"TagThatCannotBeComputedStopsTheRebuild",
     [](TableCheckTest& t) {
       // Renaming the field leaves the expressions "qty" with no field to refer to. Three bytes
       // are enough because the old name has three letters as well.
       patch(t.parts(), 32 + 32, "QTZ");                            // tags QTY, QTYD
       // This gives the index something a rebuild would normally mend. A rebuild covers the whole
       // index, so one tag that cannot be computed must stop it before anything is written.
       patch(t.parts(), record_at(2) + kNameOffset, "ANCHOR    ");  // tag NAME wrong
     },
     FindingKind::kIndex, "the index is not rebuilt: tag QTYD's expression cannot be used"},
    {"IndexWithoutFlag", [](TableCheckTest& t) { patch(t.parts(), 28, std::string("\0", 1)); },
     FindingKind::kIndex, "not kept up to date"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReportedOnlyTest, ::testing::ValuesIn(kReportedCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Index damage that a rebuild can mend. The wrong tags are listed in index order, since the test
// compares the vectors element by element.
struct TagCase {
  const char* name;
  std::function<void(TableCheckTest&)> damage;
  std::vector<std::string> wrong_tags;
};

class TagRebuildTest : public TableCheckTest, public ::testing::WithParamInterface<TagCase> {};

// The root page of tag `tag` (its header's first 4 bytes).
uint32_t root_of(core::Env& env, const std::string& cdx, const std::string& tag) {
  // Asks the index reader for the tag's header and then takes the root from the raw bytes. Each
  // failure is recorded as it happens and gives 0, which the caller treats as no root.
  auto file = table::CdxFile::open(env, cdx, {});
  EXPECT_TRUE(file.ok()) << file.status().to_string();
  if (!file.ok()) return 0;
  auto info = (*file)->tag(tag);
  EXPECT_TRUE(info.ok()) << info.status().to_string();
  return info.ok() ? get_le32(read_bytes(cdx), info->header_offset) : 0;
}

// First checks that exactly the expected tags are reported and nothing is written, then that one
// rebuild mends them and leaves the table file alone, and last that a fresh check finds nothing.
TEST_P(TagRebuildTest, WrongTagsReportedWithoutRepairAndRebuiltWithIt) {
  const TagCase& c = GetParam();
  c.damage(*this);
  const auto damaged = snapshot();

  const TableReport seen = check(false);
  std::vector<std::string> tags;
  for (const Finding& f : seen.findings) {
    // A finding of another kind would mean that the damage reached further than the index, and its
    // tag name would also spoil the list below.
    EXPECT_EQ(f.kind, FindingKind::kTag) << describe(seen);
    tags.push_back(f.where.tag);
  }
  EXPECT_EQ(tags, c.wrong_tags) << describe(seen);
  EXPECT_EQ(snapshot(), damaged);

  const TableReport fixed = check(true);
  // One repair even where three tags were wrong: the index is rebuilt as a whole, so the message
  // lists all five tags, good ones included.
  ASSERT_EQ(fixed.repairs.size(), 1u) << describe(fixed);
  EXPECT_EQ(fixed.repairs[0].kind, FindingKind::kIndex);
  EXPECT_EQ(fixed.repairs[0].text, "index PARTS.CDX rebuilt (tags NAME, QTY, LIVE, UNAME, QTYD)");
  // Each of the reported tags must be marked repaired by that single rebuild, not just the first.
  for (const Finding& f : fixed.findings) EXPECT_TRUE(f.repaired) << describe(fixed);
  EXPECT_EQ(read_bytes(parts()), damaged.at("PARTS.DBF")) << "the table itself is untouched";
  const TableReport again = check(false);
  EXPECT_TRUE(again.clean()) << describe(again);
}

// Changing NUT to ANCHOR upsets the three tags keyed on the name, while QTY and QTYD still match.
// Marking record 2 deleted leaves its key in LIVE, whose FOR condition now excludes it; the other
// tags have no condition and stay right.
const TagCase kTagCases[] = {
    {"KeyChangedInTheTable",
     [](TableCheckTest& t) { patch(t.parts(), record_at(2) + kNameOffset, "ANCHOR    "); },
     {"NAME", "LIVE", "UNAME"}},
    {"DeletedRecordUnderFor",
     [](TableCheckTest& t) { patch(t.parts(), record_at(2), "*"); },
     {"LIVE"}},
    {"DamagedPage",
     [](TableCheckTest& t) {
       // The root's place in the file is looked up, not assumed, so the case does not depend on
       // how the index lays out its pages.
       const uint32_t root = root_of(t.env_, t.cdx(), "NAME");
       ASSERT_NE(root, 0u);
       // FF 7F is 32767 in little-endian order, far more keys than the three this tag holds.
       patch(t.cdx(), root + 2, std::string("\xFF\x7F", 2));  // key count
     },
     {"NAME"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TagRebuildTest, ::testing::ValuesIn(kTagCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Both kinds of mendable damage are present, a wrong count and a wrong key, while another process
// has the table open shared. The check still reads and reports them but writes nothing, and the
// same call repairs both once the other process closes the table.
TEST_F(TableCheckTest, TableOpenElsewhereIsLeftAlone) {
  patch(parts(), 4, le32(7));
  patch(parts(), record_at(1) + kNameOffset, "ANCHOR    ");
  const auto damaged = snapshot();
  testing_support::PeerProcess peer;
  // A separate process is used so that the table is held by someone other than the process doing
  // the check.
  ASSERT_EQ(peer.send("table.open " + parts() + " shared"), "ok");

  const TableReport busy = check(true);
  // The in-use finding says why nothing was repaired; without it the user would see findings, no
  // repairs and no reason.
  EXPECT_NE(find(busy, FindingKind::kInUse, "nothing repaired"), nullptr) << describe(busy);
  EXPECT_NE(find(busy, FindingKind::kRecordCount), nullptr) << "still checked\n" << describe(busy);
  EXPECT_NE(find(busy, FindingKind::kTag), nullptr) << describe(busy);
  EXPECT_TRUE(busy.repairs.empty()) << describe(busy);
  EXPECT_EQ(snapshot(), damaged);

  ASSERT_EQ(peer.send("table.close " + parts()), "ok");
  const TableReport free = check(true);
  EXPECT_EQ(find(free, FindingKind::kInUse), nullptr) << describe(free);
  // One repair for the count and one for the index.
  EXPECT_EQ(free.repairs.size(), 2u) << describe(free);
  EXPECT_TRUE(check(false).clean());
}

// An exclusive hold elsewhere keeps the check from reading the table at all, so the in-use finding
// stands alone, with or without repair.
TEST_F(TableCheckTest, TableOpenExclusivelyElsewhereIsNotChecked) {
  testing_support::PeerProcess peer;
  ASSERT_EQ(peer.send("table.open " + parts() + " exclusive"), "ok");
  for (const bool repair : {false, true}) {
    const TableReport r = check(repair);
    ASSERT_EQ(r.findings.size(), 1u) << describe(r);
    EXPECT_EQ(r.findings[0].kind, FindingKind::kInUse);
    EXPECT_NE(r.findings[0].text.find("not checked"), std::string::npos);
  }
}

// Each write of the two repairs failed in turn: the report says so and never claims a
// repair that did not happen, and a later run repairs what is left.
TEST_F(TableCheckTest, FailedRepairWritesAreReported) {
  // Two independent damages, so that a run has two repairs and a failed write can fall in either
  // of them.
  patch(parts(), 4, le32(7));
  patch(parts(), record_at(2) + kNameOffset, "ANCHOR    ");
  const auto damaged = snapshot();
  // Brings the folder back to the damaged state before each round. Files that were not in the
  // snapshot go first, since a failed repair may leave temporaries that would affect the next
  // round.
  const auto restore = [&] {
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      if (damaged.count(e.path().filename().string()) == 0) std::filesystem::remove(e.path());
    }
    for (const auto& [name, bytes] : damaged) write_bytes(dir_.file(name), bytes);
  };
  core::FaultEnv faults(&env_);
  // A run with no fault set counts the writes that a full repair makes, which gives the loop its
  // upper bound. It also proves that both repairs work through this environment.
  ASSERT_EQ(tablecheck::check_table(faults, parts(), {true}).repairs.size(), 2u);
  const int writes = faults.mutation_count();
  ASSERT_GT(writes, 0);
  for (int i = 1; i <= writes; ++i) {
    SCOPED_TRACE("failing mutation " + std::to_string(i));
    restore();
    faults.fail_at(i);
    const TableReport r = tablecheck::check_table(faults, parts(), {true});
    // Guards the loop against passing for nothing: if the fault never struck, the round would
    // prove nothing about failed writes.
    ASSERT_TRUE(faults.fired());
    const bool count_claimed = find(r, FindingKind::kRecordCount)->repaired;
    // Works out the index repair from the number of repairs. If the count was repaired, the index
    // makes two; if not, a single repair must be the index.
    const bool index_claimed = r.repairs.size() == (count_claimed ? 2u : 1u);
    // One write failed, so both repairs cannot have succeeded. Claiming both would hide the
    // failure from the user.
    EXPECT_FALSE(count_claimed && index_claimed) << "a failure went unreported\n" << describe(r);
    // Uses the plain environment, so the claims are compared with what is really on disk and no
    // fault can interfere.
    const TableReport after = check(false);
    if (count_claimed) {
      EXPECT_EQ(find(after, FindingKind::kRecordCount), nullptr) << describe(after);
    }
    if (index_claimed) {
      EXPECT_EQ(find(after, FindingKind::kTag), nullptr) << describe(after);
    }
    // A second repair run over whatever the failure left must bring the table to a clean state, so
    // a half-done repair never blocks a later one.
    check(true);
    EXPECT_TRUE(check(false).clean()) << describe(check(false));
  }
}

// Variants the reader accepts on purpose, built from bytes: a native table whose
// header keeps the back-link area and more after its descriptors, and a table whose
// displacements are all 0 (as a spreadsheet program writes them).
TEST(TableCheckVariantsTest, TablesTheReaderAcceptsAreOk) {
  using table_testing::build_dbf;
  using table_testing::put_le;
  testing_support::TempDir dir;
  const std::vector<table_testing::RawField> fields = {{"CODE", 'C', 4}, {"QTY", 'N', 3}};
  // Each record is 1 + 4 + 3 = 8 characters: flag, CODE, QTY. The third starts with an asterisk
  // and is therefore a deleted record.
  const std::vector<std::string> records = {" A1    7", " B2   12", "*C3    1"};

  std::string native = build_dbf(0x30, fields, records);
  // Header, two descriptors, terminator and the 263-byte back-link area: 32 + 64 + 1 + 263 = 360.
  const size_t native_header = 32 + 2 * 32 + 1 + 263;
  // Pushes the records 64 bytes further on. The stored header length must grow to match, 360 + 64
  // = 424, or the reader would take the padding for records.
  native.insert(native_header, std::string(64, '\0'));
  put_le(native, 8, native_header + 64, 2);
  write_bytes(dir.file("NATIVE.DBF"), native);

  std::string zeros = build_dbf(0x03, fields, records);
  // Clears the four displacement bytes at offset 12 of each descriptor. The field positions must
  // then come from the widths.
  for (size_t i = 0; i < fields.size(); ++i) put_le(zeros, 32 + 32 * i + 12, 0, 4);
  write_bytes(dir.file("SHEET.DBF"), zeros);

  // Repair is on, so the byte comparisons at the end prove that an accepted variant is not
  // rewritten into the usual form.
  auto report = tablecheck::check_folder(*core::posix_env(), dir.path().string(), {true});
  ASSERT_OK(report);
  ASSERT_EQ(report->tables.size(), 2u);
  for (const TableReport& t : report->tables)
    EXPECT_TRUE(t.clean()) << t.name << "\n" << describe(t);
  EXPECT_EQ(read_bytes(dir.file("NATIVE.DBF")), native);
  EXPECT_EQ(read_bytes(dir.file("SHEET.DBF")), zeros);
}

// A torn append: 500 records in the file, a count of 400. The table refuses appends
// naming both counts; the repair counts the whole records present and gives back all
// 500, byte for byte; the next append lands at 501.
TEST(TableCheckCountTest, RecordsPastTheCountAreRepairedThenAppendsGoOn) {
  testing_support::TempDir dir;
  core::Env& env = *core::posix_env();
  const std::string path = dir.file("STOCK.DBF");
  {
    // The block ends the life of the catalog and the handle before the file's bytes are copied and
    // patched below.
    table::Catalog catalog(env);
    ASSERT_OK(table::create_table(
        catalog, path,
        {{"CODE", table::FieldType::kCharacter, 6}, {"QTY", table::FieldType::kNumeric, 5}}));
    table::OpenOptions exclusive;
    exclusive.mode = table::ShareMode::kExclusive;
    auto t = catalog.open(path, exclusive);
    ASSERT_OK(t);
    for (int i = 1; i <= 500; ++i) {
      const std::vector<table::FieldValue> v = {
          {0, core::Value::text("C" + std::to_string(i))},
          {1, core::Value::number(core::Decimal::from_int(i))}};
      ASSERT_OK((*t)->append(v));
    }
  }
  // The good file is kept as the yardstick for the repair, and the torn one as proof that a
  // refused append writes nothing.
  const std::string whole = read_bytes(path);
  // Lowers the count alone; records 401 to 500 stay in the file, as when an append wrote its data
  // but not the new count.
  patch(path, 4, le32(400));
  const std::string torn = read_bytes(path);
  {
    table::Catalog catalog(env);
    auto t = catalog.open(path);
    ASSERT_OK(t);
    EXPECT_EQ((*t)->record_count(), 400u);
    // A disagreeing count does not stop the table from opening. It is readable as 400 records and
    // carries a warning.
    ASSERT_FALSE((*t)->warnings().empty());
    // An append placed by the count would go to record 401, over a record the file already holds,
    // so it must be refused until the count is repaired.
    auto appended = (*t)->append_blank();
    ASSERT_FALSE(appended.ok());
    EXPECT_NE(appended.status().message().find("counts 400 records but the file holds 500"),
              std::string::npos)
        << appended.status().message();
    EXPECT_NE(appended.status().message().find("Scan and Repair Data Files"), std::string::npos);
    EXPECT_EQ(read_bytes(path), torn) << "nothing written";
  }
  const TableReport fixed = tablecheck::check_table(env, path, {true});
  ASSERT_EQ(fixed.repairs.size(), 1u) << describe(fixed);
  EXPECT_EQ(fixed.repairs[0].text, "record count 400 -> 500");
  // Equality with the first copy shows that the repair restored the count and lost none of the
  // hundred uncounted records.
  EXPECT_EQ(read_bytes(path), whole);
  // A new catalog opens the repaired file afresh, so the absence of warnings reflects what is on
  // disk.
  table::Catalog catalog(env);
  auto t = catalog.open(path);
  ASSERT_OK(t);
  EXPECT_TRUE((*t)->warnings().empty());
  auto appended = (*t)->append_blank();
  ASSERT_OK(appended);
  EXPECT_EQ(*appended, 501u);
}

// What an interrupted pack, copy, update or rebuild leaves is reported as a leftover,
// never checked as a table; a module table whose structure has tags but that has no
// index is a finding; a pending replacement is finished only with repairs.
TEST_F(TableCheckTest, LeftoversModuleTablesWithoutIndexAndPendingReplacements) {
  // Real table bytes under leftover names: content alone would pass for a good table, so these
  // files must be told apart by their names.
  write_bytes(dir_.file("PARTS.DBF.pack.tmp"), read_bytes(parts()));
  write_bytes(dir_.file("PARTS.FPT.pack.bak"), read_bytes(fpt()));
  write_bytes(dir_.file("_updparts.dbf"), read_bytes(parts()));
  write_bytes(dir_.file("ORPHAN.RPL"), "table files replacement 1\nend\n");
  {
    table::Catalog catalog(env_);
    // Created with no index on purpose. The name matches a module table whose known structure has
    // one tag, which is what makes the missing index a finding.
    ASSERT_OK(table::create_table(catalog, dir_.file("rawcat.dbf"),
                                  {{"CAT", table::FieldType::kCharacter, 10}}));
  }
  auto report = tablecheck::check_folder(env_, dir(), {false});
  ASSERT_OK(report);
  std::vector<std::string> tables;
  for (const TableReport& t : report->tables) tables.push_back(t.name);
  EXPECT_EQ(tables, (std::vector<std::string>{"PARTS.DBF", "rawcat.dbf"}));
  std::vector<std::string> leftovers;
  for (const Finding& f : report->leftovers) {
    EXPECT_EQ(f.kind, FindingKind::kLeftover);
    leftovers.push_back(f.table);
  }
  // Names come in byte order, in which the underscore sorts after the capital letters. The
  // comparison also fails if a leftover is listed twice or missed.
  EXPECT_EQ(leftovers, (std::vector<std::string>{"ORPHAN.RPL", "PARTS.DBF.pack.tmp",
                                                 "PARTS.FPT.pack.bak", "_updparts.dbf"}));
  // Leftovers lying beside a table do not count against the table itself.
  EXPECT_TRUE(report->tables[0].clean()) << describe(report->tables[0]);
  EXPECT_NE(find(report->tables[1], FindingKind::kIndex, "structure has 1 tags"), nullptr)
      << describe(report->tables[1]);
  const std::string text = tablecheck::format_report(*report);
  EXPECT_NE(text.find("_updparts.dbf: leftover: "), std::string::npos) << text;

  // A pack that died after its commit point: the intent names the new pair.
  write_bytes(dir_.file("PARTS.RPL"),
              "table files replacement 1\nrename\tPARTS.DBF.pack.tmp\tPARTS.DBF\nend\n");
  // The count says 2, but the bytes still hold three records. This lets the test see that the
  // replacement is finished first and the resulting table is then checked: the renamed file needs
  // a count repair of its own.
  patch(dir_.file("PARTS.DBF.pack.tmp"), 4, le32(2));  // as if the pack dropped record 3
  const auto pending = snapshot();
  const TableReport seen = check(false);
  // The pending replacement is the single finding, and without repair the intent and the files it
  // names stay as they are.
  ASSERT_EQ(seen.findings.size(), 1u) << describe(seen);
  EXPECT_EQ(seen.findings[0].kind, FindingKind::kLeftover);
  EXPECT_EQ(snapshot(), pending);
  const TableReport finished = check(true);
  // First the replacement is finished, then the count goes from 2 to 3. Checking in the other
  // order would mend a file about to be replaced.
  ASSERT_EQ(finished.repairs.size(), 2u) << describe(finished);
  EXPECT_EQ(finished.repairs[0].kind, FindingKind::kLeftover);
  // The intent must be gone after its rename is done, or a later run would try to carry it out
  // again.
  EXPECT_FALSE(std::filesystem::exists(dir_.file("PARTS.RPL")));
  EXPECT_FALSE(std::filesystem::exists(dir_.file("PARTS.DBF.pack.tmp")));
  EXPECT_EQ(get_le32(read_bytes(parts()), 4), 3u) << "the count repaired after the rename";
}

// --- the command line -------------------------------------------------------------

struct CommandCase {
  const char* name;
  std::vector<std::string> args;  // "{dir}" is the fixture folder, "{gone}" a missing one
  // Stores a count of 9 in the header before the run, which gives one finding that can be
  // repaired.
  bool damage;
  // 0 when nothing was found, 1 when there were findings, 2 when the run could not be done.
  int exit_code;
};

class CommandLineTest : public TableCheckTest, public ::testing::WithParamInterface<CommandCase> {};

// Checks the exit status together with where the output goes: an error must explain itself on the
// error stream, while a finished check must print its totals.
TEST_P(CommandLineTest, ExitStatus) {
  const CommandCase& c = GetParam();
  if (c.damage) patch(parts(), 4, le32(9));
  std::vector<std::string> args;
  for (const std::string& a : c.args) {
    // A placeholder is replaced when it is the whole argument. The folder's path is known only at
    // run time, so the static case table cannot hold it.
    args.push_back(a == "{dir}" ? dir() : a == "{gone}" ? dir() + "/gone" : a);
  }
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(tablecheck::run_command_line(env_, args, out, err), c.exit_code)
      << out.str() << err.str();
  if (c.exit_code == tablecheck::kExitError) {
    EXPECT_FALSE(err.str().empty());
  } else {
    EXPECT_NE(out.str().find("Total: 1 table checked"), std::string::npos) << out.str();
  }
}

// Repaired findings still give 1, so a script can tell a folder that needed mending from one that
// was in order. After a double dash the next argument is taken as the folder. Options may stand
// before or after the folder, and leaving out the folder or giving two is an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(CommandCase{"Clean", {"{dir}"}, false, 0},
                      CommandCase{"CleanWithRepair", {"--repair", "{dir}"}, false, 0},
                      CommandCase{"Findings", {"{dir}"}, true, 1},
                      CommandCase{"RepairedFindingsStillCount", {"--repair", "{dir}"}, true, 1},
                      CommandCase{"FolderAfterDoubleDash", {"--", "{dir}"}, false, 0},
                      CommandCase{"NoFolder", {"--repair"}, false, 2},
                      CommandCase{"TwoFolders", {"{dir}", "{dir}"}, false, 2},
                      CommandCase{"UnknownOption", {"--fix", "{dir}"}, false, 2},
                      CommandCase{"ReportWithoutFile", {"{dir}", "--report"}, false, 2},
                      CommandCase{"MissingFolder", {"{gone}"}, false, 2},
                      CommandCase{
                          "ReportFileUnwritable", {"--report", "{gone}/R.TXT", "{dir}"}, false, 2}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TableCheckTest, ReportFileHoldsWhatIsPrinted) {
  patch(parts(), 4, le32(9));
  // The report is put into the folder being checked; its extension keeps it from being counted as
  // a table, as the total of one table below confirms.
  const std::string report = dir_.file("TABLECHK.TXT");
  std::ostringstream out;
  std::ostringstream err;
  // The finding was repaired in this run, and the status still reports findings.
  ASSERT_EQ(tablecheck::run_command_line(env_, {"--repair", "--report", report, dir()}, out, err),
            tablecheck::kExitFindings)
      << err.str();
  EXPECT_EQ(read_bytes(report), out.str());
  const std::string text = out.str();
  // The offset named is that of the count in the header, 4. The totals use the singular for one,
  // where the clean folder test expects "2 tables" and "0 findings".
  for (const char* line :
       {"PARTS.DBF: record count: the header counts 9 records, but the file holds 3 [offset 4] "
        "[repaired]\n",
        "PARTS.DBF: repaired: record count 9 -> 3\n", "PARTS.DBF: 1 finding, 1 repair\n",
        "Total: 1 table checked, 1 with findings; 1 finding, 1 repair\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
}

}  // namespace
