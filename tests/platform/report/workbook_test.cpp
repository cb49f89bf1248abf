/*
 * Writes workbooks from the five-item inventory and reads the finished files back, checking the
 * XML inside instead of the writer's own state. Layout text is parsed, run over a memory source
 * and written through an Env; the tests then unzip the bytes and look cells up by reference. The
 * sheet they expect has titles in row 1, an empty row 2, records from row 3 and a totals row right
 * after the last record. A fixed creation time keeps the footer predictable. Other tests make
 * single writes fail, export through a recording host, and build a sheet from a plain column list.
 */
#include "platform/report/workbook.h"

#include <gtest/gtest.h>

#include "platform/core/fault_env.h"
#include "platform/core/memory_env.h"
#include "tests/platform/report/report_fixture.h"
#include "tests/support/xlsx_reader.h"

namespace {

using namespace report_test;
using namespace testing_support::xlsx;

// The quantity comes first in the text but stands at x 200, so a correct column order can only
// come from the positions. The two elements at x 480 must give no column: one is marked as not
// exported, the other is a label. Where "column" is missing, the title is the field name in
// capitals.
constexpr const char* kLayout = R"json({
  "groups": [{"name": "loc", "expr": "loc"}],
  "variables": [{"name": "run_qty", "calc": "sum", "value": "qtyhand", "reset": "loc"}],
  "detail": {"height": 12, "elements": [
    {"type": "text", "x": 200, "y": 0, "width": 60, "height": 12, "expr": "qtyhand", "format": "99,999.999"},
    {"type": "text", "x": 0, "y": 0, "width": 90, "height": 12, "expr": "tagnum"},
    {"type": "text", "x": 100, "y": 0, "width": 90, "height": 12, "expr": "desc", "column": "Description"},
    {"type": "text", "x": 270, "y": 0, "width": 60, "height": 12, "expr": "acost"},
    {"type": "text", "x": 340, "y": 0, "width": 60, "height": 12, "expr": "rcvdate"},
    {"type": "text", "x": 410, "y": 0, "width": 60, "height": 12, "expr": "run_qty", "column": "Running"},
    {"type": "text", "x": 480, "y": 0, "width": 60, "height": 12, "expr": "'x'", "export": false},
    {"type": "label", "x": 480, "y": 0, "width": 60, "height": 12, "text": "not a column"}]}
})json";

class Workbook : public ::testing::Test {
 protected:
  // The time of day is in milliseconds after midnight: 16:45 is 1005 minutes, or 60,300,000.
  core::DateTime created() const {
    return core::DateTime(core::Date::from_ymd(2024, 3, 4).value(), (16 * 60 + 45) * 60'000);
  }
  report::WorkbookOptions options() const {
    report::WorkbookOptions o;
    o.created = created();
    return o;
  }
  // Used only by the first test, which writes through the real file system; the others keep their
  // files in a MemoryEnv.
  testing_support::TempDir dir_;
};

// Checks one workbook cell by cell. With five records the data fills rows 3 to 7 and the totals
// land in row 8.
TEST_F(Workbook, RowsFormatsAndTotalsReadBack) {
  const report::Layout layout = layout_of(kLayout, "RMAUDIT3");
  auto source = item_source(grouped_items());
  core::Env& env = *core::posix_env();
  const std::string path = dir_.file("audit.xlsx");
  ASSERT_TRUE(report::write_workbook(env, path, layout, *source, options()).ok());
  auto parts = unzip(core::read_file(env, path).value());
  // Checked before the lookups below, because indexing the map with a missing name would quietly
  // give an empty part.
  ASSERT_EQ(parts.count("xl/worksheets/sheet1.xml"), 1u);
  const std::string& sheet = parts["xl/worksheets/sheet1.xml"];
  const std::string& styles = parts["xl/styles.xml"];
  const std::string& strings = parts["xl/sharedStrings.xml"];
  auto c = cells(sheet);

  // Titles in row 1 (shared strings), left to right by position; nothing in row 2.
  std::vector<std::string> shared;
  // Collects the shared strings in file order, since a text cell holds only an index into this
  // list. The pattern allows attributes on the t element.
  const std::regex si("<si><t[^>]*>([^<]*)</t></si>");
  for (auto it = std::sregex_iterator(strings.begin(), strings.end(), si);
       it != std::sregex_iterator(); ++it) {
    shared.push_back(unescape((*it)[1]));
  }
  // Follows a cell's index to its text. A cell without a whole number gives "?", and at() throws
  // on an index past the list. Looking up c[ref] adds an empty entry for an unknown reference, so
  // the count() checks must use references that were not looked up before.
  auto text_of = [&](const std::string& ref) {
    std::smatch m;
    if (!std::regex_search(c[ref], m, std::regex("<v>([0-9]+)</v>"))) {
      return std::string("?");
    }
    return shared.at(static_cast<size_t>(std::stoi(m[1])));
  };
  EXPECT_EQ(text_of("A1"), "TAGNUM");
  EXPECT_EQ(text_of("B1"), "Description");
  EXPECT_EQ(text_of("C1"), "QTYHAND");
  EXPECT_EQ(text_of("D1"), "ACOST");
  EXPECT_EQ(text_of("E1"), "RCVDATE");
  EXPECT_EQ(text_of("F1"), "Running");
  // Column G would exist if either element at x 480 had been exported.
  EXPECT_EQ(c.count("G1"), 0u);
  for (const char* ref : {"A2", "B2", "C2"}) {
    EXPECT_EQ(c.count(ref), 0u) << ref;
  }
  EXPECT_NE(styles.find("<b/>"), std::string::npos);
  EXPECT_NE(styles.find("<name val=\"Arial\"/>"), std::string::npos);

  // Rows 3..7: the records; texts stay texts, numbers are numbers.
  EXPECT_EQ(text_of("A3"), "BP-100");
  EXPECT_EQ(text_of("A7"), "SN-6");
  EXPECT_EQ(text_of("B5"), "Oil filter");
  // Numbers are stored without trailing zeros: 12.500 becomes 12.5 and 10.00 becomes 10. The
  // decimals shown come from the number format.
  EXPECT_NE(c["C3"].find("<v>12.5</v>"), std::string::npos) << c["C3"];
  EXPECT_NE(c["D4"].find("<v>10</v>"), std::string::npos) << c["D4"];
  // Row 5 is the third GARAGE record: 12.5 + 4 + 30 = 46.5. Row 6 is the first YARD record, where
  // the sum restarts at 2.
  EXPECT_NE(c["F5"].find("<v>46.5</v>"), std::string::npos) << c["F5"];  // running, per location
  EXPECT_NE(c["F6"].find("<v>2</v>"), std::string::npos) << c["F6"];
  // Dates are day serials: 2024-01-01 is 45292, and the 31 + 29 days of January and February make
  // 45352.
  EXPECT_NE(c["E3"].find("<v>45352</v>"), std::string::npos) << c["E3"];  // 2024-03-01

  // Number formats by field type.
  EXPECT_EQ(format_of(styles, style_of(c["A3"])), "@");
  // The source declares QTYHAND with 3 decimals, and this format follows that, not the
  // "99,999.999" of the layout element.
  EXPECT_EQ(format_of(styles, style_of(c["C3"])), "0.000");
  EXPECT_EQ(unescape(format_of(styles, style_of(c["D3"]))), "$#,##0.00");
  EXPECT_EQ(format_of(styles, style_of(c["E3"])), "yyyy/mm/dd;@");

  // Row 8: SUM formulas with their values under the numeric columns only.
  EXPECT_NE(c["C8"].find("<f>SUM(C3:C7)</f><v>51.75</v>"), std::string::npos) << c["C8"];
  EXPECT_NE(c["D8"].find("<f>SUM(D3:D7)</f><v>170.85</v>"), std::string::npos) << c["D8"];
  // The totals format adds a thousands separator that the detail cells in the same column lack;
  // the currency format is the same in both.
  EXPECT_EQ(format_of(styles, style_of(c["C8"])), "#,##0.000");
  EXPECT_EQ(unescape(format_of(styles, style_of(c["D8"]))), "$#,##0.00");
  EXPECT_EQ(c.count("A8"), 0u);
  EXPECT_EQ(c.count("E8"), 0u);
  EXPECT_EQ(c.count("C9"), 0u);

  // Page setup: fitted widths, print titles and area, header and footer, one page wide.
  EXPECT_NE(sheet.find("<cols>"), std::string::npos);
  EXPECT_NE(sheet.find("fitToPage=\"1\""), std::string::npos);
  // Zero leaves the number of pages down open, so only the width is fitted.
  EXPECT_NE(sheet.find("fitToHeight=\"0\""), std::string::npos);
  EXPECT_NE(sheet.find("horizontalCentered=\"1\""), std::string::npos);
  EXPECT_NE(sheet.find("orientation=\"portrait\""), std::string::npos);
  EXPECT_EQ(sheet.find("paperSize=\"9\""), std::string::npos);
  // The part is unescaped first because the & of the header codes is stored as an XML entity. &L
  // and &R pick the left and right section, &P and &N are the page and the page count.
  EXPECT_NE(unescape(sheet).find("<oddHeader>&L" + path + "</oddHeader>"), std::string::npos)
      << sheet;
  EXPECT_NE(
      unescape(sheet).find(
          "<oddFooter>&LCreated on Monday, March 4, 2024 @ 4:45pm&RPage &P of &N</oddFooter>"),
      std::string::npos);
  const std::string& book = parts["xl/workbook.xml"];
  // The sheet is named after the layout, and the title and empty rows repeat on each printed page.
  // The print area below reaches the last column, F, and includes the totals in row 8.
  EXPECT_NE(book.find("_xlnm.Print_Titles\" localSheetId=\"0\">RMAUDIT3!$1:$2"), std::string::npos)
      << book;
  EXPECT_NE(book.find("_xlnm.Print_Area\" localSheetId=\"0\">RMAUDIT3!$A$1:$F$8"),
            std::string::npos)
      << book;
}

// The totals row moves with the number of records that pass the condition.
TEST_F(Workbook, ConditionAndEmptyRuns) {
  const report::Layout layout = layout_of(kLayout, "r");
  auto source = item_source(grouped_items());
  core::MemoryEnv env;  // any Env: the bytes are copied through it
  report::WorkbookOptions o = options();
  o.run.condition = "loc = 'YARD'";
  ASSERT_TRUE(report::write_workbook(env, "/out.xlsx", layout, *source, o).ok());
  auto c = cells(unzip(core::read_file(env, "/out.xlsx").value())["xl/worksheets/sheet1.xml"]);
  // Two YARD records fill rows 3 and 4, so the totals move up to row 5: 2 + 3.25 = 5.25.
  EXPECT_NE(c["C5"].find("<f>SUM(C3:C4)</f><v>5.25</v>"), std::string::npos) << c["C5"];

  o.run.condition = "loc = 'NOWHERE'";
  // Writes over the first workbook, so leftovers of its rows would show up in the checks below.
  ASSERT_TRUE(report::write_workbook(env, "/out.xlsx", layout, *source, o).ok());
  c = cells(unzip(core::read_file(env, "/out.xlsx").value())["xl/worksheets/sheet1.xml"]);
  EXPECT_EQ(c.count("A1"), 1u);
  EXPECT_EQ(c.count("A3"), 0u);
  EXPECT_EQ(c.count("C3"), 0u);  // no totals row without rows
}

// Covers two kinds of failure: a layout that names an unknown field, and a write that breaks off
// at any one of its changes to the file system.
TEST_F(Workbook, FailuresLeaveTheOldFile) {
  core::MemoryEnv base;
  ASSERT_TRUE(core::write_file_atomic(base, "/out.xlsx", "old workbook").ok());
  auto source = item_source(grouped_items());

  // "qtyhnd" matches no field of the source, so the write fails with kNotFound and a message that
  // names the layout.
  const report::Layout missing = layout_of(R"json({"detail": {"height": 12, "elements": [
    {"type": "text", "x": 0, "y": 0, "width": 9, "height": 9, "expr": "qtyhnd"}]}})json",
                                           "bad");
  auto s = report::write_workbook(base, "/out.xlsx", missing, *source, options());
  EXPECT_EQ(s.code(), core::StatusCode::kNotFound);
  EXPECT_NE(s.message().find("layout 'bad'"), std::string::npos);

  const report::Layout layout = layout_of(kLayout, "r");
  core::FaultEnv env(&base);
  env.reset();
  // A run without faults counts the file system changes of one write; the loop then repeats the
  // same write and fails a different change each time.
  ASSERT_TRUE(report::write_workbook(env, "/out.xlsx", layout, *source, options()).ok());
  const int writes = env.mutation_count();
  // With a count of zero the loop would check nothing and the test would still pass.
  ASSERT_GT(writes, 0);
  for (int i = 1; i <= writes; ++i) {
    // Restores the old contents through base, not env, so that this write neither counts as a
    // change nor sets off the fault.
    ASSERT_TRUE(core::write_file_atomic(base, "/out.xlsx", "old workbook").ok());
    env.fail_at(i);
    EXPECT_FALSE(report::write_workbook(env, "/out.xlsx", layout, *source, options()).ok()) << i;
    // Shows that the planned fault was really reached, so the failure above did not come from
    // something else.
    EXPECT_TRUE(env.fired());
    EXPECT_EQ(core::read_file(base, "/out.xlsx").value(), "old workbook") << "mutation " << i;
  }
}

// Fixes the odd clock format: morning hours have two digits and midnight is 00, while afternoon
// hours lose 12 and any leading zero. So 9:05 gives "09:05am", 16:45 gives "4:45pm" and 12:30
// stays "12:30pm".
TEST(WorkbookStamp, CreationStamp) {
  struct Case {
    int h, m;
    const char* text;
  };
  for (const Case& c : {Case{16, 45, "4:45pm"}, Case{9, 5, "09:05am"}, Case{12, 30, "12:30pm"},
                        Case{0, 15, "00:15am"}}) {
    const core::DateTime t(core::Date::from_ymd(2024, 12, 25).value(), (c.h * 60 + c.m) * 60'000);
    EXPECT_EQ(report::creation_stamp(t),
              std::string("Created on Wednesday, December 25, 2024 @ ") + c.text);
  }
}

// What a report form's spreadsheet output asks of the host.
class RecordingHost final : public ui::Host {
 public:
  std::vector<std::string> log;
  void form_shown(ui::Form&) override {}
  void form_hidden(ui::Form&) override {}
  void redraw(ui::Form&) override {}
  void run_modal(ui::Form&) override {}
  std::optional<ui::Key> wait_window(const ui::WaitWindow& w) override {
    log.push_back("wait " + w.text);
    // No value means that no key was pressed, so the caller goes on as after a plain notice.
    return std::nullopt;
  }
  void clear_wait_window() override {}
  ui::Answer message_box(const ui::MessageBox&) override { return ui::Answer::kOk; }
  std::optional<int> shortcut_menu(const ui::ShortcutMenu&) override { return std::nullopt; }
  std::optional<std::string> file_dialog(const ui::FileDialog&) override { return std::nullopt; }
  std::optional<std::string> folder_dialog(const ui::FolderDialog&) override {
    return std::nullopt;
  }
  std::optional<ui::PrintSettings> print_dialog(const ui::PrintSettings&) override {
    return std::nullopt;
  }
  core::Status print(const ui::Printable&, const ui::PrintSettings&) override { return {}; }
  void preview(const ui::Printable&) override {}
  core::Status open_in_viewer(const std::string& path) override {
    log.push_back("open " + path);
    return {};
  }
  void set_bell_sound(const std::string&) override {}
  void ring_bell() override {}
  void set_caps_lock(bool) override {}
  bool caps_lock() const override { return false; }
  void set_status_text(const std::string&) override {}
  void menu_changed(const ui::Menu&) override {}
  void drop_down_pad(const ui::Pad&) override {}
  void report_error(const std::string&) override {}
  void quit() override {}
};

// A given path saves there and tells the user; an empty path writes to the temporary folder and
// opens the result in the viewer.
TEST_F(Workbook, ExportSavesOrOpens) {
  const report::Layout layout = layout_of(kLayout, "RAWCAT");
  auto source = item_source(grouped_items());
  core::MemoryEnv env;
  // The second export needs this folder to exist.
  ASSERT_TRUE(env.create_dir("/tmp").ok());
  RecordingHost host;
  auto saved = report::export_workbook(host, env, layout, *source, "/cat.xlsx", "/tmp", options());
  ASSERT_TRUE(saved.ok()) << saved.status().to_string();
  EXPECT_TRUE(env.exists("/cat.xlsx"));
  auto opened = report::export_workbook(host, env, layout, *source, "", "/tmp", options());
  ASSERT_TRUE(opened.ok()) << opened.status().to_string();
  // rfind with position 0 is a prefix test. The rest of the generated name is not fixed, so later
  // checks use the returned path.
  EXPECT_EQ(opened->rfind("/tmp/RAWCAT_", 0), 0u) << *opened;
  EXPECT_TRUE(env.exists(*opened));
  // Comparing the whole log also shows that saving opens no viewer and opening shows no notice.
  EXPECT_EQ(host.log, (std::vector<std::string>{"wait Saved as /cat.xlsx", "open " + *opened}));
}

}  // namespace

namespace {

// Whole records: the given fields in the given order, formatted by the types given
// (which win over the source's own), titled by the field names.
TEST_F(Workbook, TableColumnsByGivenTypes) {
  auto source = item_source(grouped_items());
  core::MemoryEnv env;
  report::WorkbookOptions o = options();
  o.sheet_name = "_K3Z09QA";
  const std::vector<report::FieldInfo> columns = {
      {"QTYHAND", table::FieldType::kNumeric, 10, 1},
      {"TAGNUM", table::FieldType::kCharacter, 18, 0},
      {"ACOST", table::FieldType::kCurrency, 8, 4}};
  ASSERT_TRUE(report::write_table_workbook(env, "/t.xlsx", *source, columns, o).ok());
  auto parts = unzip(core::read_file(env, "/t.xlsx").value());
  auto c = cells(parts["xl/worksheets/sheet1.xml"]);
  const std::string& styles = parts["xl/styles.xml"];
  EXPECT_EQ(format_of(styles, style_of(c["A3"])), "0.0");
  EXPECT_EQ(format_of(styles, style_of(c["B3"])), "@");
  EXPECT_EQ(unescape(format_of(styles, style_of(c["C3"]))), "$#,##0.00");
  EXPECT_NE(c["A8"].find("<f>SUM(A3:A7)</f>"), std::string::npos) << c["A8"];
  EXPECT_EQ(format_of(styles, style_of(c["A8"])), "#,##0.0");
  EXPECT_EQ(c.count("B8"), 0u);
  EXPECT_EQ(c.count("D1"), 0u);
  // The given sheet name appears in the print area, which covers three columns and the totals in
  // row 8.
  EXPECT_NE(parts["xl/workbook.xml"].find("_K3Z09QA!$A$1:$C$8"), std::string::npos);

  // An empty column list is refused as an argument error, an unknown field as not found. Both
  // calls use the same path, so one check at the end shows that neither left a file.
  EXPECT_EQ(report::write_table_workbook(env, "/t2.xlsx", *source, {}, o).code(),
            core::StatusCode::kInvalidArgument);
  EXPECT_EQ(report::write_table_workbook(env, "/t2.xlsx", *source,
                                         {{"NOSUCH", table::FieldType::kCharacter, 4, 0}}, o)
                .code(),
            core::StatusCode::kNotFound);
  EXPECT_FALSE(env.exists("/t2.xlsx"));
}

}  // namespace
