/*
 * Runs report layouts over fixture items, draws the resulting documents through the Qt renderers
 * as PDF, PNG and printer output, and reads that output back. Where a command-line tool does the
 * reading, the test skips if the tool is not installed; its output goes through a helper that
 * cleans it into lines before comparison. Those tests write real files in a temporary folder,
 * because another process has to open them. The last test needs no tool: it renders into an
 * in-memory environment and checks the bytes themselves.
 */
#include "platform/qtui/report_render.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPrinter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>

#include "platform/core/memory_env.h"
#include "platform/report/barcode.h"
#include "platform/report/engine.h"
#include "tests/platform/report/report_fixture.h"

namespace {

using namespace report_test;

// Qt's fonts need an application object: the binary's QApplication is made before
// the first test by the environment of qt_fixture.cpp.
#define REQUIRE_APPLICATION() \
  ASSERT_NE(QCoreApplication::instance(), nullptr) << "no QApplication: qt_fixture.cpp is missing"

// Gives the standard output of `cmd`, with its error output dropped. The exit status is not looked
// at: a command that cannot start or prints nothing gives an empty string, which then fails the
// caller's comparison. The shell splits the command, so a path placed in it must hold no blanks.
std::string run(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r")) {
    char buf[512];
    // A line longer than the buffer arrives in several pieces, which appending joins again.
    while (fgets(buf, sizeof buf, p) != nullptr) {
      out += buf;
    }
    pclose(p);
  }
  return out;
}

// The non-empty lines of `text` with runs of blanks made one blank.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::string c;
    for (char ch : line) {
      // The form feed counts as a blank because pdftotext puts one at each page break, where it
      // would stick to the next page's first line. So "\f  Type   CHAINS  5.250 " becomes "Type
      // CHAINS 5.250".
      const bool blank = ch == ' ' || ch == '\t' || ch == '\f';
      if (blank && (c.empty() || c.back() == ' ')) {
        continue;
      }
      c += blank ? ' ' : ch;
    }
    while (!c.empty() && c.back() == ' ') {
      c.pop_back();
    }
    if (!c.empty()) {
      out.push_back(c);
    }
  }
  return out;
}

// A failed run is recorded as a test failure and gives an empty document, so callers can go on
// without taking the value of an error.
report::Document grouped_document(const std::vector<Item>& items) {
  // The name given here comes back as the PDF's title in the document information test.
  const report::Layout layout = layout_of(readme_example(0), "rinvloc");
  auto source = item_source(items);
  auto doc = report::run_report(layout, *source);
  EXPECT_TRUE(doc.ok()) << doc.status().to_string();
  return doc.ok() ? std::move(doc).value() : report::Document();
}

// The first two texts are expected back as the PDF's Creator and Subject.
const report::PdfSettings kSettings{"Owl County Road Department", "Pdf Output", ""};

TEST(ReportPdf, GroupedReportGivesItsLinesInOrder) {
  REQUIRE_APPLICATION();
  if (!testing_support::have_tool("pdftotext")) {
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  }
  testing_support::TempDir dir;
  const std::string path = dir.file("QMRMAST.pdf");
  const report::Document doc = grouped_document(grouped_items());
  ASSERT_TRUE(qtui::render_pdf(*core::posix_env(), path, doc, kSettings).ok());
  // Compared without blanks: how pdftotext spaces a letter-spaced title is its own.
  std::vector<std::string> got = lines(run("pdftotext -layout " + path + " -"));
  // The totals follow from the items: 12.500 + 4.000 = 16.500 for BRAKES, with 30.000 of FILTERS
  // 46.500 for GARAGE, and with YARD's 5.250 the final 51.750.
  std::vector<std::string> expected = {"Owl County Road Department",
                                       "R e p o r t B y L o c a t i o n",
                                       "Item Description On Hand",
                                       "Location GARAGE",
                                       "BP-100 Brake pad 12.500",
                                       "BP-200 Brake shoe 4.000",
                                       "Type BRAKES 16.500",
                                       "FL-10 Oil filter 30.000",
                                       "Type FILTERS 30.000",
                                       "Total for GARAGE 46.500",
                                       "Location YARD",
                                       "SN-5 Snow chain 2.000",
                                       "SN-6 Tire chain 3.250",
                                       "Type CHAINS 5.250",
                                       "Total for YARD 5.250",
                                       "All locations, 5 items 51.750",
                                       "Page 1 of 1"};
  for (auto* list : {&got, &expected}) {
    for (std::string& line : *list) {
      line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
    }
  }
  // The search for each line starts after the previous match. Extra lines in between are allowed,
  // but a line that stands earlier than its turn is not found.
  auto at = got.begin();
  for (const std::string& want : expected) {
    at = std::find(at, got.end(), want);
    ASSERT_NE(at, got.end()) << "missing, or out of order: \"" << want << "\" in\n"
                             << ::testing::PrintToString(got);
    ++at;
  }
}

TEST(ReportPdf, DocumentInformationAndFonts) {
  REQUIRE_APPLICATION();
  if (!testing_support::have_tool("pdfinfo") || !testing_support::have_tool("pdffonts")) {
    GTEST_SKIP() << "pdfinfo / pdffonts (poppler-utils) are not installed";
  }
  testing_support::TempDir dir;
  const std::string path = dir.file("report.pdf");
  // The old content makes the render replace an existing file rather than create one.
  testing_support::write_bytes(path, "an older file of that name");
  std::vector<Item> many;
  // 150 items are enough to fill more than two pages, with 90 in the first location and 60 in the
  // second. Numbers from 1000 to 1149 have equal length, so their text order is also their numeric
  // order.
  for (int i = 0; i < 150; ++i) {
    many.push_back(
        {"P-" + std::to_string(1000 + i), "Part", i < 90 ? "GARAGE" : "YARD", "T", "1", "1"});
  }
  const report::Document doc = grouped_document(many);
  ASSERT_GT(doc.page_count(), 2);
  ASSERT_TRUE(qtui::render_pdf(*core::posix_env(), path, doc, kSettings).ok());
  const std::string info = run("pdfinfo " + path);
  // pdfinfo pads its labels to 17 characters, and the searched texts contain that padding. The
  // newline closes the value: without it a page count of 3 would also match 31.
  EXPECT_NE(info.find("Creator:         Owl County Road Department\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Subject:         Pdf Output\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           rinvloc\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Encrypted:       no\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Pages:           " + std::to_string(doc.page_count()) + "\n"),
            std::string::npos)
      << info;
  // At 72 points to the inch this is 8.5 by 11 inches.
  EXPECT_NE(info.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << info;
  const std::string second = run("pdftotext -f 2 -l 2 " + path + " -");
  EXPECT_NE(second.find("Page 2 of " + std::to_string(doc.page_count())), std::string::npos)
      << second;
  // pdffonts: name, type, encoding, emb, sub, uni, object, generation.
  const std::string fonts = run("pdffonts " + path);
  EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  const std::vector<std::string> rows = lines(fonts);
  ASSERT_GT(rows.size(), 2u) << fonts;
  // Rows 0 and 1 are the heading and its dashes, so the fonts start at row 2.
  for (size_t i = 2; i < rows.size(); ++i) {
    std::istringstream row(rows[i]);
    std::vector<std::string> words{std::istream_iterator<std::string>(row), {}};
    ASSERT_GE(words.size(), 5u) << rows[i];
    // Counted from the end because a type such as "CID TrueType" is two words. The object takes
    // two numbers, so in "yes yes yes 12 0" the fifth word from the end is emb.
    EXPECT_EQ(words[words.size() - 5], "yes") << "not embedded: " << rows[i];
  }
}

TEST(ReportPng, Code128LabelsDecodeToTheirItems) {
  REQUIRE_APPLICATION();
  if (!testing_support::have_tool("zbarimg")) {
    GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  }
  const report::Layout layout = layout_of(readme_example(1), "jlab3");
  // The three codes cover hyphens, a blank inside the code and digits with leading zeros, all of
  // which must survive decoding.
  auto source = item_source({{"ART-4711-0042", "Wiper blade", "GARAGE", "T", "1", "1"},
                             {"BP-100 LH", "Brake pad", "GARAGE", "T", "1", "1"},
                             {"000123", "Fuse", "GARAGE", "T", "1", "1"}});
  // The barcode object has to be in the source before the run. In spite of its name, the symbols
  // read back below are Code 128.
  source->set_object("loEAN13",
                     data::ObjectRef("Barcode", std::make_shared<report::BarcodeObject>()));
  auto doc = report::run_report(layout, *source);
  ASSERT_TRUE(doc.ok()) << doc.status().to_string();
  auto pages = qtui::render_png(*doc, 300);
  ASSERT_TRUE(pages.ok()) << pages.status().to_string();
  ASSERT_EQ(pages->size(), 1u);
  testing_support::TempDir dir;
  const std::string path = dir.file("labels.png");
  testing_support::write_bytes(path, pages->front());
  std::vector<std::string> symbols = lines(run("zbarimg --quiet " + path));
  // The order in which zbarimg finds the symbols on the page is not part of the test, so both
  // sides are compared sorted.
  std::sort(symbols.begin(), symbols.end());
  EXPECT_EQ(symbols, (std::vector<std::string>{"CODE-128:000123", "CODE-128:ART-4711-0042",
                                               "CODE-128:BP-100 LH"}));
}

TEST(ReportPrinter, PrintsEveryPageAtTheDocumentsSize) {
  REQUIRE_APPLICATION();
  if (!testing_support::have_tool("pdfinfo") || !testing_support::have_tool("pdftotext")) {
    GTEST_SKIP() << "pdfinfo / pdftotext (poppler-utils) are not installed";
  }
  testing_support::TempDir dir;
  report::Document doc = grouped_document(grouped_items());
  // 612 x 792 becomes 792 x 612, so the check below fails if the printer keeps a paper size of its
  // own.
  std::swap(doc.page_width, doc.page_height);  // drawn on landscape paper
  QPrinter printer(QPrinter::HighResolution);
  // PDF output lets QPrinter work on a machine that has no printer.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir.file("printed.pdf")));
  ASSERT_TRUE(qtui::render_to_printer(printer, doc).ok());
  const std::string info = run("pdfinfo " + dir.file("printed.pdf"));
  EXPECT_NE(info.find("Page size:       792 x 612 pts"), std::string::npos) << info;
  const std::string text = run("pdftotext " + dir.file("printed.pdf") + " -");
  EXPECT_NE(text.find("Total for YARD"), std::string::npos) << text;
}

TEST(ReportRenderer, WritesThroughTheEnv) {
  REQUIRE_APPLICATION();
  core::MemoryEnv env;
  ASSERT_TRUE(core::write_file_atomic(env, "/QMRAUD.pdf", "old").ok());
  qtui::ReportRenderer renderer(env);
  const report::Document doc = grouped_document(grouped_items());
  ASSERT_TRUE(renderer.write_pdf(doc, "/QMRAUD.pdf", kSettings).ok());
  const std::string pdf = core::read_file(env, "/QMRAUD.pdf").value();
  // Searching backwards from position 0 can match only at the start, so this means "begins with".
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  // The end marker is the last thing in a PDF, so its six bytes show that the file was written to
  // the end.
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
  auto listing = env.list("/");
  ASSERT_TRUE(listing.ok());
  EXPECT_EQ(listing->size(), 1u) << "a temporary file was left behind";
  auto pngs = renderer.png_pages(doc, 72);
  ASSERT_TRUE(pngs.ok());
  ASSERT_EQ(pngs->size(), 1u);
  EXPECT_EQ(pngs->front().rfind("\x89PNG", 0), 0u);
  EXPECT_EQ(renderer.png_pages(doc, 5000).status().code(), core::StatusCode::kInvalidArgument);
}

}  // namespace
