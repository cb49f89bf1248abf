// The order form on the transaction entry frame, over the tables of
// tests/app/trans/trans_fixture.h (item A at L1 from vendor 12 at 4.500 EA, 2 on order
// here; B at L1 with no vendor; A at L2), with the quotes, order lines, requisition
// headers and the requisition counter (last number 0041).
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "app/forms/rord.h"
#include "platform/ui/headless_host.h"
#include "tests/app/trans/trans_fixture.h"

namespace {

using testing_support::dec;
using testing_support::text;

class RordTest : public testing_support::TransFormTest {
 protected:
  RordTest() : TransFormTest("forms/rord", "rord") {
    for (const char* t : {"rquo", "rord", "rhead", "hvljpono"}) app_.install(t);
    app_.add("hvljpono", {{"lstpono", text("0041")}});
    app_.add("rquo", {{"tagnum", text("B")},
                      {"loc", text("L1")},
                      {"cost", dec("7.25")},
                      {"supnum", dec("12")},
                      {"supname", text("Acme Parts Supply")},
                      {"units", text("BX")},
                      {"desc", text("Quoted B")},
                      {"type", text("PART")},
                      {"stag", text("AC-B")},
                      {"phone", text("555-123-4567")},
                      {"rcvqty", dec("40")},
                      {"code", text("QUOTED")}});
    for (const char* t : {"rquo", "rord", "rhead"}) app_.index(t);
    set_master(1, "qtyord", dec("2"));
    for (const char* name : {"forms/brsrord", "forms/getquote"}) {
      app_.runtime().register_form(name, [this, name](ui::Runtime&) {
        return std::make_unique<testing_support::standin>(app_.program(), name);
      });
    }
  }

  void set_master(uint32_t recno, const char* field, core::Value v) {
    data::Session other(app_.catalog());
    ASSERT_TRUE(other.use(app_.table_path("raw")).ok());
    const data::Assignment a{field, std::move(v)};
    ASSERT_TRUE(other.write_now("raw", recno, std::span(&a, 1)).ok());
  }
  // Fields of the master record of item/loc on disk, "|" between, or "none".
  std::string master_of(const std::string& item, const std::string& loc,
                        const std::vector<std::string>& fields) {
    data::Session reader(app_.catalog());
    auto c = reader.use(app_.table_path("raw"));
    for (auto st = (*c)->top(); st.ok() && (*c)->on_record(); st = (*c)->skip(1)) {
      if (core::trim((*c)->get("tagnum")->as_text()) != item ||
          core::trim((*c)->get("loc")->as_text()) != loc) {
        continue;
      }
      return testing_support::joined_fields(**c, fields);
    }
    return "none";
  }
  std::string qtyord(const std::string& item, const std::string& loc) {
    return master_of(item, loc, {"qtyord"});
  }
  // Fields of order line `recno` on disk.
  std::string order_line(uint32_t recno, const std::vector<std::string>& fields) {
    data::Session reader(app_.catalog());
    auto c = reader.use(app_.table_path("rord"));
    if (!c.ok() || !(*c)->go_to(recno).ok()) return "none";
    return testing_support::joined_fields(**c, fields);
  }
  size_t headers() {
    data::Session reader(app_.catalog());
    auto c = reader.use(app_.table_path("rhead"));
    return (*c)->record_count();
  }
  void edit_field(ui::FormDriver& f, const std::string& control, const std::string& typed) {
    f.click("cmdedit");
    f.focus(control);
    f.type(typed + "{TAB}");
    f.click("cmdadd");
  }
};

// 2 on order; a line of 5 gives 7 and the line's date; 3 gives 5; moved to L2, L1 is
// back at 2 and L2 has the 3; cleared, the item it last had gets its 3 back.
TEST_F(RordTest, QuantityOnOrderFollowsTheLineAndAClearedItemGivesItBack) {
  ui::FormDriver f = open();
  add_line(f, "A", "5");
  EXPECT_EQ(master_of("A", "L1", {"qtyord", "orddate"}), "7|12/01/2026");
  edit_field(f, "rcvqty1", "3");
  EXPECT_EQ(qtyord("A", "L1"), "5");
  edit_field(f, "loc1", "L2");
  EXPECT_EQ(qtyord("A", "L1"), "2");
  EXPECT_EQ(qtyord("A", "L2"), "3");
  f.click("cmdedit");
  app_.runtime().handle_input(
      [&] { ASSERT_TRUE(frame().session().replace("rord.tagnum", text("")).ok()); });
  f.click("cmdadd");
  EXPECT_EQ(qtyord("A", "L2"), "0") << "the cleared item's quantity comes back";
  EXPECT_EQ(qtyord("A", "L1"), "2");
  EXPECT_EQ(order_line(1, {"tagnum", "loc", "rcvqty"}), "|L2|3");
}

TEST_F(RordTest, ADeleteGivesTheQuantityBackNotBelowZero) {
  ui::FormDriver f = open();
  add_line(f, "A", "10");
  EXPECT_EQ(qtyord("A", "L1"), "12");
  set_master(1, "qtyord", dec("4"));
  app_.host().answer_box(ui::Answer::kYes, std::string(libs::kDeleteQuestion));
  f.click("cmddelete");
  EXPECT_EQ(qtyord("A", "L1"), "0");
  EXPECT_TRUE(lines_of("rord").empty());
}

// Every Save: one number drawn for a line without one (a line without an item too),
// none for a line that has one; the line approved each time, the browse's save too.
TEST_F(RordTest, SaveDrawsARequisitionNumberOnceAndApprovesEverySave) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("supnum1");
  f.type("12{TAB}");
  f.click("cmdadd");
  EXPECT_EQ(order_line(1, {"tagnum", "req", "approved"}), "|0042|.T.");
  EXPECT_EQ(headers(), 1U);
  app_.runtime().handle_input([&] {
    data::Session other(app_.catalog());
    ASSERT_TRUE(other.use(app_.table_path("rord")).ok());
    const data::Assignment a{"approved", core::Value::logical(false)};
    ASSERT_TRUE(other.write_now("rord", 1, std::span(&a, 1)).ok());
  });
  // The browse screen ends on the line (a choice): Edit and Save at once.
  app_.host().when_opens("forms/brsrord", ui::Script().press("ENTER"));
  f.click("cmdbrowse");
  EXPECT_EQ(order_line(1, {"req", "approved"}), "0042|.T.");
  edit_field(f, "comments1", "again");
  EXPECT_EQ(order_line(1, {"req", "comments"}), "0042|again");
  EXPECT_EQ(headers(), 1U) << "a line with a number draws none";
  data::Session reader(app_.catalog());
  auto counter = reader.use(app_.table_path("hvljpono"));
  EXPECT_EQ((*counter)->get("lstpono")->as_text(), "0042      ");
  auto head = reader.use(app_.table_path("rhead"));
  EXPECT_EQ((*head)->get("date")->display(), "12/01/2026");
  EXPECT_EQ(core::trim((*head)->get("supname")->as_text()), "Acme Parts Supply");
}

// The item the master lacks: Yes adds it on Save with the line's quantity on order;
// No makes the line "NO STOCK", and its Save posts nothing.
struct QuestionCase {
  const char* name;
  ui::Answer answer;
  std::string master;  // "qtyord|acost|cost|acode|units" of Z at L1 after Save
  std::vector<std::string> messages;
};
void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }

class RordQuestionTest : public RordTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(RordQuestionTest, TheItemQuestionDecidesWhetherSaveAddsTheItem) {
  const QuestionCase& c = GetParam();
  ui::FormDriver f = open();
  f.click("cmdadd");
  app_.host().answer_box(c.answer, std::string(forms::kAddQuestion));
  f.focus("tagnum1");
  f.type("Z{TAB}");
  f.focus("cost1");
  f.type("2.5{TAB}");
  f.focus("units1");
  f.type("EA{TAB}");
  f.focus("rcvqty1");
  f.type("6{TAB}");
  f.click("cmdadd");
  EXPECT_EQ(master_of("Z", "L1", {"qtyord", "acost", "cost", "acode", "units"}), c.master);
  std::vector<std::string> shown;
  for (const auto& m : app_.host().messages()) {
    if (m.kind != Kind::kBox) shown.push_back(m.text);
  }
  EXPECT_EQ(shown, c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RordQuestionTest,
    ::testing::Values(
        QuestionCase{"Yes", ui::Answer::kYes, "6|2.5|2.5|Y|EA", {std::string(forms::kItemAdded)}},
        QuestionCase{"No", ui::Answer::kNo, "none", {std::string(forms::kNotAdded)}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The master's empty fields take the line's; a master without a vendor takes the
// line's vendor, name and phone; the item becomes active.
TEST_F(RordTest, SaveFillsTheMastersEmptyFieldsAndMakesItActive) {
  set_master(2, "acode", text("N"));
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("tagnum1");
  f.type("B{TAB}");
  f.focus("jobnum1");
  f.type("J-9{TAB}");
  f.focus("cost1");
  f.type("3.5{TAB}");
  f.focus("supnum1");
  f.type("12{TAB}");
  f.click("cmdadd");
  EXPECT_EQ(master_of("B", "L1",
                      {"qtyord", "jobnum", "acost", "cost", "supnum", "supname", "phone", "acode",
                       "desc"}),
            "0|J-9|3.5|3.5|12|Acme Parts Supply|555-123-4567|Y|Item B");
}

TEST_F(RordTest, SelectQuoteOnlyWhileEditing) {
  bool opened = false;
  app_.host().when_opens("forms/getquote", ui::Script()
                                               .then([&](ui::Form&) {
                                                 opened = true;
                                                 EXPECT_EQ(var("curfield"), "rord.tagnum");
                                               })
                                               .close());
  ui::FormDriver f = open();
  f.right_click("tagnum1");
  EXPECT_EQ(messages(Kind::kWait), std::vector<std::string>{std::string(forms::kRightClickFirst)});
  EXPECT_FALSE(opened);
  f.click("cmdadd");
  f.focus("tagnum1");
  app_.host().answer_menu(std::string(forms::kSelectQuote));
  f.right_click("tagnum1");
  EXPECT_TRUE(opened);
}

}  // namespace
