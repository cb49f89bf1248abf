// The table export: the work table and its workbook (forms::export_table, temp/xlexport),
// the replace questions, failures that stop the export, and the dialog over xlsfile.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "app/forms/xlexport.h"
#include "app/temp/xlexport.h"
#include "platform/core/fault_env.h"
#include "platform/core/memory_env.h"
#include "platform/table/table_ops.h"
#include "tests/support/app_fixture.h"
#include "tests/support/xlsx_reader.h"

namespace {

using namespace testing_support::xlsx;
using core::Value;
using table::FieldType;
using Kind = ui::HeadlessHost::Message::Kind;

// The number is given in units of its last decimal: num(1250, 3) is 1.250 and num(5, 0) is 5.
core::Value num(int64_t units, int scale) {
  return Value::number(core::Decimal::from_units(units, scale));
}

// A sheet read back: cells by reference, shared strings, styles.
struct Sheet {
  // Unpacks the workbook once and keeps its first sheet; text() and format() then work on these
  // members.
  explicit Sheet(const std::string& bytes) {
    parts = unzip(bytes);
    xml = parts["xl/worksheets/sheet1.xml"];
    cell = cells(xml);
    const std::string& sst = parts["xl/sharedStrings.xml"];
    // Collects the shared strings in file order, so that the vector index equals the number stored
    // in a cell.
    const std::regex si("<t[^>]*>(.*?)</t>");
    for (auto it = std::sregex_iterator(sst.begin(), sst.end(), si); it != std::sregex_iterator();
         ++it) {
      shared.push_back(unescape((*it)[1]));
    }
  }
  // The text of a shared-string cell ("?" when it is none).
  std::string text(const std::string& ref) {
    std::smatch m;
    // operator[] adds an empty entry for a missing cell. A test that a cell is absent must
    // therefore use cell.count() before text() or format() has asked for the same reference.
    const std::string& c = cell[ref];
    if (c.find("t=\"s\"") == std::string::npos ||
        !std::regex_search(c, m, std::regex("<v>([0-9]+)</v>"))) {
      return "?";
    }
    return shared.at(static_cast<size_t>(std::stoi(m[1])));
  }
  // A cell carries just a style number; the format code behind it stands in the styles part,
  // escaped for XML.
  std::string format(const std::string& ref) {
    return unescape(format_of(parts["xl/styles.xml"], style_of(cell[ref])));
  }
  std::map<std::string, std::string> parts;
  std::string xml;
  std::map<std::string, std::string> cell;
  std::vector<std::string> shared;
};

// Gives each test its own in-memory data folder. xlsfile is installed because the dialog keeps the
// last exported path there.
class XlExport : public ::testing::Test {
 protected:
  XlExport() : app_(mem_, "/work") { app_.install("xlsfile"); }

  // A table of the data folder with `fields` and `rows` (values by field position);
  // rows listed in `deleted` (1-based) are marked deleted.
  std::string make_table(const std::string& name, const std::vector<table::FieldSpec>& fields,
                         const std::vector<std::vector<Value>>& rows,
                         const std::vector<uint32_t>& deleted = {}) {
    const std::string path = app_.data_dir() + name + ".dbf";
    // EXPECT is used all through this helper, since it returns a value and gtest's ASSERT macros
    // would not compile in it.
    EXPECT_TRUE(table::create_table(app_.catalog(), path, fields).ok());
    auto t = app_.catalog().open(path);
    EXPECT_TRUE(t.ok());
    for (const auto& row : rows) {
      std::vector<table::FieldValue> values;
      // A value goes to the field with the same position, so a row must follow the order of
      // `fields`; a shorter row leaves the last fields without a value.
      for (size_t i = 0; i < row.size(); ++i) values.push_back({i, row[i], false});
      EXPECT_TRUE((*t)->append(values).ok());
    }
    // Deleting waits until all rows are appended, so a record number is simply the position in
    // `rows`, counted from 1.
    for (uint32_t recno : deleted) EXPECT_TRUE((*t)->delete_record(recno).ok());
    return path;
  }

  // The files of the data folder whose names begin with "_" (work tables and their
  // workbooks).
  std::vector<std::string> work_files() {
    std::vector<std::string> out;
    const auto entries = app_.env().list(app_.data_dir()).value();
    for (const auto& e : entries) {
      if (!e.name.empty() && e.name[0] == '_') out.push_back(e.name);
    }
    return out;
  }

  std::vector<std::string> box_texts(size_t from = 0) {
    std::vector<std::string> out;
    const auto& m = app_.host().messages();
    for (size_t i = from; i < m.size(); ++i) {
      if (m[i].kind == Kind::kBox) out.push_back(m[i].text);
    }
    return out;
  }

  // app_ is built on mem_, so mem_ has to be declared before it and is destroyed after it.
  core::MemoryEnv mem_;
  testing_support::AppFixture app_;
};

// 61 fields, one of them a memo: 60 columns, A to BH, each with its format and total.
TEST_F(XlExport, WideTableExportsEveryFieldButMemos) {
  std::vector<table::FieldSpec> fields;
  std::vector<Value> r1, r2, gone;
  // At i = 5 the memo is added in front of F5, which gives 61 fields. As the memo gets no column,
  // F number n must land in sheet column n: F5 in E, F55 in BC (2 * 26 + 3) and F60 in BH (2 * 26
  // + 8).
  for (int i = 1; i <= 60; ++i) {
    const std::string name = "F" + std::to_string(i);
    if (i == 5) {
      fields.push_back({"NOTES", FieldType::kMemo});
      r1.push_back(Value::text("memo one"));
      r2.push_back(Value::text("memo two"));
      gone.push_back(Value::text("memo gone"));
    }
    if (i == 1) {
      fields.push_back({name, FieldType::kCharacter, 6});  // digits, leading zeros
      // Text made of digits must stay text, or the leading zeros of 000123 would be lost.
      r1.push_back(Value::text("000123"));
      r2.push_back(Value::text("004500"));
    } else if (i == 2 || i == 55) {
      // The same numbers stand in a column with a one-letter name and one with a two-letter name,
      // so the letters inside the SUM formula are tested for both. The total is 1.250 + 20.005 =
      // 21.255.
      fields.push_back({name, FieldType::kNumeric, 10, 3});
      r1.push_back(num(1250, 3));   // 1.250
      r2.push_back(num(20005, 3));  // 20.005
    } else if (i == 3 || i == 60) {
      fields.push_back({name, FieldType::kNumeric, 8, 0});
      // The total is 1200 + 34 = 1234, large enough for the separator in the total's format to
      // matter.
      r1.push_back(num(1200, 0));
      r2.push_back(num(34, 0));
    } else if (i == 4) {
      fields.push_back({name, FieldType::kDate});
      r1.push_back(Value::date(core::Date::from_ymd(2024, 3, 1).value()));
      // A default-made date is an empty one, so the export also meets a date column with a blank.
      r2.push_back(Value::date(core::Date()));
    } else if (i == 6) {
      fields.push_back({name, FieldType::kLogical});
      r1.push_back(Value::logical(true));
      r2.push_back(Value::logical(false));
    } else {
      fields.push_back({name, FieldType::kCharacter, 4});
      r1.push_back(Value::text("a" + std::to_string(i)));
      r2.push_back(Value::text("b" + std::to_string(i)));
    }
    // The record to be deleted repeats the values of r1, so copying it by mistake would show in
    // the totals: 22.505 in place of 21.255, and 2434 in place of 1234.
    gone.push_back(i == 1 ? Value::text("999999") : r1.back());
  }
  // The deleted record stands between the two good ones, so the export has to close the gap: r2,
  // third in the table, belongs in row 4.
  const std::string wide = make_table("wide", fields, {r1, gone, r2}, {2});
  app_.host().answer_box(ui::Answer::kOk, std::string(temp::kWorkbookReady));
  // The path gets trailing blanks on purpose, as a padded form field would deliver it; the export
  // must still find the table.
  ASSERT_TRUE(forms::export_table(app_.program(), wide + "   ").ok());

  ASSERT_EQ(app_.host().viewer_files().size(), 1u);
  const std::string workbook = app_.host().viewer_files()[0];
  const std::string name = core::file_stem(workbook);
  // The work name is an underscore and seven capitals or digits, new for each run, so the test
  // checks its pattern and takes the name itself from the workbook.
  EXPECT_TRUE(std::regex_match(name, std::regex("_[A-Z0-9]{7}"))) << name;
  EXPECT_EQ(workbook, app_.data_dir() + name + ".xlsx");
  EXPECT_EQ(work_files(), std::vector<std::string>{name + ".xlsx"});  // the work table is gone

  Sheet s(core::read_file(app_.env(), workbook).value());
  EXPECT_EQ(s.text("A1"), "F1");
  EXPECT_EQ(s.text("E1"), "F5");  // NOTES is left out
  EXPECT_EQ(s.text("BC1"), "F55");
  EXPECT_EQ(s.text("BH1"), "F60");
  EXPECT_EQ(s.cell.count("BI1"), 0u);
  // The values of the memo field all contain "memo", so a single hit would mean that memo text had
  // reached the workbook.
  for (const std::string& t : s.shared) EXPECT_EQ(t.find("memo"), std::string::npos) << t;
  // The headings are in row 1 and the data begin in row 3; row 2 has no cell.
  EXPECT_EQ(s.cell.count("A2"), 0u);

  // Two records (the deleted one is not copied), then the totals.
  EXPECT_EQ(s.text("A3"), "000123");
  EXPECT_EQ(s.text("A4"), "004500");
  EXPECT_EQ(s.format("A3"), "@");
  // The totals row has cells just under numeric columns, so a text column ends with its last
  // record.
  EXPECT_EQ(s.cell.count("A5"), 0u);
  for (const std::string col : {"B", "BC"}) {
    EXPECT_EQ(s.format(col + "3"), "0.000") << col;
    // The formula spans the data rows, 3 to 4, and its result is stored beside it, so the sum can
    // be read without a recalculation.
    EXPECT_NE(s.cell[col + "5"].find("<f>SUM(" + col + "3:" + col + "4)</f><v>21.255</v>"),
              std::string::npos)
        << s.cell[col + "5"];
    // The totals get a thousands separator, the records above them do not; the decimals follow the
    // field, three here and none for C and BH.
    EXPECT_EQ(s.format(col + "5"), "#,##0.000") << col;
  }
  for (const std::string col : {"C", "BH"}) {
    EXPECT_EQ(s.format(col + "3"), "0") << col;
    EXPECT_NE(s.cell[col + "5"].find("<v>1234</v>"), std::string::npos) << s.cell[col + "5"];
    EXPECT_EQ(s.format(col + "5"), "#,##0") << col;
  }
  EXPECT_EQ(s.format("D3"), "yyyy/mm/dd;@");
  EXPECT_EQ(s.cell.count("D5"), 0u);
  EXPECT_EQ(s.format("F3"), "@");  // logical
  EXPECT_EQ(s.cell.count("F5"), 0u);
  // In a sheet header &L begins the left part, and in XML the ampersand is escaped, so the sheet
  // is unescaped before the search.
  EXPECT_NE(unescape(s.xml).find("<oddHeader>&L" + workbook + "</oddHeader>"),
            std::string::npos);
  // The print area reaches from the headings to the totals in row 5, and rows 1 and 2 are repeated
  // on each printed page.
  EXPECT_NE(s.parts["xl/workbook.xml"].find(name + "!$A$1:$BH$5"), std::string::npos);
  EXPECT_NE(s.parts["xl/workbook.xml"].find(name + "!$1:$2"), std::string::npos);

  // The creating notice must come first and the deleting notice last: the work table may go only
  // when the workbook has been written from it.
  const auto texts = app_.host().message_texts();
  EXPECT_EQ(texts.front(), temp::kCreatingFile);
  EXPECT_EQ(texts.back(), std::string(forms::kDeletingWorkFile) + app_.data_dir() + name);
  EXPECT_TRUE(app_.failures().empty()) << app_.failures()[0];
}

TEST_F(XlExport, MissingTableAndNoRecords) {
  // The table's single record is marked deleted, so the file exists but gives the export nothing
  // to copy.
  const std::string empty =
      make_table("empty", {{"TAGNUM", FieldType::kCharacter, 8}}, {{Value::text("A")}}, {1});
  struct Case {
    std::string path;
    // The first text must match exactly. The "*" stands for a second message of which just the
    // beginning is checked, since it ends in a generated name.
    std::vector<std::string> waits;
  };
  // A missing file and a blank path end with one message before a work table is made. EMPTY.DBF is
  // written in capitals, although the table was made as empty.dbf, and must still be found.
  for (const Case& c : {Case{app_.data_dir() + "nosuch.dbf", {std::string(forms::kTableNotFound)}},
                        Case{"", {std::string(forms::kTableNotFound)}},
                        Case{app_.data_dir() + "EMPTY.DBF", {std::string(forms::kNoRecords), "*"}}}) {
    const size_t before = app_.host().messages().size();
    EXPECT_TRUE(forms::export_table(app_.program(), c.path).ok());
    std::vector<std::string> waits;
    for (size_t i = before; i < app_.host().messages().size(); ++i) {
      waits.push_back(app_.host().messages()[i].text);
    }
    ASSERT_EQ(waits.size(), c.waits.size()) << c.path;
    EXPECT_EQ(waits[0], c.waits[0]);
    if (c.waits.size() > 1) {
      EXPECT_EQ(waits[1].rfind(forms::kDeletingWorkFile, 0), 0u);
    }
    // The empty table got as far as a work table, which has to be deleted on this early way out
    // too.
    EXPECT_TRUE(work_files().empty()) << c.path;
  }
  EXPECT_TRUE(app_.host().viewer_files().empty());
  EXPECT_TRUE(app_.failures().empty());
}

// An existing workbook is replaced only after two Yes answers.
TEST_F(XlExport, ReplaceQuestions) {
  make_table("items", {{"TAGNUM", FieldType::kCharacter, 8}, {"QTY", FieldType::kNumeric, 9, 3}},
             {{Value::text("A1"), num(2500, 3)}});
  const std::string workbook = app_.data_dir() + "ITEMS.xlsx";
  data::UseOptions use;
  // temp::xlexport takes no path and works on the table selected in the main session, so the table
  // is opened there first. It stays open for all three cases.
  use.alias = "items";
  ASSERT_TRUE(app_.program().main_session().use(app_.data_dir() + "items.dbf", use).ok());
  EXPECT_EQ(temp::workbook_path(*app_.program().main_session().selected()), workbook);

  // Both questions are compared word for word, because the scripted answers below are tied to
  // these texts.
  const std::string first = "An Excel file by the name of ITEMS.xlsx\nalready exists at location:\n" +
                            app_.data_dir() + "\nDo you want to delete it now and replace it?";
  const std::string second = "This will delete the exist file:\n" + workbook + "\nAre you certain?";
  struct Case {
    std::vector<ui::Answer> answers;
    bool replaced;
  };
  for (const Case& c : {Case{{ui::Answer::kNo}, false},
                        Case{{ui::Answer::kYes, ui::Answer::kNo}, false},
                        Case{{ui::Answer::kYes, ui::Answer::kYes}, true}}) {
    // The old file is written anew for each case, so every round begins with a workbook to ask
    // about.
    ASSERT_TRUE(core::write_file_atomic(app_.env(), workbook, "old").ok());
    const size_t before = app_.host().messages().size();
    // Answers are queued in the order in which the boxes appear. The ready box is expected only
    // after two Yes answers; queued in the other cases, it would be left over.
    app_.host().answer_box(c.answers[0], first);
    if (c.answers.size() > 1) app_.host().answer_box(c.answers[1], second);
    if (c.replaced) app_.host().answer_box(ui::Answer::kOk, std::string(temp::kWorkbookReady));
    EXPECT_TRUE(temp::xlexport(app_.program()).ok());

    std::vector<const ui::HeadlessHost::Message*> boxes;
    for (size_t i = before; i < app_.host().messages().size(); ++i) {
      if (app_.host().messages()[i].kind == Kind::kBox) boxes.push_back(&app_.host().messages()[i]);
    }
    ASSERT_GE(boxes.size(), c.answers.size());
    EXPECT_EQ(boxes[0]->icon, ui::Icon::kQuestion);
    EXPECT_EQ(boxes[0]->buttons, ui::Buttons::kYesNo);
    // Button 2 is No, so pressing Enter without reading does not delete the file; the second
    // question keeps the same default.
    EXPECT_EQ(boxes[0]->default_button, 2);  // No
    if (c.answers.size() > 1) {
      EXPECT_EQ(boxes[1]->icon, ui::Icon::kExclamation);
      EXPECT_EQ(boxes[1]->buttons, ui::Buttons::kYesNo);
      EXPECT_EQ(boxes[1]->default_button, 2);
    }
    const std::string now = core::read_file(app_.env(), workbook).value();
    // "old" must survive any No, including one that follows a first Yes: nothing may be deleted
    // between the two questions.
    EXPECT_EQ(now == "old", !c.replaced);
    if (c.replaced) {
      EXPECT_EQ(Sheet(now).text("A3"), "A1");
    }
  }
  // The three runs together opened one workbook, the replaced one; a refused run opens nothing.
  EXPECT_EQ(app_.host().viewer_files(), std::vector<std::string>{workbook});
  EXPECT_TRUE(app_.failures().empty()) << app_.failures()[0];
}

TEST_F(XlExport, NothingSelected) {
  // The fixture opens no table in the main session, so the routine has nothing selected. It says
  // so in a box and still returns ok, as this is no failure of the program.
  app_.host().answer_box(ui::Answer::kOk, std::string(temp::kNoTableSelected));
  EXPECT_TRUE(temp::xlexport(app_.program()).ok());
  EXPECT_TRUE(app_.host().viewer_files().empty());
  EXPECT_TRUE(app_.failures().empty()) << app_.failures()[0];
}

// Each file change of the export failing in turn: the export stops there with the
// reason, claims no success, opens nothing, and still deletes its work table. (The
// loop's boxes are unscripted: the host answers them with OK and notes a failure of
// its own, which this test does not read.)
TEST(XlExportFaults, FirstErrorStopsTheExport) {
  // The app works through `env`, which can make a chosen file change fail. The test lists and
  // cleans up through `base` underneath, so its own file changes are neither counted nor made to
  // fail.
  core::MemoryEnv base;
  core::FaultEnv env(&base);
  testing_support::AppFixture app(env, "/work");
  const std::string items = app.data_dir() + "items.dbf";
  ASSERT_TRUE(table::create_table(app.catalog(), items,
                                  {{"TAGNUM", FieldType::kCharacter, 8},
                                   {"QTY", FieldType::kNumeric, 9, 3}})
                  .ok());
  {
    // The block ends the life of this table handle before the export opens the same file.
    auto t = app.catalog().open(items);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE((*t)->append(std::vector<table::FieldValue>{{0, Value::text("A1"), false},
                                                             {1, num(5, 0), false}})
                    .ok());
  }
  auto work_files = [&] {
    std::vector<std::string> out;
    const auto entries = base.list(app.data_dir()).value();
    for (const auto& e : entries) {
      if (e.name[0] == '_') out.push_back(e.name);
    }
    return out;
  };
  // A first run without a fault finds out how many file changes an export makes. The reset comes
  // just before it, so that creating and filling the table is not counted.
  app.host().answer_box(ui::Answer::kOk, std::string(temp::kWorkbookReady));
  env.reset();
  ASSERT_TRUE(forms::export_table(app.program(), items).ok());
  const int mutations = env.mutation_count();
  // Guards the loop below: with a count of zero it would run no round and the test would pass
  // without testing anything.
  ASSERT_GT(mutations, 3);
  // The good run leaves its workbook behind; it is removed so that work_files() later shows the
  // remains of the current round alone.
  for (const std::string& f : work_files()) ASSERT_TRUE(base.remove(app.data_dir() + f).ok());

  for (int i = 1; i <= mutations; ++i) {
    // The host collects messages and opened files over all rounds, so each round remembers where
    // its own begin.
    const size_t before = app.host().messages().size();
    const size_t opened = app.host().viewer_files().size();
    env.fail_at(i);
    (void)forms::export_table(app.program(), items);  // the routine's failures are shown only
    // Confirms that the chosen change was really reached; otherwise the round would have examined
    // an export that simply succeeded.
    EXPECT_TRUE(env.fired());
    std::vector<std::string> boxes;
    ui::Icon last_icon = ui::Icon::kNone;
    for (size_t m = before; m < app.host().messages().size(); ++m) {
      if (app.host().messages()[m].kind == Kind::kBox) {
        boxes.push_back(app.host().messages()[m].text);
        last_icon = app.host().messages()[m].icon;
      }
    }
    ASSERT_FALSE(boxes.empty()) << "mutation " << i;
    // The error must be the last box, so that no message of success follows it.
    EXPECT_EQ(boxes.back().rfind(forms::kExportErrorHeading, 0), 0u) << boxes.back();
    EXPECT_EQ(last_icon, ui::Icon::kStop) << "mutation " << i;
    // A failure before the work table's deletion: one box, nothing opened, no
    // workbook. The deletion's own failure comes after a finished workbook.
    const bool deletion_failed = boxes.size() == 2 && boxes[0] == temp::kWorkbookReady;
    EXPECT_TRUE(boxes.size() == 1 || deletion_failed) << "mutation " << i << ": " << boxes[0];
    EXPECT_EQ(app.host().viewer_files().size(), opened + (deletion_failed ? 1 : 0));
    for (const std::string& f : work_files()) {
      // The length is tested first because size() - 5 is unsigned and would wrap round for a
      // shorter name.
      const bool workbook = f.size() > 5 && f.substr(f.size() - 5) == ".xlsx";
      EXPECT_TRUE(deletion_failed) << "mutation " << i << " left " << f;
      if (!workbook) {
        // A work table that could not be deleted must be named in the error box, so that the user
        // knows which file is left.
        EXPECT_NE(boxes.back().find(f), std::string::npos) << f << ": " << boxes.back();
      }
      // Each round has to start from a clean folder, or files left by this one would be blamed on
      // the next.
      ASSERT_TRUE(base.remove(app.data_dir() + f).ok());
    }
  }
}

// The dialog: the remembered path, the file chooser, Continue (the dialog stays open),
// and the path stored only when Continue found the table.
TEST_F(XlExport, DialogRemembersTheLastTableFound) {
  const std::string items = make_table("items", {{"TAGNUM", FieldType::kCharacter, 8}},
                                       {{Value::text("A1")}});
  // The file chooser's answers are used in order: the first click on cmdselect gets the table, the
  // second is cancelled and leaves the name blank.
  app_.host().answer_file(items);
  // One ready box is enough, since the second Continue runs with the blank name and ends in the
  // not-found message.
  app_.host().answer_box(ui::Answer::kOk, std::string(temp::kWorkbookReady));
  app_.host().answer_cancel();  // the second choice: cancelled
  ui::Script first;
  first.then([](ui::Form& f) { EXPECT_EQ(f.caption(), "XLEXPORT"); })
      .click("cmdselect")
      .then([&](ui::Form& f) {
        EXPECT_EQ(core::trim_right(f.find("txtfilename")->value().as_text()), items);
      })
      .click("cmdcontinue")
      .then([](ui::Form& f) { EXPECT_TRUE(f.is_open()); })
      .click("cmdselect")
      .then([](ui::Form& f) { EXPECT_EQ(f.find("txtfilename")->value_text().find_first_not_of(' '), std::string::npos); })
      .click("cmdcontinue")
      .click("cmdexit");
  // The script must be registered before open(), which plays it while the dialog is up; its last
  // click, cmdexit, closes the dialog.
  app_.host().when_opens("forms/xlexport", first);
  ASSERT_TRUE(app_.host().open("forms/xlexport").ok());
  EXPECT_EQ(app_.host().viewer_files().size(), 1u);
  // The dialog opens xlsfile for the remembered path and must not leave it open in the main
  // session.
  EXPECT_EQ(app_.program().main_session().find("xlsfile"), nullptr);

  // The second opening shows the path of the first Continue. The blank name of the second one
  // found no table and so did not overwrite it.
  ui::Script again;
  again.then([&](ui::Form& f) {
         EXPECT_EQ(core::trim_right(f.find("txtfilename")->value().as_text()), items);
       })
      .click("cmdexit");
  app_.host().when_opens("forms/xlexport", again);
  ASSERT_TRUE(app_.host().open("forms/xlexport").ok());
  // The messages of both openings are still there, so the not-found notice of the blank Continue
  // can be looked for at the end.
  const auto waits = app_.host().message_texts();
  EXPECT_NE(std::find(waits.begin(), waits.end(), std::string(forms::kTableNotFound)), waits.end());
  EXPECT_TRUE(app_.failures().empty()) << app_.failures()[0];
}

}  // namespace
