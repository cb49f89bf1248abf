// The manufacturer-number pickers: the list built from rawparts and raw when they open,
// its order through both twins and their buttons, the key rule and the receipt line's
// fill.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/libs/form.h"
#include "app/libs/picker.h"
#include "app/libs/program.h"
#include "platform/core/memory_env.h"
#include "platform/ui/grid.h"
#include "platform/ui/headless_host.h"
#include "tests/support/app_fixture.h"

namespace {

using testing_support::AppFixture;

core::Value text(std::string s) { return core::Value::text(std::move(s)); }
// The text must be a valid decimal, because the parse result is used unchecked. Parsing from text
// keeps amounts such as 3.10 exact, which a binary floating-point literal would not.
core::Value num(const char* s) { return core::Value::number(*core::Decimal::parse(s)); }

class GetmfgrTest : public ::testing::Test {
 protected:
  // rawparts, in record order: 1 ZETA Z-1 A100, 2 ACME AC-9 B200, 3 MIDWEST MW-7 A100,
  // 4 ACME X-0 (an item the master lacks), 5 ACME AC-1 A100.
  // raw: A100 at MAIN, NORTH and YARD; B200 at MAIN, inactive; C300 without parts.
  GetmfgrTest() : app_(env_, "/run") {
    app_.install("rawparts");
    struct Part {
      const char* tagnum;
      const char* number;
      int vendor;
      const char* name;
      const char* cost;
    };
    // Vendor names are deliberately out of order, and ACME appears three times, so the list has to
    // sort by name and also settle the order within one name.
    for (const Part& p :
         {Part{"A100", "Z-1", 7, "ZETA SUPPLY", "3.10"}, Part{"B200", "AC-9", 2, "ACME", "9.00"},
          Part{"A100", "MW-7", 5, "MIDWEST", "2.75"}, Part{"X999", "X-0", 2, "ACME", "1.00"},
          Part{"A100", "AC-1", 2, "ACME", "2.50"}}) {
      app_.add("rawparts", {{"tagnum", text(p.tagnum)},
                            {"tagnum2", text(p.number)},
                            {"supnum", num(std::to_string(p.vendor).c_str())},
                            {"supname", text(p.name)},
                            {"cost", num(p.cost)}});
    }
    app_.index("rawparts");
    app_.install("raw");
    for (const auto& [tag, loc, acode] :
         {std::tuple{"A100", "MAIN", "Y"}, std::tuple{"A100", "NORTH", "Y"},
          std::tuple{"B200", "MAIN", "N"}, std::tuple{"A100", "YARD", "Y"},
          std::tuple{"C300", "MAIN", "Y"}}) {
      app_.add("raw", {{"tagnum", text(tag)},
                       {"loc", text(loc)},
                       {"acode", text(acode)},
                       {"desc", text(std::string("Item ") + tag)}});
    }
    app_.index("raw");
    app_.install("rrcp");
    // Two receipt lines that differ only in cost, 4.5 and 0, for the rule that a cost is taken
    // only where there is none. The item "OLD" makes any write to the line visible.
    app_.add("rrcp", {{"tagnum", text("OLD")},
                      {"loc", text("NORTH")},
                      {"cost", num("4.5")},
                      {"units", text("EA")}});
    app_.add("rrcp", {{"tagnum", text("OLD")},
                      {"loc", text("NORTH")},
                      {"cost", num("0")},
                      {"units", text("EA")}});
    caller_ = std::make_unique<libs::form>(app_.program(), "forms/caller");
    app_.runtime().handle_input([&] { app_.runtime().show(*caller_); });
    EXPECT_TRUE(libs::use_table(app_.program(), caller_->session(), "raw").ok());
    // Opened after raw, so rrcp is the caller's selected work area when a picker starts.
    EXPECT_TRUE(libs::use_table(app_.program(), caller_->session(), "rrcp").ok());
  }
  ~GetmfgrTest() override {
    for (const std::string& f : app_.failures()) ADD_FAILURE() << "host: " << f;
  }

  // Queues the script, then opens the picker inside a popup scope that carries the target and the
  // caller's session; by the time this returns, the script has run.
  void pick(const std::string& picker, const std::string& target, ui::Script script) {
    app_.host().when_opens(picker, std::move(script));
    app_.runtime().handle_input([&] {
      libs::Program::PopupScope scope(app_.program(), {target, &caller_->session()});
      ASSERT_TRUE(app_.runtime().open_form(picker).ok());
    });
  }
  // The list as "number/item" per row, read through the column headed `number`.
  static std::vector<std::string> rows(ui::Form& f) {
    auto* list = f.find_as<ui::Grid>("list");
    std::vector<std::string> out;
    if (list == nullptr) return out;
    const ui::Column* number = nullptr;
    const ui::Column* item = nullptr;
    // Columns count from 1, and column_at returns null past the last one, which ends the loop.
    for (int i = 1; list->column_at(i) != nullptr; ++i) {
      if (list->column_at(i)->header() == "Mfgr #") number = list->column_at(i);
      if (list->column_at(i)->header() == "QMR #") item = list->column_at(i);
    }
    if (number == nullptr || item == nullptr) return out;
    for (int r = 1; r <= list->row_count(); ++r) {
      std::string n = list->cell_text(r, *number);
      std::string t = list->cell_text(r, *item);
      // Trims the padding so that rows compare as short texts; an all-blank cell becomes empty,
      // since npos + 1 wraps to 0.
      n.erase(n.find_last_not_of(' ') + 1);
      t.erase(t.find_last_not_of(' ') + 1);
      out.push_back(n + "/" + t);
    }
    return out;
  }
  static std::vector<std::string> headings(ui::Form& f) {
    auto* list = f.find_as<ui::Grid>("list");
    std::vector<std::string> out;
    for (int i = 1; list != nullptr && list->column_at(i) != nullptr; ++i) {
      out.push_back(list->column_at(i)->header());
    }
    return out;
  }
  std::string field(const std::string& binding) {
    auto v = caller_->session().get(binding);
    return v.ok() ? v->display() : "<missing>";
  }

  // Each part is paired with every raw record of its item: AC-9 once for B200, and AC-1, MW-7 and
  // Z-1 three times each for the three A100 locations, ten rows in all. X999 has no raw record and
  // C300 no part, so neither appears, while inactive B200 does. Within ACME, AC-9 comes before
  // AC-1, as in record order and not by number.
  const std::vector<std::string> kVendorOrder = {"AC-9/B200", "AC-1/A100", "AC-1/A100", "AC-1/A100",
                                                 "MW-7/A100", "MW-7/A100", "MW-7/A100", "Z-1/A100",
                                                 "Z-1/A100",  "Z-1/A100"};
  core::MemoryEnv env_;
  AppFixture app_;
  std::unique_ptr<libs::form> caller_;
};

TEST_F(GetmfgrTest, ListsEveryPartAndItemPairInVendorNameOrderThroughBothTwins) {
  // Collects four lists in this order: the first picker on opening, the same after cmdmaterial,
  // the twin on opening, and the twin after cmdsupplier.
  std::vector<std::vector<std::string>> seen;
  const auto look = [&](ui::Form& f) { seen.push_back(rows(f)); };
  // Queued before the first picker is opened, because the twin appears while that picker's script
  // is still running.
  app_.host().when_opens("forms/getmfgr2", ui::Script()
                                               .then([&](ui::Form& f) {
                                                 look(f);
                                                 EXPECT_EQ(headings(f).front(), "Vendor Name");
                                               })
                                               .click("cmdsupplier")  // in place
                                               .then(look)
                                               .press("ESC"));
  // Each twin has one button that rebuilds or repositions its own list and one that goes to the
  // other form. Clicking row 4 first moves the list off the top, so the check for record 1 means
  // something.
  pick("forms/getmfgr1", "rrcp.tagnum",
       ui::Script()
           .then([&](ui::Form& f) {
             EXPECT_EQ(f.caption(), "Select Materials-Manufacturer Numbers");
             EXPECT_EQ(static_cast<libs::picker&>(f).Label1->caption(),
                       "Select Parts-Manufacturer Numbers");
             EXPECT_FALSE(f.window_state() == ui::WindowState::kMaximized);
             EXPECT_EQ(headings(f),
                       (std::vector<std::string>{"Mfgr #", "Vendor #", "Vendor Name", "Description",
                                                 "QMR #", "Cost", "Date"}));
             look(f);
           })
           .click_cell("list", 4)
           .click("cmdmaterial")  // in place, back at the top
           .then([&](ui::Form& f) {
             look(f);
             EXPECT_EQ(static_cast<libs::picker&>(f).view()->recno(), 1u);
           })
           .click("cmdsupplier"));  // hands over to the twin
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& list : seen) EXPECT_EQ(list, kVendorOrder);
  EXPECT_EQ(app_.runtime().find_form("forms/getmfgr1"), nullptr);
  EXPECT_EQ(app_.runtime().find_form("forms/getmfgr2"), nullptr);
  EXPECT_EQ(field("rrcp.tagnum").substr(0, 3), "OLD") << "Esc in the twin writes nothing";
  // Working cursors of the list must not remain in the caller's session, even after the handover
  // from one twin to the other.
  for (const char* alias : {"rawmfgr", "rawmain", "mfgrlist"}) {
    EXPECT_EQ(caller_->session().find(alias), nullptr) << alias;
  }
  EXPECT_EQ(caller_->session().selected_alias(), "RRCP");
}

// The numbers are expected as display text, so a cost stored as 2.50 is written "2.5" here and
// 9.00 is written "9".
struct FillCase {
  const char* name;
  uint32_t line;  // receipt line: 1 costs 4.500, 2 costs 0
  int row;        // list row chosen
  const char* item;
  const char* supnum;
  const char* supname;
  const char* cost;
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class GetmfgrFillTest : public GetmfgrTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(GetmfgrFillTest, TheReceiptLineTakesItemAndVendorAndACostOnlyWhenItHasNone) {
  const FillCase& c = GetParam();
  // The fill goes to the current receipt line, so the line has to be chosen before the picker
  // opens.
  ASSERT_TRUE(caller_->session().find("rrcp")->go_to(c.line).ok());
  pick("forms/getmfgr1", "rrcp.tagnum", ui::Script().double_click_row("list", c.row));
  EXPECT_EQ(field("rrcp.tagnum").substr(0, 4), c.item);
  EXPECT_EQ(field("rrcp.supnum"), c.supnum);
  EXPECT_EQ(field("rrcp.supname").substr(0, std::string(c.supname).size()), c.supname);
  EXPECT_EQ(field("rrcp.cost"), c.cost);
  // The chosen row belongs to a raw record with its own location, but that location must not reach
  // the receipt line.
  EXPECT_EQ(field("rrcp.loc").substr(0, 5), "NORTH") << "the location stays";
  EXPECT_EQ(field("rrcp.units").substr(0, 2), "EA");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GetmfgrFillTest,
    ::testing::Values(FillCase{"CostKept", 1, 2, "A100", "2", "ACME", "4.5"},
                      FillCase{"CostTaken", 2, 2, "A100", "2", "ACME", "2.5"},
                      FillCase{"SameNumberOtherLocation", 2, 4, "A100", "2", "ACME", "2.5"},
                      FillCase{"InactiveItem", 2, 1, "B200", "2", "ACME", "9"},
                      FillCase{"OtherVendor", 1, 9, "A100", "7", "ZETA SUPPLY", "4.5"}),
    [](const auto& tp) { return std::string(tp.param.name); });

struct KeyCase {
  const char* name;
  std::string target;
  bool variable;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class GetmfgrKeyTest : public GetmfgrTest, public ::testing::WithParamInterface<KeyCase> {};

// Runs through the second twin, so the key rule is covered there as the fill is in the first.
TEST_P(GetmfgrKeyTest, TheItemGoesToAVariableOrTheFieldAndOnlyTheReceiptLineIsFilled) {
  const KeyCase& c = GetParam();
  pick("forms/getmfgr2", c.target, ui::Script().double_click_row("list", 8));  // Z-1 A100
  if (c.variable) {
    auto v = app_.program().vars().get(c.target);
    ASSERT_TRUE(v.ok()) << c.target;
    EXPECT_EQ(v->as_text().substr(0, 4), "A100");
    EXPECT_EQ(field("rrcp.tagnum").substr(0, 3), "OLD");
  } else {
    EXPECT_EQ(field(c.target).substr(0, 4), "A100");
    EXPECT_FALSE(app_.program().vars().exists(c.target));
  }
  // Supplier number 0 is the untouched value. Even rrcp.code, a field of the receipt line itself,
  // brings no vendor along; the fill belongs to the target rrcp.tagnum.
  EXPECT_EQ(field("rrcp.supnum"), "0") << "no fill for other targets";
}

// In "bcdtag" the letters "cd" start at position 2, which marks a variable; "partno" is one
// because it has no alias. The two dotted names go to the caller's fields.
INSTANTIATE_TEST_SUITE_P(Targets, GetmfgrKeyTest,
                         ::testing::Values(KeyCase{"CdAtTwo", "bcdtag", true},
                                           KeyCase{"NameWithoutAlias", "partno", true},
                                           KeyCase{"ItemField", "raw.tagnum", false},
                                           KeyCase{"CdElsewhere", "rrcp.code",
                                                   false}),  // "cd" not at 2
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(GetmfgrTest, NoPartsGiveAnEmptyListAndEscWritesNothing) {
  // Replaces the five parts with an empty table. The raw records remain, which shows that items
  // without a part give no rows.
  app_.install("rawparts");
  pick("forms/getmfgr1", "rrcp.tagnum",
       ui::Script()
           .then([](ui::Form& f) { EXPECT_EQ(f.find_as<ui::Grid>("list")->row_count(), 0); })
           .press("ESC"));
  EXPECT_EQ(field("rrcp.tagnum").substr(0, 3), "OLD");
  EXPECT_FALSE(caller_->session().has_pending());
}

}  // namespace
