// The automated-ordering confirmation: the order lines and master postings it creates,
// the requisition header's total, the cells' look-ups and the item question, the
// pop-ups of the grid, and the column layout kept in HVLJG1O.MEM.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/forms/makeord2.h"
#include "app/libs/grid_memory.h"
#include "platform/data/mem_file.h"
#include "platform/ui/grid.h"
#include "tests/app/autoord/autoord_fixture.h"

namespace {

using autoord_testing::AutoOrderTest;
using autoord_testing::day;
using autoord_testing::decimal;
using autoord_testing::num;
using autoord_testing::text;
using autoord_testing::trimmed;
using Rows = std::vector<std::vector<std::string>>;
using testing_support::Vars;

// Starts each test with two vendors, 456 and 789, and one requisition header, R100 of vendor 789.
// That header is the first row of the rhead results below, so a test that leaves it alone still
// expects it there.
class Makeord2Test : public AutoOrderTest {
 protected:
  Makeord2Test() {
    app_.add("name", {{"vendorno", num("456")}, {"supnam", text("ACME SUPPLY")},
                      {"hphone", text("555-123-4567")}, {"account", text("01-200")},
                      {"acode", text("Y")}});
    app_.add("name", {{"vendorno", num("789")}, {"supnam", text("ROAD PARTS")},
                      {"hphone", text("555-987-6543")}, {"acode", text("Y")}});
    app_.add("rhead", {{"req", text("R100")}, {"supnum", num("789")},
                       {"supname", text("ROAD PARTS")}, {"comments", text("kept")}});
  }

  data::Session& session() { return selection().session(); }
  // The pointer is dereferenced unchecked: the work table must be open, so this is called from
  // scripts running inside the confirmation.
  data::Cursor& work() { return *session().find("workfile"); }

  // The blank run opens the confirmation; `script` acts in it.
  void confirm(ui::Script script) {
    // The script is set before the click because the confirmation opens during the click. The
    // tests read their results straight after this helper returns, so a script has to end with a
    // click that closes the form.
    app_.host().when_opens("forms/makeord2", std::move(script));
    app_.host().form("forms/makeord").click("cmdblank");
  }
  // The work table's rows become `rows` (its blank row the first of them).
  void put_rows(const std::vector<Vars>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
      // The first entry overwrites the blank row already in the work table and the others are
      // appended. Fields an entry does not name are left as they are.
      if (i == 0) {
        ASSERT_TRUE(work().top().ok());
      } else {
        ASSERT_TRUE(work().append().ok());
      }
      for (const auto& [field, value] : rows[i]) {
        ASSERT_TRUE(work().replace(field, value).ok()) << field;
      }
    }
    // Back to the first row, so that what the script does next does not start from the last one
    // appended.
    ASSERT_TRUE(work().top().ok());
  }
  static void set_requisition(ui::Form& f, const char* req) {
    ASSERT_TRUE(f.find("txtreq")->set_value(text(req)).ok());
  }
  void default_supplier(const char* number) {
    set("dsupnum", num(number));
    set("dsupname", text("ACME SUPPLY"));
    set("dphone", text("555-123-4567"));
  }

  // Records of a table as read from disk: the named fields of each.
  Rows table(const char* name, const std::vector<std::string>& fields) {
    Rows out;
    // Opened through the catalog and not through the form's session, so edits still pending in a
    // session cursor do not show up here.
    auto t = app_.catalog().open(app_.table_path(name));
    EXPECT_TRUE(t.ok());
    if (!t.ok()) return out;
    // Records count from 1 and are read by number, so the rows come in the order they were added,
    // not in the order of an index.
    for (uint32_t r = 1; r <= (*t)->record_count(); ++r) {
      std::vector<std::string> row;
      for (const std::string& f : fields) {
        const core::Value v = *(*t)->value(r, *(*t)->field_index(f));
        if (v.kind() == core::ValueKind::kText) {
          row.push_back(trimmed(v));
        } else if (v.kind() == core::ValueKind::kLogical) {
          row.push_back(v.as_logical() ? ".T." : ".F.");
        } else if (v.kind() == core::ValueKind::kDate) {
          // Trimming makes a blank date an empty string, as in the header R100, which has none.
          row.push_back(std::string(core::trim_right(v.as_date().dtos())));
        } else {
          row.push_back(decimal(v));
        }
      }
      out.push_back(std::move(row));
    }
    return out;
  }
};

// Seven rows go in and four lines come out: two for BOLT and one each for NUT and GASKET. The rows
// differ in what they leave blank, which shows where the line, the master and the header each take
// their values from.
TEST_F(Makeord2Test, CreatesApprovedLinesPostsThemAndTotalsTheHeader) {
  // The master already has a cost of 0.5 and the rows order at 1.25: the lines carry 1.25 while
  // the master keeps 0.5. NUT below has no cost, and its master takes the row's 0.333.
  item("BOLT", "MAIN", {{"qtyord", num("1")}, {"acost", num("0.5")}, {"supnum", num("789")},
                        {"supname", text("ROAD PARTS")}, {"desc", text("BOLT 1/2")}});
  item("NUT", "MAIN", {{"qtyhand", num("0")}, {"supnum", num("789")}});
  open_selection();
  confirm(ui::Script().then([&](ui::Form& f) {
                        set_requisition(f, "R100");
                        default_supplier("456");
                        put_rows({
                            {{"tagnum", text("BOLT")}, {"loc", text("MAIN")}, {"NOW", num("2")},
                             {"acost", num("1.25")}, {"supnum", num("789")},
                             {"supname", text("ROAD PARTS")}},
                            {{"tagnum", text("BOLT")}, {"loc", text("MAIN")}, {"NOW", num("3")},
                             {"acost", num("1.25")}, {"supnum", num("789")},
                             {"supname", text("ROAD PARTS")}},
                            {{"tagnum", text("NUT")}, {"loc", text("MAIN")}, {"NOW", num("4")},
                             {"acost", num("0.333")}, {"supnum", num("123")},
                             {"qtyhand", num("4")}},
                            {{"tagnum", text("")}, {"loc", text("MAIN")}, {"NOW", num("9")}},
                            {{"tagnum", text("WASHER")}, {"loc", text("MAIN")}, {"NOW", num("0")}},
                            {{"tagnum", text("CAP")}, {"loc", text("MAIN")}, {"NOW", num("-2")}},
                            {{"tagnum", text("GASKET")}, {"loc", text("MAIN")},
                             {"NOW", num("1")}, {"type", text("NO STOCK")}},
                        });
                      })
              .click("cmdcreate"));

  // Supplier number and name are defaulted separately: NUT keeps its 123 but gets the default
  // name, while GASKET, with neither, gets both. GASKET has no cost either, so it adds nothing to
  // the header's amount.
  EXPECT_EQ(table("rord", {"tagnum", "loc", "rcvqty", "cost", "supnum", "supname", "phone", "req",
                           "approved", "totrcvd", "pono"}),
            (Rows{{"BOLT", "MAIN", "2", "1.25", "789", "ROAD PARTS", "555-123-4567", "R100", ".T.",
                   "0", ""},
                  {"BOLT", "MAIN", "3", "1.25", "789", "ROAD PARTS", "555-123-4567", "R100", ".T.",
                   "0", ""},
                  {"NUT", "MAIN", "4", "0.333", "123", "ACME SUPPLY", "555-123-4567", "R100",
                   ".T.", "0", ""},
                  {"GASKET", "MAIN", "1", "0", "456", "ACME SUPPLY", "555-123-4567", "R100",
                   ".T.", "0", ""}}))
      << "no line for the row without item, nor for NOW 0 or below; a blank phone takes the "
         "default supplier's";
  // BOLT had 1 on order, and 1 + 2 + 3 = 6.
  EXPECT_EQ(table("raw", {"tagnum", "loc", "qtyord", "qtyhand", "acost", "supnum", "supname",
                          "acode"}),
            (Rows{{"BOLT", "MAIN", "6", "0", "0.5", "789", "ROAD PARTS", "Y"},
                  {"NUT", "MAIN", "4", "4", "0.333", "123", "", "Y"}}))
      << "two rows of one item add 5; vendor 123 with its blank name; the on-hand 0 takes 4; "
         "no master for a blank item or NO STOCK";
  // The header existed with supplier 789. Creation updates it in place: the supplier becomes the
  // default one, and the comments stay.
  EXPECT_EQ(table("rhead", {"req", "amount", "supnum", "supname", "comments"}),
            (Rows{{"R100", "7.58", "456", "ACME SUPPLY", "kept"}}))
      << "6.25 + 1.332, to the cent";
  EXPECT_EQ(app_.host().message_texts().back(), forms::kOrdersCreated);
  // The script could set the supplier variables only because they existed while the form was open;
  // once it has closed, looking them up must fail.
  for (const char* gone : {"dsupnum", "dsupname", "dtotord"}) {
    EXPECT_FALSE(app_.program().vars().get(gone).ok()) << gone;
  }
}

// The requisition number: F10 on its field draws one, and "Create Order Records" with
// the field blank draws exactly one; each header carries the order date and the
// default supplier with that vendor's budget account (blank for a vendor the master
// lacks).
TEST_F(Makeord2Test, ABlankRequisitionDrawsTheNextNumberWithTheSuppliersAccount) {
  // The counter keeps its width: 0099 gives 0100 for F10 and 0101 for the creation, and the last
  // number issued is what stays stored.
  app_.add("hvljpono", {{"lstpono", text("0099")}});
  item("BOLT", "MAIN", {{"acost", num("2")}});
  open_selection();
  confirm(ui::Script()
              .then([&](ui::Form& f) {
                // Date and supplier are set before F10 because the header is issued along with the
                // number. Header 0100 keeps vendor 999 although the default supplier changes to
                // 456 afterwards.
                ASSERT_TRUE(f.find("txtorddate")->set_value(day(2026, 4, 2)).ok());
                set("dsupnum", num("999"));
                set("dsupname", text("NOT IN MASTER"));
              })
              .focus("txtreq")
              .press("F10")
              .then([&](ui::Form& f) {
                EXPECT_EQ(trimmed(f.find("txtreq")->value()), "0100");
                // Blanking the field gives up 0100 but does not take it back: its header stays
                // with amount 0, and the creation has to draw a new number.
                set_requisition(f, "");
                default_supplier("456");
                put_rows({{{"tagnum", text("BOLT")}, {"loc", text("MAIN")}, {"NOW", num("3")},
                           {"acost", num("2")}}});
              })
              .click("cmdcreate"));
  // Only 0101 has a line, 3 at 2, hence its amount of 6. Vendor 999 is not in the vendor table, so
  // the account code of 0100 is blank.
  EXPECT_EQ(table("rhead", {"req", "date", "supnum", "supname", "code", "amount"}),
            (Rows{{"R100", "", "789", "ROAD PARTS", "", "0"},
                  {"0100", "20260402", "999", "NOT IN MASTER", "", "0"},
                  {"0101", "20260402", "456", "ACME SUPPLY", "01-200", "6"}}));
  EXPECT_EQ(table("rord", {"tagnum", "req"}), (Rows{{"BOLT", "0101"}}));
  EXPECT_EQ(table("hvljpono", {"lstpono"}), (Rows{{"0101"}}));
}

// Two presses of F10 take the counter from 00123 to 00125. The number drawn first is not used
// again, and its header remains without lines.
TEST_F(Makeord2Test, EachFTenIssuesANumberAndAHeaderAndTheLinesTakeTheLast) {
  app_.add("hvljpono", {{"lstpono", text("00123")}});
  item("BOLT", "MAIN");
  open_selection();
  std::string shown;
  confirm(ui::Script()
              .then([&](ui::Form& f) {
                ASSERT_TRUE(f.find("txtorddate")->set_value(day(2024, 5, 6)).ok());
                default_supplier("456");
                put_rows({{{"tagnum", text("BOLT")}, {"loc", text("MAIN")}, {"NOW", num("2")},
                           {"acost", num("1.5")}}});
              })
              .focus("txtreq")
              .press("F10")
              .press("F10")
              .then([&](ui::Form& f) { shown = f.find("txtreq")->value().as_text(); })
              .click("cmdcreate"));
  // Compared untrimmed: the field holds the five digits padded with blanks to ten characters.
  EXPECT_EQ(shown, "00125     ");
  EXPECT_EQ(table("hvljpono", {"lstpono"}), (Rows{{"00125"}}));
  // The total, 2 at 1.5 = 3, goes to the header whose number is in the field when the records are
  // created; 00124 stays at 0.
  EXPECT_EQ(table("rhead", {"req", "date", "supnum", "supname", "code", "amount"}),
            (Rows{{"R100", "", "789", "ROAD PARTS", "", "0"},
                  {"00124", "20240506", "456", "ACME SUPPLY", "01-200", "0"},
                  {"00125", "20240506", "456", "ACME SUPPLY", "01-200", "3"}}));
  // The line's date is the order date entered on the form.
  EXPECT_EQ(table("rord", {"tagnum", "req", "rcvdate"}), (Rows{{"BOLT", "00125", "20240506"}}));
}

// The requisition field is left blank and the only row has NOW 0. The number is drawn all the
// same, 41 becoming 42, so a header can exist with no order line behind it.
TEST_F(Makeord2Test, CreationWithoutARowToOrderStillIssuesAHeaderOfAmountZero) {
  app_.add("hvljpono", {{"lstpono", text("41")}});
  open_selection();
  confirm(ui::Script()
              .then([&](ui::Form&) {
                default_supplier("456");
                put_rows({{{"tagnum", text("BOLT")}, {"NOW", num("0")}}});
              })
              .click("cmdcreate"));
  EXPECT_EQ(table("rhead", {"req", "amount", "supnum", "supname"}),
            (Rows{{"R100", "0", "789", "ROAD PARTS"}, {"42", "0", "456", "ACME SUPPLY"}}));
  EXPECT_TRUE(table("rord", {"tagnum"}).empty());
}

// R777 has no record in rhead. Creation does not make one for a number that was typed; the order
// line still carries it.
TEST_F(Makeord2Test, TypedNumberWithoutAHeaderAndANegativeCounter) {
  app_.add("hvljpono", {{"lstpono", text("-5")}});
  item("BOLT", "MAIN");
  open_selection();
  std::string shown;
  confirm(ui::Script()
              .then([&](ui::Form& f) {
                // Typed before F10 is pressed, so the test can tell that a refused draw leaves the
                // field's text alone.
                set_requisition(f, "R777");
                put_rows({{{"tagnum", text("BOLT")}, {"loc", text("MAIN")}, {"NOW", num("1")}}});
              })
              .focus("txtreq")
              .press("F10")
              .then([&](ui::Form& f) { shown = trimmed(f.find("txtreq")->value()); })
              .click("cmdcreate"));
  EXPECT_EQ(shown, "R777") << "a negative counter issues nothing";
  EXPECT_EQ(table("hvljpono", {"lstpono"}), (Rows{{"-5"}}));
  // The one header there is belongs to another requisition, and its amount must not pick up this
  // order's total.
  EXPECT_EQ(table("rhead", {"req", "amount"}), (Rows{{"R100", "0"}}));
  EXPECT_EQ(table("rord", {"req"}), (Rows{{"R777"}}));
}

// Provokes an update conflict on the master record while the order is being created. The order
// line and the quantity on order are stored, but the header is not totalled, and the closing
// message has to say so.
TEST_F(Makeord2Test, FailedCommitLeavesTheHeaderAndSaysNotAllWereCreated) {
  item("BOLT", "MAIN", {{"qtyord", num("1")}});
  open_selection();
  // No to this question refuses the overwrite, so the other user's text stays on disk.
  app_.host().answer_box(ui::Answer::kNo, "Data has been changed by another user. Overwrite "
                                          "changes with your edits?");
  confirm(ui::Script().then([&](ui::Form& f) {
                        set_requisition(f, "R100");
                        default_supplier("456");
                        put_rows({{{"tagnum", text("BOLT")}, {"loc", text("MAIN")},
                                   {"NOW", num("2")}, {"acost", num("1")}}});
                        // An edit of the master pending here, and another user's
                        // change to the same record on disk.
                        data::Cursor& raw = *session().find("raw");
                        // The key is the item padded to 18 characters followed by the location
                        // padded to 10. The seek must find the record, or the edit below would not
                        // be on BOLT.
                        ASSERT_TRUE(raw.seek(text("BOLT              MAIN      ")).value());
                        ASSERT_TRUE(raw.replace("desc", text("MINE")).ok());
                        // This second opening of the table plays the other user. BOLT is the only
                        // item, hence record 1, and its description changes on disk after the
                        // session began its own edit.
                        auto t = app_.catalog().open(app_.table_path("raw"));
                        ASSERT_TRUE((*t)->replace(1, *(*t)->field_index("desc"), text("THEIRS"))
                                        .ok());
                      })
              .click("cmdcreate"));
  // The posting adds to the quantity on order, 1 + 2 = 3, and that survives even though the
  // description edit on the same record does not.
  EXPECT_EQ(table("raw", {"tagnum", "qtyord", "desc"}), (Rows{{"BOLT", "3", "THEIRS"}}))
      << "the quantity on order posted under the record's lock; the pending edit refused";
  EXPECT_EQ(table("rord", {"tagnum", "rcvqty"}), (Rows{{"BOLT", "2"}}));
  // Amount and supplier are as the fixture added them: the header update is not carried out after
  // the failed commit.
  EXPECT_EQ(table("rhead", {"req", "amount", "supnum"}), (Rows{{"R100", "0", "789"}}));
  EXPECT_EQ(app_.host().message_texts().back(), forms::kNotAllCreated);
}

// One item's posting fails, and the other item's must not remain either, although BOLT comes first
// and could be posted by itself.
TEST_F(Makeord2Test, PostingThatCannotBeAppliedMovesNothing) {
  item("BOLT", "MAIN", {{"qtyord", num("1")}});
  // Adding 5 gives 10000004, one digit more than the 9999999 stored here, so the new quantity
  // cannot be written.
  item("NUT", "MAIN", {{"qtyord", num("9999999")}});
  open_selection();
  app_.host().answer_box(ui::Answer::kOk);  // the posting's failure
  confirm(ui::Script().then([&](ui::Form& f) {
                        set_requisition(f, "R100");
                        put_rows({{{"tagnum", text("BOLT")}, {"loc", text("MAIN")},
                                   {"NOW", num("2")}},
                                  {{"tagnum", text("NUT")}, {"loc", text("MAIN")},
                                   {"NOW", num("5")}}});
                      })
              .click("cmdcreate"));
  EXPECT_EQ(table("raw", {"tagnum", "qtyord"}), (Rows{{"BOLT", "1"}, {"NUT", "9999999"}}));
  // The order lines go with the postings: without the one there must not be the other, or items
  // would be ordered that the master does not show.
  EXPECT_TRUE(table("rord", {"tagnum"}).empty());
  EXPECT_EQ(table("rhead", {"req", "amount"}), (Rows{{"R100", "0"}}));
  const std::vector<std::string> texts = app_.host().message_texts();
  // Checked first because size() is unsigned: with fewer than two messages the index below would
  // wrap round.
  ASSERT_GE(texts.size(), 2u);
  // rfind with position 0 tests for a prefix, so the detail after it can change without breaking
  // the test. The failure comes first and the general message last.
  EXPECT_EQ(texts[texts.size() - 2].rfind("Failed to update table: ", 0), 0u)
      << texts[texts.size() - 2];
  EXPECT_EQ(texts.back(), forms::kNotAllCreated);
}

// The row is one that would be ordered, so the empty order table comes from the cancel and not
// from a lack of rows.
TEST_F(Makeord2Test, CancelCreatesNothing) {
  item("BOLT", "MAIN");
  open_selection();
  confirm(ui::Script().then([&](ui::Form&) {
                        put_rows({{{"tagnum", text("BOLT")}, {"loc", text("MAIN")},
                                   {"NOW", num("2")}}});
                      })
              .click("cmdcancel"));
  EXPECT_TRUE(table("rord", {"tagnum"}).empty());
  EXPECT_EQ(table("raw", {"qtyord"}), (Rows{{"0"}}));
  EXPECT_EQ(app_.host().message_texts().back(), forms::kOrdersNotCreated);
}

// Of the quantities 2, 0 and 1 the middle one drops out of the grid, leaving two rows. The count
// is taken in the script, while the grid still exists.
TEST_F(Makeord2Test, ViewOrderRecordsShowsTheRowsToOrder) {
  open_selection();
  int shown = 0;
  confirm(ui::Script()
              .then([&](ui::Form&) {
                put_rows({{{"tagnum", text("A")}, {"NOW", num("2")}},
                          {{"tagnum", text("B")}, {"NOW", num("0")}},
                          {{"tagnum", text("C")}, {"NOW", num("1")}}});
              })
              .click("cmdview")
              .then([&](ui::Form& f) { shown = f.find_as<ui::Grid>("grid1")->row_count(); })
              .click("cmdcancel"));
  EXPECT_EQ(shown, 2);
}

// The item cell: a master found fills the row; one missing asks, and the editor's
// answer decides what the row is.
struct ItemCase {
  const char* name;
  ui::Answer add;     // the answer to the question
  // For the answer No the editor does not open, so this value has no effect there.
  bool save;          // the editor's End Edit/SAVE (else REVERT)
  // Without a master record this is empty: answering No orders the item but must not add it.
  Rows raw;           // the master afterwards: tagnum, loc, qtyord, acost, cost
  const char* type;   // the row's type afterwards
};

// Runs the same steps for each case: type an unknown item, answer the question, then create the
// order records.
class ItemCellTest : public Makeord2Test, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(ItemCellTest, QuestionAndEditor) {
  const ItemCase& c = GetParam();
  // A bare modal form is registered under the editor's name, so the script below can decide its
  // outcome without the real editor's controls.
  app_.runtime().register_form("forms/rawa", [](ui::Runtime& rt) {
    auto f = std::make_unique<ui::Form>(rt, "forms/rawa");
    f->set_modal(true);
    return f;
  });
  open_selection();
  // The question's text is given with the answer, tying this reply to the question about adding to
  // the master.
  app_.host().answer_box(c.add, std::string(forms::kAddToMaster));
  // With No the editor is not expected, so a script is set for it only with Yes.
  if (c.add == ui::Answer::kYes) {
    app_.host().when_opens("forms/rawa", ui::Script()
                                             .then([&](ui::Form& f) {
                                               f.set_result(core::Value::logical(c.save));
                                               // Revert in the editor discards the pending master
                                               // record, and the form's result says it was not
                                               // saved. The item is then still missing when the
                                               // order is created.
                                               if (!c.save) session().find("raw")->revert();
                                             })
                                             .close());
  }
  // Filled within the script, after the item cell is left and before the creation, so it shows
  // what the answer alone did to the row.
  std::string type;
  confirm(ui::Script()
              .then([&](ui::Form&) {
                // The location is left out on purpose: the MAIN expected in the master has to come
                // from entering the item cell. The cost of 2.5 ends up in both cost fields of a
                // new master record.
                put_rows({{{"acost", num("2.5")}, {"NOW", num("3")}}});
              })
              .click_cell("grid1", 1, 2)
              .type("NEWITEM")
              .click_cell("grid1", 1, 3)
              .then([&](ui::Form&) { type = trimmed(*work().get("type")); })
              .then([&](ui::Form& f) { set_requisition(f, "R100"); })
              .click("cmdcreate"));
  EXPECT_EQ(type, c.type);
  EXPECT_EQ(table("raw", {"tagnum", "loc", "qtyord", "acost", "cost"}), c.raw);
  // The order line is the same in the three cases; the answer decides only about the master and
  // the row's type.
  EXPECT_EQ(table("rord", {"tagnum", "rcvqty", "cost"}), (Rows{{"NEWITEM", "3", "2.5"}}));
}

// Saving and reverting expect the same master record. A saved one receives the posting of 3, and a
// reverted one is added by the creation with the same values.
INSTANTIATE_TEST_SUITE_P(
    Answers, ItemCellTest,
    ::testing::Values(
        ItemCase{"NoMarksNoStock", ui::Answer::kNo, false, {}, "NO STOCK"},
        ItemCase{"YesAndSaveAddsTheItem", ui::Answer::kYes, true,
                 {{"NEWITEM", "MAIN", "3", "2.5", "2.5"}}, ""},
        ItemCase{"YesAndRevertLeavesItToCreation", ui::Answer::kYes, false,
                 {{"NEWITEM", "MAIN", "3", "2.5", "2.5"}}, ""}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(Makeord2Test, LeavingTheItemCellFillsTheRowFromTheMaster) {
  item("BOLT", "MAIN", {{"acost", num("0.5")}, {"desc", text("BOLT 1/2")}, {"qtyhand", num("7")},
                        {"supnum", num("789")}, {"reoqty", num("10")}});
  open_selection();
  std::vector<std::string> row;
  confirm(ui::Script()
              .then([&](ui::Form&) {
                // Cost and on-hand quantity start out different from the master's 0.5 and 7, so
                // the test can see them replaced. NOW is the user's figure and has to stay 3.
                put_rows({{{"acost", num("9")}, {"NOW", num("3")}, {"qtyhand", num("1")}}});
              })
              .click_cell("grid1", 1, 2)
              .then([&](ui::Form&) { row.push_back(trimmed(*work().get("loc"))); })
              .type("BOLT")
              .click_cell("grid1", 1, 4)
              .then([&](ui::Form&) {
                // The order of these names is the order of the expected list, between the location
                // taken on entering the cell and the description.
                for (const char* f : {"acost", "qtyhand", "supnum", "reoqty", "NOW"}) {
                  row.push_back(decimal(*work().get(f)));
                }
                row.push_back(trimmed(*work().get("desc")));
              })
              .click("cmdcancel"));
  // The master's values arrive when another cell is clicked, not while the item is being typed.
  EXPECT_EQ(row, (std::vector<std::string>{"MAIN", "0.5", "7", "789", "10", "3", "BOLT 1/2"}))
      << "the location from cfinvloc on entering; NOW unchanged";
}

TEST_F(Makeord2Test, ItemIsRightJustifiedUnderTheMarker) {
  item("              BOLT", "MAIN", {{"desc", text("BOLT 1/2")}});
  // The marker file is empty, so only its being there can matter. It is written before the forms
  // open.
  ASSERT_TRUE(core::write_file_atomic(env_, app_.data_dir() + "rightj", "").ok());
  open_selection();
  std::string item_after, desc;
  confirm(ui::Script()
              .click_cell("grid1", 1, 2)
              .type("BOLT")
              .click_cell("grid1", 1, 3)
              .then([&](ui::Form&) {
                // The item field is 18 characters wide: 14 blanks and the four letters of BOLT.
                // The value is kept untrimmed, so the comparison covers the full width.
                item_after = work().get("tagnum")->as_text();
                desc = trimmed(*work().get("desc"));
              })
              .click("cmdcancel"));
  // The typed BOLT was moved to the right before the look-up; the master holds the item in that
  // form, and the description shows that it was found.
  EXPECT_EQ(item_after, "              BOLT");
  EXPECT_EQ(desc, "BOLT 1/2");
}

// The look-up runs when the focus leaves the number field, which is why the script moves on to the
// name before reading. The results are read from the program's variables, not from the controls.
TEST_F(Makeord2Test, SupplierNumberFillsNameAndPhone) {
  open_selection();
  std::string name, phone;
  confirm(ui::Script()
              .focus("txtsupnum")
              .type("456")
              .focus("txtsupname")
              .then([&](ui::Form&) {
                name = trimmed(*app_.program().vars().get("dsupname"));
                phone = trimmed(*app_.program().vars().get("dphone"));
              })
              .click("cmdcancel"));
  EXPECT_EQ(name, "ACME SUPPLY");
  EXPECT_EQ(phone, "555-123-4567");
}

// Row 1 tests the vendor number, row 2 a manufacturer's part number that is known, and row 3 one
// that is not. Each look-up is triggered by moving to a neighbouring cell.
TEST_F(Makeord2Test, VendorAndBarCodeCells) {
  item("BOLT", "MAIN", {{"acost", num("0.5")}, {"desc", text("BOLT 1/2")}});
  // The part's cost differs from the master's 0.5, so the expected 0.45 shows which of the two
  // records the row's cost came from.
  app_.add("rawparts", {{"tagnum", text("BOLT")}, {"tagnum2", text("MFG-77")},
                        {"cost", num("0.45")}});
  open_selection();
  std::vector<std::string> seen;
  // Reads from the work table's current record, so it must run after a click in the row it is
  // meant to look at.
  const auto take = [&](const char* f) {
    const core::Value v = *work().get(f);
    seen.push_back(v.kind() == core::ValueKind::kText ? trimmed(v) : decimal(v));
  };
  confirm(ui::Script()
              .then([&](ui::Form&) {
                // The two added rows have a blank location, so the MAIN expected for row 2 is
                // filled in by the look-up.
                put_rows({{{"supnum", num("456")}}, {{"loc", text("")}}, {{"loc", text("")}}});
              })
              .click_cell("grid1", 1, 10)
              .click_cell("grid1", 1, 11)
              .then([&](ui::Form&) { take("supname"); take("phone"); })
              .click_cell("grid1", 2, 18)
              .type("mfg-77")
              .click_cell("grid1", 2, 17)
              .then([&](ui::Form&) { take("tagnum"); take("loc"); take("acost"); take("desc"); })
              .click_cell("grid1", 3, 18)
              .type("UNKNOWN-CODE-LONGER-THAN-EIGHTEEN")
              .click_cell("grid1", 3, 17)
              .then([&](ui::Form&) { take("tagnum"); })
              .click("cmdcancel"));
  // Lower-case mfg-77 finds MFG-77 and brings in BOLT with the master's description. The unknown
  // code becomes the item itself, cut to the field's 18 characters.
  EXPECT_EQ(seen, (std::vector<std::string>{"ACME SUPPLY", "555-123-4567", "BOLT", "MAIN", "0.45",
                                            "BOLT 1/2", "UNKNOWN-CODE-LONGE"}));
}

TEST_F(Makeord2Test, FTenOnAMovedVendorColumnOpensTheVendorPicker) {
  open_selection();
  bool picker = false;
  // The picker is closed by its own script, so that the confirmation's script can go on after F10.
  app_.host().when_opens("forms/getvend", ui::Script()
                                              .then([&](ui::Form&) { picker = true; })
                                              .close());
  // The cell is clicked by its position on screen: once supnum has moved to the front, column 1 is
  // the vendor column. F10 has to follow the column's field and not its original number.
  confirm(ui::Script()
              .move_column("grid1", "supnum", 1)
              .click_cell("grid1", 1, 1)
              .press("F10")
              .click("cmdcancel"));
  EXPECT_TRUE(picker);
  // The pop-up is told which field to fill by name, table and field together.
  EXPECT_EQ(trimmed(*app_.program().vars().get("popfield1")), "workfile.supnum");
}

// F10 on a quantity still being typed stores it before the pop-up's redraw reloads
// the grid (the quantity column has no pop-up of its own).
TEST_F(Makeord2Test, FTenKeepsAQuantityStillBeingTyped) {
  // No other cell is clicked between typing and F10, so leaving the cell cannot be what stores the
  // 7.
  open_selection();
  std::string now;
  confirm(ui::Script()
              .then([&](ui::Form&) { put_rows({{{"NOW", num("0")}}}); })
              .click_cell("grid1", 1, 1)
              .type("7")
              .press("F10")
              .then([&](ui::Form&) { now = decimal(*work().get("NOW")); })
              .click("cmdcancel"));
  // A reload from the table before the typed value was stored would bring back the 0 the row
  // started with.
  EXPECT_EQ(now, "7");
}

TEST_F(Makeord2Test, ColumnLayoutIsKeptInItsFile) {
  open_selection();
  confirm(ui::Script().move_column("grid1", "supnum", 1).click("cmdcancel"));
  // Read straight from the file after the form has closed, so the layout must have been written
  // even though the form was cancelled.
  auto saved = data::MemFile::read(env_, app_.folder() + "/HVLJG1O.MEM");
  ASSERT_TRUE(saved.ok()) << saved.status().to_string();
  // The entries must exist before their values are read, since find() gives a null pointer for a
  // missing name.
  ASSERT_NE(saved->find("JOGRID1O10"), nullptr);
  ASSERT_NE(saved->find("JOGRID1O1"), nullptr);
  // An entry is named by the column's original number and holds its present position: column 10,
  // supnum, is now at 1, which pushes the former first column to 2.
  EXPECT_EQ(decimal(saved->find("JOGRID1O10")->value()), "1");
  EXPECT_EQ(decimal(saved->find("JOGRID1O1")->value()), "2");

  int position = 0;
  // The confirmation is opened a second time without moving anything, so position 1 can only come
  // from the layout kept before.
  confirm(ui::Script()
              .then([&](ui::Form& f) {
                position = f.find_as<ui::Grid>("grid1")->column("supnum")->position();
              })
              .click("cmdcancel"));
  EXPECT_EQ(position, 1);
}

}  // namespace
