// The table list report: the module entries and their filters, the layouts over the
// shipped table list, and the form's destinations.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "app/forms/selfiles.h"
#include "app/temp/hvljidx.h"
#include "app/temp/hvljv9_app.h"
#include "platform/core/memory_env.h"
#include "platform/core/path.h"
#include "platform/report/page_model.h"
#include "tests/support/app_fixture.h"
#include "tests/support/xlsx_reader.h"

namespace {

using namespace testing_support::xlsx;

TEST(SelfilesRules, FiltersAndLayouts) {
  struct Case {
    const char* entry;
    const char* filter;
    const char* layout;
  };
  // The entry shown to the user need not resemble the field it filters on: A/R tests invoice and
  // Fixed Asset Inventory tests inv. The blanks after A/R check that a padded entry is still
  // recognised. All excludes by skipit, while a module includes by its own flag.
  for (const Case& c : {Case{"All", "skipit <> \"Y\"", "filestat"},
                        Case{"QMR", "qmr = \"Y\"", "filest1"},
                        Case{"A/R  ", "invoice = \"Y\"", "filest1"},
                        Case{"Fixed Asset Inventory", "inv = \"Y\"", "filest1"}}) {
    auto f = forms::module_filter(c.entry);
    // The assertion must come before *f, since the value may be read only when the status is ok.
    ASSERT_TRUE(f.ok()) << c.entry;
    EXPECT_EQ(*f, c.filter);
    EXPECT_EQ(forms::module_layout(c.entry), c.layout);
  }
  // An unknown entry must be an error, so that a misspelt module does not pass for a choice with
  // no restriction.
  EXPECT_EQ(forms::module_filter("Sewer").status().code(), core::StatusCode::kNotFound);
  // Pins the length of the module list; adding or removing a module means changing this number
  // too.
  EXPECT_EQ(forms::kModules.size(), 18u);
}

// Runs the form on the shipped table list in an in-memory file system. The expected names are read
// straight from the table, so they do not depend on the filters and layouts under test.
class Selfiles : public ::testing::Test {
 protected:
  Selfiles() : app_(mem_, "/work"), renderer_(app_.renderer()) {
    // The table has to be installed before its index can be built, and the constructor uses EXPECT
    // because gtest's fatal assertions do not compile there.
    app_.install("filestat");
    // The list's tag, as the index rebuild makes it.
    EXPECT_TRUE(
        temp::run_index_program(app_.program(), *temp::find_index_program("temp/filestat")).ok());
    // The PDF name the form proposes lies in this folder, so it must exist before Create File
    // writes there.
    EXPECT_TRUE(mem_.create_dir("/work/pdffiles").ok());
  }

  // The shipped list's table names for which `keep` holds, in name order.
  std::vector<std::string> listed(const std::function<bool(table::Table&, uint32_t)>& keep) {
    // Records are numbered from 1 and read in stored order, without index or filter; the sort
    // below puts the names in the order the reports must show.
    auto t = app_.catalog().open(app_.table_path("filestat")).value();
    std::vector<std::string> out;
    for (uint32_t r = 1; r <= t->record_count(); ++r) {
      if (keep(*t, r)) {
        out.emplace_back(core::trim_right(t->value(r, *t->field_index("tablename")).value().as_text()));
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // The value is trimmed before the comparison, so a padded Y counts as set, while a blank or any
  // other letter counts as not set.
  static bool flag(table::Table& t, uint32_t r, const char* field) {
    return core::trim_right(t.value(r, *t.field_index(field)).value().as_text()) == "Y";
  }

  // The table names a workbook of the list holds in column A, rows 3 on.
  static std::vector<std::string> workbook_tables(const std::string& bytes) {
    auto parts = unzip(bytes);
    auto c = cells(parts["xl/worksheets/sheet1.xml"]);
    std::vector<std::string> shared;
    const std::string& sst = parts["xl/sharedStrings.xml"];
    // The lazy group stops at the first closing tag, so each text is taken singly. Its position,
    // counted from 0, is the number by which a cell refers to it.
    const std::regex si("<t[^>]*>(.*?)</t>");
    for (auto it = std::sregex_iterator(sst.begin(), sst.end(), si); it != std::sregex_iterator();
         ++it) {
      shared.push_back(unescape((*it)[1]));
    }
    std::vector<std::string> out;
    // The names are read downwards until column A has no cell, so the first gap ends the list.
    for (int row = 3; c.count("A" + std::to_string(row)) > 0; ++row) {
      std::smatch m;
      const std::string& cell = c["A" + std::to_string(row)];
      if (std::regex_search(cell, m, std::regex("<v>([0-9]+)</v>"))) {
        // The cell holds an index, not the name. at() throws on an index outside the shared
        // strings instead of reading past them.
        out.push_back(shared.at(static_cast<size_t>(std::stoi(m[1]))));
      }
    }
    return out;
  }

  // mem_ must stay declared first and app_ second: members are built in this order, app_ works on
  // mem_, and renderer_ refers to an object obtained from app_.
  core::MemoryEnv mem_;
  testing_support::AppFixture app_;
  testing_support::RecordingRenderer& renderer_;
};

// "QMR" goes through filest1 and lists the module's tables; "All" goes through filestat
// and leaves out the tables marked skipit. The form stays open after "Create File",
// "Screen" and "Printer".
TEST_F(Selfiles, ModuleAndAllThroughTheirLayouts) {
  const auto qmr = listed([](table::Table& t, uint32_t r) { return flag(t, r, "qmr"); });
  const auto all = listed([](table::Table& t, uint32_t r) { return !flag(t, r, "skipit"); });
  // xlsfile is flagged for QMR and also marked skipit, so it must appear in the first listing and
  // be missing from the second. Without such a table a mix-up of the two filters could go
  // unnoticed.
  ASSERT_NE(std::find(qmr.begin(), qmr.end(), "xlsfile"), qmr.end());
  ASSERT_EQ(std::find(all.begin(), all.end(), "xlsfile"), all.end());

  // The rendered texts also hold headings. Only texts made up wholly of small letters, digits and
  // underscores count as table names, so "Module: QMR" drops out by its capitals, colon and blank.
  auto rows_printed = [this] {
    std::vector<std::string> names;
    for (const std::string& t : renderer_.texts) {
      if (std::regex_match(t, std::regex("[a-z0-9_]+"))) names.push_back(t);
    }
    return names;
  };
  // The answer to the print dialog is queued now, well before cmdprinter asks for it.
  app_.host().answer_print(ui::PrintSettings{"Garage", 1});
  ASSERT_TRUE(app_.program().runtime().run_routine("temp/selfiles").ok());
  ui::FormDriver f = app_.host().form("forms/selfiles");
  ASSERT_NE(f.form(), nullptr);
  EXPECT_EQ(f.form()->caption(), "HVL Table Listing");
  EXPECT_EQ(f.text("cboselmod"), "All");
  EXPECT_EQ(core::trim_right(f.form()->find("pdffilename")->value().as_text()),
            "/work/pdffiles/SELFILES.pdf");
  f.choose("cboselmod", "QMR");
  f.click("cmdpdf");
  EXPECT_TRUE(f.form()->is_open());
  ASSERT_EQ(renderer_.names.size(), 1u);
  EXPECT_EQ(renderer_.names[0], "filest1");
  EXPECT_EQ(rows_printed(), qmr);
  EXPECT_NE(std::find(renderer_.texts.begin(), renderer_.texts.end(), "Module: QMR"),
            renderer_.texts.end());

  // The choice is changed in the open form, so filter and layout must be worked out anew at each
  // click and not once at opening. The comparison with `all` would also fail if rows of the QMR
  // run were still counted.
  f.choose("cboselmod", "All");
  f.click("cmdpdf");
  ASSERT_EQ(renderer_.names.size(), 2u);
  EXPECT_EQ(renderer_.names[1], "filestat");
  EXPECT_EQ(rows_printed(), all);

  f.click("cmdscreen");
  f.click("cmdprinter");
  EXPECT_TRUE(f.form()->is_open());
  // A dynamic_cast to a reference throws if the form is of another class, so the test cannot go on
  // with a wrong object.
  auto& form = dynamic_cast<libs::rptform&>(*f.form());
  // The filter of a run must be taken off afterwards, or it would still narrow the table for the
  // next destination.
  EXPECT_FALSE(form.session().find("filestat")->has_filter());
  f.click("cmdexit");
  EXPECT_EQ(app_.program().runtime().find_form("forms/selfiles"), nullptr);
  // All was still chosen for Screen, hence filestat as the title.
  ASSERT_EQ(app_.host().previews().size(), 1u);
  EXPECT_EQ(app_.host().previews()[0].title, "filestat");
  ASSERT_EQ(app_.host().printed().size(), 1u);
  // The chosen printer is used for this job and also kept as the program's printer setting.
  EXPECT_EQ(app_.host().printed()[0].settings.printer, "Garage");
  EXPECT_EQ(app_.program().printer().printer, "Garage");
  // Two clicks on Create File give two entries with the same path; Screen and Printer must add
  // none.
  EXPECT_EQ(renderer_.paths, (std::vector<std::string>{"/work/pdffiles/SELFILES.pdf",
                                                        "/work/pdffiles/SELFILES.pdf"}));
  // The variables the form works with must be gone after the exit, so that a later run does not
  // find old values.
  EXPECT_FALSE(app_.program().vars().exists("selmod"));
  EXPECT_FALSE(app_.program().vars().exists("pdffilename"));
  EXPECT_TRUE(app_.failures().empty()) << app_.failures()[0];
}

// "Create XLS File" opens the workbook of the list, unsaved, and closes the form.
TEST_F(Selfiles, CreateXlsFileClosesTheForm) {
  const auto qmr = listed([](table::Table& t, uint32_t r) { return flag(t, r, "qmr"); });
  ASSERT_TRUE(app_.program().runtime().run_routine("temp/selfiles").ok());
  ui::FormDriver f = app_.host().form("forms/selfiles");
  f.choose("cboselmod", "QMR");
  f.click("cmdxls");
  EXPECT_EQ(app_.program().runtime().find_form("forms/selfiles"), nullptr);
  ASSERT_EQ(app_.host().viewer_files().size(), 1u);
  const std::string workbook = app_.host().viewer_files()[0];
  // rfind with position 0 tests for a prefix. Only the beginning is fixed, since the rest of the
  // name is made up at run time.
  EXPECT_EQ(workbook.rfind("/work/filest1_", 0), 0u) << workbook;  // the temporary folder
  EXPECT_EQ(workbook_tables(core::read_file(mem_, workbook).value()), qmr);
  EXPECT_TRUE(app_.failures().empty()) << app_.failures()[0];
}

// An empty PDF name is the base's refusal; a missing table list refuses the form.
TEST_F(Selfiles, RefusalsAndMissingList) {
  // The answer is tied to the expected text and queued before the click that brings up the box.
  app_.host().answer_box(ui::Answer::kOk, std::string(libs::kInvalidPdfName));
  ASSERT_TRUE(app_.program().runtime().run_routine("temp/selfiles").ok());
  ui::FormDriver f = app_.host().form("forms/selfiles");
  ASSERT_TRUE(f.form()->find("pdffilename")->set_value(core::Value::text("")).ok());
  f.click("cmdpdf");
  EXPECT_TRUE(f.form()->is_open());
  f.click("cmdexit");
  // The refusal has to come before any rendering, so no path was handed to the renderer, and the
  // form stays open for a correction.
  EXPECT_TRUE(renderer_.paths.empty());

  // The form was closed above, which ends its use of the list before the file is removed.
  ASSERT_TRUE(mem_.remove(app_.table_path("filestat")).ok());
  (void)mem_.remove(app_.data_dir() + "filestat.cdx");
  app_.host().answer_box(ui::Answer::kOk);
  // The refusal is told to the user in a box and is not an error of the routine, so the status is
  // still ok; selmod must not be left behind on this path either.
  ASSERT_TRUE(app_.program().runtime().run_routine("temp/selfiles").ok());
  EXPECT_FALSE(app_.program().vars().exists("selmod"));
  EXPECT_TRUE(app_.failures().empty()) << app_.failures()[0];
}

}  // namespace
