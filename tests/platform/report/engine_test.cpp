/*
 * Runs JSON report layouts over small in-memory tables and compares the finished pages with what
 * was worked out by hand. Most tests look at a page as its list of texts in item order, which
 * checks content, band order and page breaks together; a few also check coordinates. The labels
 * get their own test, since they are placed in a grid and carry a bar code. The last part breaks
 * one name at a time in a layout and expects the run to fail before it moves through the source at
 * all.
 */
#include "platform/report/engine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/report/barcode.h"
#include "tests/platform/report/report_fixture.h"

namespace {

using report::Document;
using report::MemorySource;
using report::TextItem;
using namespace report_test;

// Strips spaces only, at both ends; a text of nothing but spaces becomes empty. For "  a b " the
// first letter is at 2 and the last at 4, so 3 characters are kept. Once a first letter exists,
// the search for the last cannot fail.
std::string trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Trimmed so that the expected lists need not spell out the padding of numbers and fixed-width
// fields. A test that cares about padding cannot use this.
std::vector<std::string> texts(const report::Page& page) {
  std::vector<std::string> out;
  for (const std::string& s : report::page_texts(page)) {
    out.push_back(trimmed(s));
  }
  return out;
}

// The pointers lead into page.items, so the document must stay alive and unchanged while they are
// used. Items of other kinds are left out, which means an index here is not an index into
// page.items.
std::vector<const TextItem*> text_items(const report::Page& page) {
  std::vector<const TextItem*> out;
  for (const report::Item& item : page.items) {
    if (const auto* t = std::get_if<TextItem>(&item)) {
      out.push_back(t);
    }
  }
  return out;
}

// Two nested groups, type within location. When the location changes, the inner footer has to
// close before the outer one.
TEST(ReportEngine, TwoGroupLevelsWithTotalsInOrder) {
  const report::Layout layout = layout_of(readme_example(0), "rinvloc");
  auto source = item_source(grouped_items());
  auto doc = report::run_report(layout, *source);
  ASSERT_TRUE(doc.ok()) << doc.status().to_string();
  ASSERT_EQ(doc->page_count(), 1);
  // GARAGE has 12.5 + 4 = 16.5 of BRAKES and 30 of FILTERS, 46.5 together. YARD has 2 + 3.25 =
  // 5.25, and the report 51.75. Each type total starts from zero again while the location total
  // runs on.
  const std::vector<std::string> expected = {"Owl County Road Department",
                                             "R e p o r t   B y   L o c a t i o n",
                                             "Item",
                                             "Description",
                                             "On Hand",
                                             "Location GARAGE",
                                             "BP-100",
                                             "Brake pad",
                                             "12.500",
                                             "BP-200",
                                             "Brake shoe",
                                             "4.000",
                                             "Type BRAKES",
                                             "16.500",
                                             "FL-10",
                                             "Oil filter",
                                             "30.000",
                                             "Type FILTERS",
                                             "30.000",
                                             "Total for GARAGE",
                                             "46.500",
                                             "Location YARD",
                                             "SN-5",
                                             "Snow chain",
                                             "2.000",
                                             "SN-6",
                                             "Tire chain",
                                             "3.250",
                                             "Type CHAINS",
                                             "5.250",
                                             "Total for YARD",
                                             "5.250",
                                             "All locations, 5 items",
                                             "51.750",
                                             "Page 1 of 1"};
  EXPECT_EQ(texts(doc->pages[0]), expected);

  // A second layout in the same run reads the rows again from the first.
  auto again = report::run_report(layout, *source);
  ASSERT_TRUE(again.ok());
  // Equal texts also show that the totals start afresh: sums carried over from the first run would
  // end at 103.5 instead of 51.75.
  EXPECT_EQ(texts(again->pages[0]), expected);
}

// Pages of 7 band heights: a group that runs over a page break repeats its header,
// footers see the rows they close, page totals reset per page, _PAGETOTAL is known.
TEST(ReportEngine, PageBreaksRepeatHeadersAndFootersSeeTheirRows) {
  // The quantities are chosen so that each page has a different sum. The group GARAGE has eight
  // rows, more than fit under its header on the first page.
  std::vector<Item> items;
  for (int i = 1; i <= 8; ++i) {
    items.push_back({"A-" + std::to_string(i), "Part", "GARAGE", "T", std::to_string(i), "1"});
  }
  items.push_back({"B-1", "Part", "YARD", "T", "10", "1"});
  items.push_back({"B-2", "Part", "YARD", "T", "20", "1"});
  items.push_back({"B-3", "Part", "YARD", "T", "5", "1"});
  const report::Layout layout = layout_of(R"json({
    "page": {"width": 300, "height": 200, "margins": 10},
    "variables": [{"name": "page_qty", "calc": "sum", "value": "qtyhand", "reset": "page"}],
    "groups": [{"name": "loc", "expr": "loc", "repeat_header": true,
      "header": {"height": 20, "elements": [
        {"type": "text", "x": 0, "y": 0, "width": 200, "height": 20, "expr": "'Location ' + TRIM(loc)"}]},
      "footer": {"height": 20, "elements": [
        {"type": "text", "x": 0, "y": 0, "width": 200, "height": 20, "expr": "'Total for ' + TRIM(loc)"}]}}],
    "page_header": {"height": 20, "elements": [
      {"type": "label", "x": 0, "y": 0, "width": 100, "height": 20, "text": "Header"}]},
    "detail": {"height": 20, "elements": [
      {"type": "text", "x": 0, "y": 0, "width": 100, "height": 20, "expr": "TRIM(tagnum)"}]},
    "page_footer": {"height": 20, "elements": [
      {"type": "text", "x": 0, "y": 0, "width": 280, "height": 20,
       "expr": "'Page ' + LTRIM(STR(_PAGENO)) + ' of ' + LTRIM(STR(_PAGETOTAL)) + ' qty ' + LTRIM(STR(page_qty))"}]}
  })json");
  auto source = item_source(items);
  auto doc = report::run_report(layout, *source);
  ASSERT_TRUE(doc.ok()) << doc.status().to_string();
  // The total of 3 is known only after the last row has been laid out, yet the footer of page 1
  // already prints "of 3".
  ASSERT_EQ(doc->page_count(), 3);
  // The page is 200 high with margins of 10, which leaves 180; the page header and footer take 40,
  // so 140 remain for 7 bands of 20. The group header and A-1 to A-6 fill them, and the quantities
  // 1 to 6 add up to 21.
  EXPECT_EQ(texts(doc->pages[0]),
            (std::vector<std::string>{"Header", "Location GARAGE", "A-1", "A-2", "A-3", "A-4",
                                      "A-5", "A-6", "Page 1 of 3 qty 21"}));
  // The repeated header takes one of the 7 places, followed by two rows, the footer, the next
  // header and two rows. The page sum is 7 + 8 + 10 + 20 = 45. The GARAGE footer must still print
  // GARAGE, although the source has already reached YARD when the group is found to have ended.
  EXPECT_EQ(texts(doc->pages[1]),
            (std::vector<std::string>{"Header", "Location GARAGE", "A-7", "A-8", "Total for GARAGE",
                                      "Location YARD", "B-1", "B-2", "Page 2 of 3 qty 45"}));
  // YARD runs over the break as well, so its header is repeated for the single row B-3, whose 5 is
  // the whole page sum.
  EXPECT_EQ(texts(doc->pages[2]),
            (std::vector<std::string>{"Header", "Location YARD", "B-3", "Total for YARD",
                                      "Page 3 of 3 qty 5"}));
  // The page footer sits at the bottom margin whatever the page holds.
  const auto last = text_items(doc->pages[2]).back();
  EXPECT_DOUBLE_EQ(last->box.y, 200 - 10 - 20);
  // Texts 0 and 1 are the page header and the group header, so text 2 is A-1. It sits below the
  // margin of 10 and two bands of 20, at 50.
  EXPECT_DOUBLE_EQ(text_items(doc->pages[0])[2]->box.y, 10 + 20 + 20);
}

TEST(ReportEngine, GroupOnNewPage) {
  const report::Layout layout = layout_of(R"json({
    "groups": [{"name": "loc", "expr": "loc", "new_page": true,
      "header": {"height": 20, "elements": [
        {"type": "text", "x": 0, "y": 0, "width": 200, "height": 20, "expr": "TRIM(loc)"}]}}],
    "detail": {"height": 20, "elements": [
      {"type": "text", "x": 0, "y": 0, "width": 100, "height": 20, "expr": "TRIM(tagnum)"}]}
  })json");
  auto source = item_source(grouped_items());
  auto doc = report::run_report(layout, *source);
  ASSERT_TRUE(doc.ok()) << doc.status().to_string();
  // Two groups give two pages, not three: new_page must not put a break before the first group,
  // which would leave an empty page in front.
  ASSERT_EQ(doc->page_count(), 2);
  EXPECT_EQ(texts(doc->pages[0]),
            (std::vector<std::string>{"GARAGE", "BP-100", "BP-200", "FL-10"}));
  EXPECT_EQ(texts(doc->pages[1]), (std::vector<std::string>{"YARD", "SN-5", "SN-6"}));
}

// A group header and a detail band that each fit a page but not together: the header
// keeps its page rather than leaving an empty one behind.
TEST(ReportEngine, NoPageIsLeftEmpty) {
  // The page is 200 high with margins of 25, so 150 remain. Header and detail need 100 each and
  // cannot share it.
  const report::Layout layout = layout_of(R"json({
    "page": {"width": 300, "height": 200, "margins": 25},
    "groups": [{"expr": "loc", "header": {"height": 100, "elements": [
      {"type": "text", "x": 0, "y": 0, "width": 200, "height": 20, "expr": "TRIM(loc)"}]}}],
    "detail": {"height": 100, "elements": [
      {"type": "text", "x": 0, "y": 0, "width": 100, "height": 20, "expr": "TRIM(tagnum)"}]}
  })json");
  auto source = item_source({{"BP-100", "Brake pad", "GARAGE", "B", "1", "1"}});
  auto doc = report::run_report(layout, *source);
  ASSERT_TRUE(doc.ok()) << doc.status().to_string();
  // Only the detail moves on. Taking the header along would empty page 1 and still not make room
  // for both on page 2.
  ASSERT_EQ(doc->page_count(), 2);
  EXPECT_EQ(texts(doc->pages[0]), (std::vector<std::string>{"GARAGE"}));
  EXPECT_EQ(texts(doc->pages[1]), (std::vector<std::string>{"BP-100"}));
}

TEST(ReportEngine, VariablesResetPerGroupAndReport) {
  // The variables starting with g_ reset with the group loc, while r_count has no reset and runs
  // through the whole report. r_first takes its own value again on each row, so it keeps what its
  // initial expression gave on the first row.
  const report::Layout layout = layout_of(R"json({
    "variables": [
      {"name": "g_sum", "calc": "sum", "value": "qtyhand", "reset": "loc"},
      {"name": "g_count", "calc": "count", "reset": "loc"},
      {"name": "g_avg", "calc": "average", "value": "qtyhand", "reset": "loc"},
      {"name": "g_min", "calc": "min", "value": "qtyhand", "reset": "loc"},
      {"name": "g_max", "calc": "max", "value": "qtyhand", "reset": "loc"},
      {"name": "r_count", "calc": "count"},
      {"name": "r_first", "calc": "value", "value": "r_first", "initial": "TRIM(tagnum)"}],
    "groups": [{"name": "loc", "expr": "loc",
      "footer": {"height": 20, "elements": [
        {"type": "text", "x": 0, "y": 0, "width": 50, "height": 20, "expr": "g_sum"},
        {"type": "text", "x": 50, "y": 0, "width": 50, "height": 20, "expr": "g_count"},
        {"type": "text", "x": 100, "y": 0, "width": 50, "height": 20, "expr": "g_avg"},
        {"type": "text", "x": 150, "y": 0, "width": 50, "height": 20, "expr": "g_min"},
        {"type": "text", "x": 200, "y": 0, "width": 50, "height": 20, "expr": "g_max"},
        {"type": "text", "x": 250, "y": 0, "width": 50, "height": 20, "expr": "r_count"}]}}],
    "detail": {"height": 10, "elements": []},
    "summary": {"height": 20, "elements": [
      {"type": "text", "x": 0, "y": 0, "width": 50, "height": 20, "expr": "r_count"},
      {"type": "text", "x": 50, "y": 0, "width": 50, "height": 20, "expr": "r_first"}]}
  })json");
  auto source = item_source(grouped_items());
  auto doc = report::run_report(layout, *source);
  ASSERT_TRUE(doc.ok()) << doc.status().to_string();
  // GARAGE holds 12.5, 4 and 30: sum 46.5, count 3, average 15.5, least 4, greatest 30. YARD holds
  // 2 and 3.25: sum 5.25, count 2, average 2.625. The sixth number of each footer is r_count, 3
  // and then 5, because it is not reset between groups. The detail band has height but no
  // elements, so it adds no texts.
  EXPECT_EQ(texts(doc->pages[0]),
            (std::vector<std::string>{"46.500", "3", "15.5000000", "4.000", "30.000", "3", "5.250",
                                      "2", "2.6250000", "2.000", "3.250", "5", "5", "BP-100"}));
}

// Each row followed by its ledger lines; a balance that starts from each row's
// beginning balance; a row without lines printed once.
TEST(ReportEngine, OneToManyRunningBalance) {
  auto source = item_source({{"BP-100", "Brake pad", "GARAGE", "B", "10", "1"},
                             {"BP-200", "Brake shoe", "GARAGE", "B", "4", "1"},
                             {"FL-10", "Oil filter", "GARAGE", "F", "7", "1"}});
  // The child table, whose rows the layout reaches under the alias rtranst.
  report::MemoryTable lines("rtranst", {{"TAGNUM", table::FieldType::kCharacter, 18, 0},
                                        {"QTY", table::FieldType::kNumeric, 10, 3}});
  // The lines of BP-100 are not next to each other, so the relation has to pick them out by TAGNUM
  // and keep their order. BP-200 has none.
  lines.add_row({T("BP-100", 18), N("5.000")});
  lines.add_row({T("FL-10", 18), N("-2.000")});
  lines.add_row({T("BP-100", 18), N("-3.000")});
  // The layout's "children" entry needs a one-to-many relation under this alias. The table is
  // moved in, so lines must not be used afterwards.
  ASSERT_TRUE(source->relate(std::move(lines), "tagnum", "tagnum", true).ok());
  const report::Layout layout = layout_of(R"json({
    "children": "rtranst",
    "variables": [{"name": "bal", "value": "bal + rtranst.qty", "initial": "qtyhand", "reset": "item"}],
    "groups": [{"name": "item", "expr": "tagnum",
      "header": {"height": 12, "elements": [
        {"type": "text", "x": 0, "y": 0, "width": 100, "height": 12, "expr": "'Begin ' + TRIM(tagnum) + ' ' + LTRIM(STR(qtyhand, 10, 3))"}]}}],
    "detail": {"height": 12, "elements": [
      {"type": "text", "x": 0, "y": 0, "width": 60, "height": 12, "expr": "rtranst.qty"},
      {"type": "text", "x": 60, "y": 0, "width": 60, "height": 12, "expr": "bal"}]}
  })json");
  auto doc = report::run_report(layout, *source);
  ASSERT_TRUE(doc.ok()) << doc.status().to_string();
  // BP-100 begins with 10, then 10 + 5 = 15 and 15 - 3 = 12. BP-200 has no line, so its one detail
  // shows a quantity of 0 and the untouched balance of 4. FL-10 begins again from its own 7 and
  // ends at 5, which shows that the initial expression is evaluated anew for each item.
  EXPECT_EQ(texts(doc->pages[0]),
            (std::vector<std::string>{"Begin BP-100 10.000", "5.000", "15.000", "-3.000", "12.000",
                                      "Begin BP-200 4.000", "0.000", "4.000", "Begin FL-10 7.000",
                                      "-2.000", "5.000"}));
}

TEST(ReportEngine, RunTimeConditionSkipsRows) {
  const report::Layout layout = layout_of(R"json({
    "variables": [{"name": "n", "calc": "count"}],
    "detail": {"height": 12, "elements": [
      {"type": "text", "x": 0, "y": 0, "width": 60, "height": 12, "expr": "TRIM(tagnum)"}]},
    "summary": {"height": 12, "elements": [
      {"type": "text", "x": 0, "y": 0, "width": 60, "height": 12, "expr": "n"}]}
  })json");
  auto source = item_source(grouped_items());
  // Only SN-5, with 2, fails the condition; SN-6 passes with 3.25. The count of 4 in the summary
  // shows that a skipped row does not reach the variables either.
  auto doc = report::run_report(layout, *source, {"qtyhand > 3"});
  ASSERT_TRUE(doc.ok()) << doc.status().to_string();
  EXPECT_EQ(texts(doc->pages[0]),
            (std::vector<std::string>{"BP-100", "BP-200", "FL-10", "SN-6", "4"}));

  // The expression is valid but gives a number, so it is refused as a condition and the message
  // says which expression is meant. The next one cannot be parsed at all and reports kSyntax.
  auto not_logical = report::run_report(layout, *source, {"qtyhand"});
  ASSERT_FALSE(not_logical.ok());
  EXPECT_NE(not_logical.status().message().find("the run-time condition"), std::string::npos);
  auto bad_syntax = report::run_report(layout, *source, {"qtyhand >"});
  ASSERT_FALSE(bad_syntax.ok());
  EXPECT_EQ(bad_syntax.status().code(), core::StatusCode::kSyntax);
}

// Without rows no group or detail band is printed, but the headings, the summary with its zero
// totals and the page footer still are.
TEST(ReportEngine, EmptySourceGivesOnePage) {
  const report::Layout report_layout = layout_of(readme_example(0), "rinvloc");
  auto source = item_source({});
  auto doc = report::run_report(report_layout, *source);
  ASSERT_TRUE(doc.ok()) << doc.status().to_string();
  ASSERT_EQ(doc->page_count(), 1);
  EXPECT_EQ(texts(doc->pages[0]),
            (std::vector<std::string>{
                "Owl County Road Department", "R e p o r t   B y   L o c a t i o n", "Item",
                "Description", "On Hand", "All locations, 0 items", "0.000", "Page 1 of 1"}));
  const report::Layout labels = layout_of(readme_example(1), "jlab3");
  // The bar-code object has to be there even though no label will be printed, because the names in
  // a layout are looked up before the first row.
  source->set_object("loEAN13",
                     data::ObjectRef("Barcode", std::make_shared<report::BarcodeObject>()));
  auto empty = report::run_report(labels, *source);
  ASSERT_TRUE(empty.ok()) << empty.status().to_string();
  ASSERT_EQ(empty->page_count(), 1);
  // A label layout also gives one page for an empty source, here without a single item.
  EXPECT_TRUE(empty->pages[0].items.empty());
}

TEST(ReportEngine, FieldTextsConvertFromTheCodePage) {
  // The byte E9 is an accented e in code page 1252. In the document it must appear as the two
  // UTF-8 bytes C3 A9, so the conversion depends on the code page set on the source.
  auto source = item_source({{"C-1", "Caf\xe9 filter", "GARAGE", "F", "1", "1"}});
  source->set_code_page(core::CodePage::kCp1252);
  const report::Layout layout = layout_of(R"json({
    "detail": {"height": 12, "elements": [
      {"type": "text", "x": 0, "y": 0, "width": 60, "height": 12, "expr": "desc"}]}})json");
  auto doc = report::run_report(layout, *source);
  ASSERT_TRUE(doc.ok()) << doc.status().to_string();
  EXPECT_EQ(texts(doc->pages[0]), (std::vector<std::string>{"Caf\xc3\xa9 filter"}));
}

TEST(ReportEngine, EvaluationErrorNamesElementAndRow) {
  // Adding a number to a text is an error, but IIF reaches it only where qtyhand is above 20. The
  // quantities are 12.5, 4 and 30, so the first two rows pass and the third fails. The fault thus
  // appears in the middle of the run, and the message can name the row as well as the element.
  const report::Layout layout = layout_of(R"json({
    "detail": {"height": 12, "elements": [
      {"type": "text", "name": "sum1", "x": 0, "y": 0, "width": 60, "height": 12,
       "expr": "IIF(qtyhand > 20, qtyhand + desc, 0)"}]}})json");
  auto source = item_source(grouped_items());
  auto doc = report::run_report(layout, *source);
  ASSERT_FALSE(doc.ok());
  EXPECT_NE(doc.status().message().find("element 1 (sum1) of the detail band"), std::string::npos)
      << doc.status().message();
  EXPECT_NE(doc.status().message().find("row 3 of WORKFILE"), std::string::npos)
      << doc.status().message();
}

// ---------------------------------------------------------------- labels

TEST(ReportLabels, ThreeAcrossPlacesEachLabel) {
  // Fills one sheet and starts a second, then checks a few labels against positions worked out
  // from the grid.
  const report::Layout layout = layout_of(readme_example(1), "jlab3");
  ASSERT_TRUE(layout.is_label());
  std::vector<Item> items;
  // 32 items are two more than a page of 30 holds, so the second page gets items 30 and 31.
  for (int i = 0; i < 32; ++i) {
    items.push_back(
        {"ITEM-" + std::to_string(1000 + i), "Part " + std::to_string(i), "GARAGE", "T", "1", "1"});
  }
  auto source = item_source(items);
  source->set_object("loEAN13",
                     data::ObjectRef("Barcode", std::make_shared<report::BarcodeObject>()));
  auto doc = report::run_report(layout, *source);
  ASSERT_TRUE(doc.ok()) << doc.status().to_string();
  // 720 points of page body hold 10 rows of 72-point labels: 30 labels a page.
  ASSERT_EQ(doc->page_count(), 2);
  struct Placed {
    int page;
    int index;  // on that page
    int item;
  };
  // Chosen at the edges of the grid: the first row, the start of the second, the last label of
  // page 1 and both labels of page 2. The index starts again on each page while the item number
  // runs on.
  for (const Placed& p : {Placed{0, 0, 0}, Placed{0, 1, 1}, Placed{0, 2, 2}, Placed{0, 3, 3},
                          Placed{0, 29, 29}, Placed{1, 0, 30}, Placed{1, 1, 31}}) {
    SCOPED_TRACE("label " + std::to_string(p.item));
    const auto& page = doc->pages[static_cast<size_t>(p.page)];
    // Each label adds two items, the description and then the bar code, so label n has them at 2n
    // and 2n + 1. Label 29 therefore needs at least 60 items on the page.
    ASSERT_GE(page.items.size(), static_cast<size_t>(2 * p.index + 2));
    // Labels are 189 wide with a gap of 9 and run across before they run down. Label 29 is in
    // column 2 and row 9, which gives x = 13.5 + 2 * 198 = 409.5 and y = 36 + 9 * 72 = 684. The
    // division for the row must stay an integer one.
    const double x = 13.5 + (p.index % 3) * (189 + 9);
    const double y = 36 + (p.index / 3) * 72;
    const auto& desc = std::get<TextItem>(page.items[static_cast<size_t>(2 * p.index)]);
    EXPECT_EQ(desc.text, "Part " + std::to_string(p.item));
    EXPECT_DOUBLE_EQ(desc.box.x, x + 6);
    EXPECT_DOUBLE_EQ(desc.box.y, y + 4);
    const auto& code =
        std::get<report::BarcodeItem>(page.items[static_cast<size_t>(2 * p.index + 1)]);
    EXPECT_EQ(code.data, "ITEM-" + std::to_string(1000 + p.item));
    EXPECT_DOUBLE_EQ(code.box.x, x + 6);
    EXPECT_DOUBLE_EQ(code.box.y, y + 18);
    ASSERT_FALSE(code.bars.empty());
    // The bars are in page coordinates here, not fractions of the image. They must stay within the
    // box and end above the text printed under them; the small tolerance allows for rounding.
    for (const report::RectF& bar : code.bars) {
      EXPECT_GT(bar.x, code.box.x);  // the quiet zone comes first
      EXPECT_LE(bar.x + bar.width, code.box.x + code.box.width + 1e-9);
      EXPECT_GE(bar.y, code.box.y - 1e-9);
      EXPECT_LE(bar.y + bar.height, code.text.box.y + 1e-9);
    }
    EXPECT_EQ(code.text.text, code.data);
    // The readable text is set against the bottom edge of the bar code's box.
    EXPECT_DOUBLE_EQ(code.text.box.y + code.text.box.height, code.box.y + code.box.height);
    ASSERT_NE(code.png, nullptr);
  }
  // Two labels with two items each; the unused places on the sheet leave nothing behind.
  EXPECT_EQ(doc->pages[1].items.size(), 4u);
}

// ---------------------------------------------------------------- preparation

// Reads through a MemorySource and counts how far the run got.
class CountingSource final : public report::ReportSource {
 public:
  // Keeps a reference only, so the inner source must outlive this one.
  explicit CountingSource(report::ReportSource& inner) : inner_(inner) {}
  int moves = 0;

  std::string alias() const override { return inner_.alias(); }
  std::optional<report::FieldInfo> field_info(std::string_view a,
                                              std::string_view n) const override {
    return inner_.field_info(a, n);
  }
  core::Status first() override {
    // Counted before the call is passed on, so a move that fails counts too. Only first() and
    // next() are counted; looking up fields, objects and relations is allowed before the first
    // row.
    ++moves;
    return inner_.first();
  }
  bool eof() const override { return inner_.eof(); }
  core::Status next() override {
    ++moves;
    return inner_.next();
  }
  bool has_children(std::string_view a) const override { return inner_.has_children(a); }
  core::Status first_child(std::string_view a) override { return inner_.first_child(a); }
  bool child_eof(std::string_view a) const override { return inner_.child_eof(a); }
  core::Status next_child(std::string_view a) override { return inner_.next_child(a); }
  expr::EvalContext& context() override { return inner_.context(); }
  data::ObjectRef object(std::string_view n) const override { return inner_.object(n); }

 private:
  report::ReportSource& inner_;
};

struct MissingCase {
  // Also used as the end of the test's name, so it must be made of letters and digits and be
  // different for each case.
  std::string name;
  std::string json;  // the layout; the line of `at` is the line the message must name
  // The first place where this text occurs decides the line, so it must not occur earlier in the
  // layout.
  std::string at;
  std::string where;  // the place the message names
  std::string problem;
};

class MissingNames : public ::testing::TestWithParam<MissingCase> {};

// Lines count from 1: the number of newlines before the first match, plus one. In the DetailField
// layout the quoted qty comes after two newlines, so the answer is 3. A text that is not found
// gives -1, which matches no line in a message.
int line_of(const std::string& text, const std::string& needle) {
  const size_t at = text.find(needle);
  return at == std::string::npos
             ? -1
             : 1 + static_cast<int>(
                       std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// The layout itself loads; the unknown name is found only when the run is prepared. The message
// must then say which layout, which place in it and which name, and must not mention a row.
TEST_P(MissingNames, FailBeforeTheFirstRow) {
  const MissingCase& c = GetParam();
  const report::Layout layout = layout_of(c.json, "bad");
  std::vector<Item> many;
  // With 500 rows in the source, reading any of them before the check would show in the counter.
  for (int i = 0; i < 500; ++i) {
    many.push_back({"I-" + std::to_string(i), "Part", "GARAGE", "T", "1", "1"});
  }
  auto inner = item_source(many);
  CountingSource source(*inner);
  auto doc = report::run_report(layout, source);
  ASSERT_FALSE(doc.ok());
  EXPECT_EQ(doc.status().code(), core::StatusCode::kNotFound);
  EXPECT_EQ(source.moves, 0) << "the run read rows before it failed";
  const std::string& m = doc.status().message();
  EXPECT_NE(m.find("layout 'bad'"), std::string::npos) << m;
  EXPECT_NE(m.find(c.where), std::string::npos) << m;
  EXPECT_NE(m.find(c.problem), std::string::npos) << m;
  EXPECT_EQ(m.find(", row "), std::string::npos) << "no row was read, none may be named: " << m;
  if (!c.at.empty()) {
    // The message is expected to give the file and line in the form "/layouts/bad.json:3".
    const std::string file_line = "/layouts/bad.json:" + std::to_string(line_of(c.json, c.at));
    EXPECT_NE(m.find(file_line), std::string::npos) << m << "\nwanted " << file_line;
  }
}

// Each case misspells or leaves undefined one name in a different part of a layout. The wording
// differs with the kind of name: a plain one may be a field or a variable, one with an alias only
// a field, and one starting with m. only a variable. The group without a name in
// GroupFooterVariable is reported as 'group1'. Children has no text to look for, so its line is
// not checked.
INSTANTIATE_TEST_SUITE_P(
    ReportEngine, MissingNames,
    ::testing::Values(
        MissingCase{"DetailField", R"json({"detail": {"height": 12, "elements": [
  {"type": "text", "x": 0, "y": 0, "width": 9, "height": 9, "expr": "tagnum"},
  {"type": "text", "name": "qty", "x": 0, "y": 0, "width": 9, "height": 9, "expr": "qtyhandd * 2"}]}})json",
                    "\"qty\"", "element 2 (qty) of the detail band",
                    "'qtyhandd' is neither a field of WORKFILE nor a variable"},
        MissingCase{"SummaryAliasField", R"json({"detail": {"height": 12},
 "summary": {"height": 12, "elements": [
  {"type": "text", "x": 0, "y": 0, "width": 9, "height": 9, "expr": "rtranst.qty"}]}})json",
                    "rtranst.qty", "element 1 of the summary band",
                    "'rtranst.qty' is not a field of an open alias"},
        MissingCase{"GroupFooterVariable", R"json({"groups": [{"expr": "loc",
  "footer": {"height": 12, "elements": [
   {"type": "text", "x": 0, "y": 0, "width": 9, "height": 9, "expr": "m.cftotal"}]}}]})json",
                    "m.cftotal", "footer of group 'group1'", "variable 'm.cftotal' does not exist"},
        MissingCase{"GroupExpression", R"json({"groups": [
  {"name": "bin", "expr": "loc2"}]})json",
                    "loc2", "group 'bin'", "'loc2' is neither a field"},
        MissingCase{"VariableValue", R"json({"variables": [
  {"name": "tot", "calc": "sum", "value": "qtyhnd"}]})json",
                    "qtyhnd", "variable 'tot'", "'qtyhnd' is neither a field"},
        MissingCase{"ElementCondition", R"json({"page_footer": {"height": 12, "elements": [
  {"type": "label", "x": 0, "y": 0, "width": 9, "height": 9, "text": "x", "when": "mpoopt = 2"}]}})json",
                    "mpoopt", "element 1 of the page footer, condition 'when'",
                    "'mpoopt' is neither"},
        MissingCase{"BarcodeObject", R"json({"detail": {"height": 40, "elements": [
  {"type": "barcode", "x": 0, "y": 0, "width": 90, "height": 30, "expr": "tagnum", "object": "loEAN13"}]}})json",
                    "loEAN13", "element 1 of the detail band",
                    "'loEAN13' holds no bar-code object"},
        MissingCase{"Children", R"json({"children": "rtranst", "detail": {"height": 12}})json", "",
                    "'children'", "'rtranst' is not related one-to-many to WORKFILE"}),
    [](const ::testing::TestParamInfo<MissingCase>& p) { return p.param.name; });

}  // namespace
