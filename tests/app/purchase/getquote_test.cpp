// "Select Quote": what a double click copies into the order line, and only from the
// item field; the sort buttons and the order they leave on the order form's quotes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/libs/form.h"
#include "app/libs/picker.h"
#include "app/libs/program.h"
#include "platform/core/memory_env.h"
#include "platform/ui/grid.h"
#include "platform/ui/headless_host.h"
#include "tests/support/app_fixture.h"

namespace {

using core::Value;
using testing_support::AppFixture;

Value text(std::string s) { return Value::text(std::move(s)); }
// The text must be a valid decimal, because the parsed result is used without a check.
Value num(const char* s) { return Value::number(*core::Decimal::parse(s)); }
// The three numbers must form a real calendar date, for the same reason.
Value date(int y, int m, int d) { return Value::date(*core::Date::from_ymd(y, m, d)); }

class GetquoteTest : public ::testing::Test {
 protected:
  // Quotes in record order: B200 from ZETA on 3 May, A100 from ACME on 9 May, C300
  // from MIDWEST on 1 May.
  GetquoteTest() : app_(env_, "/run") {
    app_.install("rquo");
    // Holds what differs between the quotes; the other fields are the same or derived from the
    // item. The vendor, date and item orders all differ, so a wrong sort cannot pass for the right
    // one.
    struct Quote {
      const char* item;
      const char* vendor;
      int supnum;
      int day;
    };
    for (const Quote& q : {Quote{"B200", "ZETA", 7, 3}, Quote{"A100", "ACME", 2, 9},
                           Quote{"C300", "MIDWEST", 5, 1}}) {
      app_.add("rquo", {{"tagnum", text(q.item)},
                        {"loc", text("NORTH")},
                        {"desc", text(std::string("Quoted ") + q.item)},
                        {"rcvqty", num("4")},
                        {"cost", num("12.5")},
                        {"units", text("EA")},
                        {"rcvdate", date(2026, 5, q.day)},
                        {"type", text("PART")},
                        {"supnum", num(std::to_string(q.supnum).c_str())},
                        {"supname", text(q.vendor)},
                        {"phone", text("5175550100")},
                        {"stag", text(std::string("V-") + q.item)},
                        {"jobnum", text("QUOTEJOB")},
                        {"req", text("Q1")},
                        {"code", text("QUOTECODE")},
                        {"comments", text("quoted")}});
    }
    app_.index("rquo");
    // The order line has its own value in fields the quote fills too, such as req 0042 against Q1.
    // A field copied by mistake would therefore show. It has no loc, which reads as blank until a
    // quote is copied.
    app_.install("rord");
    app_.add("rord", {{"tagnum", text("OLD")},
                      {"rcvqty", num("3")},
                      {"rcvdate", date(2026, 6, 1)},
                      {"req", text("0042")},
                      {"code", text("ORDERCODE")},
                      {"jobnum", text("ORDERJOB")},
                      {"comments", text("ordered")}});
    // The form is shown first because the tables below are opened in its session, where the picker
    // finds them.
    order_ = std::make_unique<libs::form>(app_.program(), "forms/rordtest");
    app_.runtime().handle_input([&] { app_.runtime().show(*order_); });
    data::UseOptions by_item;
    // The quotes start in item order: records 2, 1, 3.
    by_item.order = "tagnum";
    EXPECT_TRUE(libs::use_table(app_.program(), session(), "rquo", by_item).ok());
    data::UseOptions buffered;
    buffered.buffering = data::Buffering::kOptimisticTable;
    // Opened after rquo, which leaves RORD selected; select_quote checks that it still is after
    // the list has closed.
    EXPECT_TRUE(libs::use_table(app_.program(), session(), "rord", buffered).ok());
  }
  ~GetquoteTest() override {
    for (const std::string& f : app_.failures()) ADD_FAILURE() << "host: " << f;
  }

  data::Session& session() { return order_->session(); }

  // Right click on the item field: curfield names the focused field, the list opens.
  void select_quote(const std::string& curfield, ui::Script script) {
    app_.program().put_var("curfield", curfield);
    app_.host().when_opens("forms/getquote", std::move(script));
    app_.runtime().handle_input(
        [&] { ASSERT_TRUE(app_.runtime().open_form("forms/getquote").ok()); });
    EXPECT_EQ(app_.runtime().find_form("forms/getquote"), nullptr);
    EXPECT_EQ(session().selected_alias(), "RORD");
  }

  // Gives a field of the current order line as text without its trailing padding. A field that
  // cannot be read gives <missing>, which differs from a blank one.
  std::string order(const std::string& field) {
    auto v = session().get("rord." + field);
    return v.ok() ? std::string(core::trim_right(v->display())) : "<missing>";
  }

  // Reads the first column of the list from top to bottom, so the result shows the sort in force.
  // Rows and columns count from 1. Without a list grid the result is empty.
  static std::vector<std::string> items(ui::Form& f) {
    auto* list = f.find_as<ui::Grid>("list");
    std::vector<std::string> out;
    for (int r = 1; list != nullptr && r <= list->row_count(); ++r) {
      out.emplace_back(core::trim_right(list->cell_text(r, *list->column_at(1))));
    }
    return out;
  }

  // The order matters: members are destroyed from the last to the first, so the form goes before
  // the fixture it runs in, and the fixture before its environment.
  core::MemoryEnv env_;
  AppFixture app_;
  std::unique_ptr<libs::form> order_;
};

// Row 2 of the list is B200, although it was added first: the row counts in the sorted order. The
// expected values cover both the fields copied from the quote and those that must stay.
TEST_F(GetquoteTest, ADoubleClickCopiesTheQuoteIntoTheOrderLineAndNothingMore) {
  select_quote("rord.tagnum",
               ui::Script()
                   .then([&](ui::Form& f) {
                     EXPECT_EQ(f.caption(), "Select Quote");
                     EXPECT_EQ(items(f), (std::vector<std::string>{"A100", "B200", "C300"}))
                         << "in the order the order form's quotes stand in";
                   })
                   .double_click_row("list", 2));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"tagnum", "B200"},
      {"loc", "NORTH"},
      {"cost", "12.5"},
      {"supnum", "7"},
      {"units", "EA"},
      {"desc", "Quoted B200"},
      {"type", "PART"},
      {"stag", "V-B200"},
      {"supname", "ZETA"},
      {"phone", "5175550100"},
      // What the quote does not give stays the order line's own.
      {"rcvqty", "3"},
      {"rcvdate", "06/01/2026"},
      {"req", "0042"},
      {"code", "ORDERCODE"},
      {"jobnum", "ORDERJOB"},
      {"comments", "ordered"}};
  for (const auto& [field, value] : expected) EXPECT_EQ(order(field), value) << field;
  // The picker works in the order form's session, so a table it left open would show up here as a
  // further alias.
  EXPECT_EQ(session().aliases(), (std::vector<std::string>{"RQUO", "RORD"})) << "its list closed";
}

// The first visit double clicks a row but with curfield on loc, the second has the right field but
// leaves with ESC. The line must still read OLD with a blank loc.
TEST_F(GetquoteTest, FromAnotherFieldOrWithEscNothingIsCopied) {
  select_quote("rord.loc", ui::Script().double_click_row("list", 1));
  select_quote("rord.tagnum", ui::Script().press("ESC"));
  EXPECT_EQ(order("tagnum"), "OLD");
  EXPECT_EQ(order("loc"), "");
}

// The sort is kept on the quotes' table and not in the picker, so it survives closing the list and
// meets the next visit.
TEST_F(GetquoteTest, TheSortChosenStaysOnTheQuotesWhileTheOrderFormIsOpen) {
  std::vector<std::vector<std::string>> seen;
  const auto look = [&](ui::Form& f) { seen.push_back(items(f)); };
  select_quote("rord.tagnum", ui::Script()
                                  .click("cmdvendor")
                                  .then(look)
                                  .click("cmddate")
                                  .then(look)
                                  .then([&](ui::Form& f) {
                                    // Record 3 is C300 of 1 May, the earliest date. The sort
                                    // therefore moves to the first row and does not stay on the
                                    // record that was current before.
                                    EXPECT_EQ(static_cast<libs::picker&>(f).view()->recno(), 3u)
                                        << "at the top of the new order";
                                  })
                                  .press("ESC"));
  // ESC gives up the choice of a quote but not the sort: the date order is still set on the table.
  EXPECT_EQ(session().find("rquo")->order(), "RQUO2");
  select_quote("rord.tagnum", ui::Script().then(look).click("cmditem").then(look).press("ESC"));
  // By vendor ACME, MIDWEST, ZETA give A100, C300, B200. By date 1, 3 and 9 May give C300, B200,
  // A100. The third list is the second visit before any click and equals the second; the last is
  // by item.
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"A100", "C300", "B200"},
                                                         {"C300", "B200", "A100"},
                                                         {"C300", "B200", "A100"},
                                                         {"A100", "B200", "C300"}}));
  EXPECT_EQ(session().find("rquo")->order(), "RQUO1");
}

}  // namespace
