// The order lines of a garage requisition: the approval list and its pass (amount,
// zeroed lines, lowered quantities on order), Esc putting the list's flags back, and
// the look-only list of approved lines with F1 armed again after it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/libs/form.h"
#include "app/libs/history_view.h"
#include "platform/core/memory_env.h"
#include "platform/ui/browse.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/keys.h"
#include "tests/app/requisition/requisition_fixture.h"

namespace {

using requisition_testing::date;
using requisition_testing::num;
using requisition_testing::text;

// The requisition form's data: rhead (record order), rord (order req) and raw (order
// rtag), all under table buffering as on an entry form. Header 1 is R-200, header 2 has
// no number. Lines of R-200 in record order, with `r-200` (another case) and R-300
// between them:
//   1 A100  2 x 10.00 approved        2 B200 4 x 2.50 not approved (10 on order)
//   3 R-300 line, not approved        4 C300 1 x 7.25 approved
//   5 D400  5 x 1.00 not approved (3 on order)   6 NOSTK 6 x 1.00 not approved (no master)
//   7 r-200 E500 1 x 100 approved     8 blank req F600 3 x 2.00 not approved (1 on order)
class ApprovalTest : public ::testing::Test {
 protected:
  ApprovalTest() : app_(env_, "/run") {
    app_.install("rhead");
    app_.add("rhead", {{"req", text("R-200")}, {"supname", text("ACME SUPPLY")},
                       {"amount", num("99")}});
    app_.add("rhead", {{"req", text("")}, {"amount", num("5")}});
    app_.index("rhead");
    app_.install("rord");
    struct Line {
      const char* req;
      const char* item;
      const char* qty;
      const char* cost;
      bool approved;
    };
    for (const Line& l : {Line{"R-200", "A100", "2", "10.00", true}, Line{"R-200", "B200", "4", "2.50", false},
                          Line{"R-300", "B200", "9", "1.00", false}, Line{"R-200", "C300", "1", "7.25", true},
                          Line{"R-200", "D400", "5", "1.00", false}, Line{"R-200", "NOSTK", "6", "1.00", false},
                          Line{"r-200", "E500", "1", "100", true}, Line{"", "F600", "3", "2.00", false}}) {
      app_.add("rord", {{"req", text(l.req)}, {"tagnum", text(l.item)}, {"loc", text("MAIN")},
                        {"rcvqty", num(l.qty)}, {"cost", num(l.cost)},
                        {"approved", core::Value::logical(l.approved)},
                        {"desc", text(std::string("Part ") + l.item)},
                        {"rcvdate", date(2026, 3, 1)}});
    }
    app_.index("rord");
    app_.install("raw");
    for (const auto& [item, on_order] : {std::pair{"A100", "8"}, std::pair{"B200", "10"},
                                         std::pair{"C300", "1"}, std::pair{"D400", "3"},
                                         std::pair{"F600", "1"}}) {
      app_.add("raw", {{"tagnum", text(item)}, {"loc", text("MAIN")}, {"qtyord", num(on_order)}});
    }
    app_.index("raw");
    form_ = std::make_unique<libs::form>(app_.program(), "forms/rheadtest");
    app_.runtime().handle_input([&] { app_.runtime().show(*form_); });
    for (const auto& [table, order] : {std::pair{"raw", "rtag"}, std::pair{"rord", "req"},
                                       std::pair{"rhead", ""}}) {
      data::UseOptions options;
      options.order = order;
      options.buffering = data::Buffering::kOptimisticTable;
      EXPECT_TRUE(libs::use_table(app_.program(), session(), table, options).ok()) << table;
    }
  }
  ~ApprovalTest() override {
    for (const std::string& f : app_.failures()) ADD_FAILURE() << "host: " << f;
  }

  data::Session& session() { return form_->session(); }
  void run(const std::string& routine) {
    app_.runtime().handle_input([&] {
      const core::Status st = app_.runtime().run_routine(routine);
      EXPECT_TRUE(st.ok()) << st.to_string();
    });
  }
  // A field of record `recno` of `alias` as the session sees it (pending changes too).
  std::string at(const std::string& alias, uint32_t recno, const std::string& f) {
    data::Cursor& c = *session().find(alias);
    const uint32_t back = c.recno();
    EXPECT_TRUE(c.go_to(recno).ok());
    std::string out = c.get(f)->display();
    if (back != 0) {
      EXPECT_TRUE(c.go_to(back).ok());
    }
    return std::string(core::trim(out));
  }
  std::vector<std::string> quantities() {
    std::vector<std::string> out;
    for (uint32_t r = 1; r <= 8; ++r) out.push_back(at("rord", r, "rcvqty"));
    return out;
  }
  std::vector<std::string> on_order() {
    std::vector<std::string> out;
    for (uint32_t r = 1; r <= 5; ++r) out.push_back(at("raw", r, "qtyord"));
    return out;
  }
  static std::vector<std::string> column(ui::Form& view, const std::string& header) {
    ui::Grid& grid = static_cast<ui::BrowseWindow&>(view).grid();
    for (const auto& c : grid.columns()) {
      if (c->header() != header) continue;
      std::vector<std::string> out;
      for (int r = 1; r <= grid.row_count(); ++r) out.emplace_back(core::trim(grid.cell_text(r, *c)));
      return out;
    }
    ADD_FAILURE() << "no column " << header;
    return {};
  }

  core::MemoryEnv env_;
  testing_support::AppFixture app_;
  std::unique_ptr<libs::form> form_;
};

const char* const kTitle = "ORDERS ON REQUISITION - PRESS ESC TO QUIT or CTRL+W TO SAVE";

TEST_F(ApprovalTest, TheListShowsTheRequisitionsLinesWithOnlyTheFlagEditable) {
  app_.host().when_opens("temp/viewreq2",
                         ui::Script()
                             .then([&](ui::Form& view) {
                               EXPECT_EQ(view.caption(), kTitle);
                               EXPECT_EQ(column(view, "Item"),
                                         (std::vector<std::string>{"A100", "B200", "C300", "D400", "NOSTK"}));
                               EXPECT_EQ(column(view, "F=Not Approved"),
                                         (std::vector<std::string>{"T", "F", "T", "F", "F"}));
                               ui::Grid& grid = static_cast<ui::BrowseWindow&>(view).grid();
                               for (const auto& c : grid.columns()) {
                                 EXPECT_EQ(c->read_only(), c->header() != "F=Not Approved") << c->header();
                               }
                             })
                             .press("ESC"));
  run("temp/viewreq2");
  EXPECT_EQ(session().selected_alias(), "RHEAD");
  EXPECT_EQ(session().find("rord")->order(), "REQ");
}

TEST_F(ApprovalTest, ThePassTotalsTheApprovedLinesAndTakesTheOthersOffOrder) {
  app_.host().when_opens("temp/viewreq2", ui::Script().press("CTRL+W"));
  run("temp/viewreq2");
  EXPECT_EQ(at("rhead", 1, "amount"), "27.25");
  // Unapproved lines of R-200 go to 0; R-300, r-200 and the blank-number line stay.
  EXPECT_EQ(quantities(), (std::vector<std::string>{"2", "0", "9", "1", "0", "0", "1", "3"}));
  // B200 loses 4 of 10; D400 loses 5 of 3 and stops at 0; the line without a master
  // changes no master record.
  EXPECT_EQ(on_order(), (std::vector<std::string>{"8", "6", "1", "0", "1"}));
  EXPECT_TRUE(session().find("rord")->has_pending()) << "stored by the form's commit";
  EXPECT_EQ(at("rhead", 2, "amount"), "5");
}

TEST_F(ApprovalTest, AFlagClearedInTheListIsPassedWithTheOthersOnClose) {
  app_.host().when_opens("temp/viewreq2", ui::Script().click_cell("grid", 1, 1).type("F").close());
  run("temp/viewreq2");
  EXPECT_EQ(at("rord", 1, "approved"), ".F.");
  EXPECT_EQ(at("rhead", 1, "amount"), "7.25");
  EXPECT_EQ(quantities()[0], "0");
  EXPECT_EQ(on_order()[0], "6");
}

TEST_F(ApprovalTest, EscPutsTheListsFlagsBackAndChangesNothing) {
  app_.host().when_opens("temp/viewreq2", ui::Script()
                                              .click_cell("grid", 1, 1)
                                              .type("F{ENTER}")
                                              .click_cell("grid", 2, 1)
                                              .type("T{ENTER}")
                                              .press("ESC"));
  run("temp/viewreq2");
  EXPECT_EQ(at("rord", 1, "approved"), ".T.");
  EXPECT_EQ(at("rord", 2, "approved"), ".F.");
  EXPECT_EQ(at("rhead", 1, "amount"), "99");
  EXPECT_EQ(quantities(), (std::vector<std::string>{"2", "4", "9", "1", "5", "6", "1", "3"}));
  EXPECT_FALSE(session().has_pending());
}

TEST_F(ApprovalTest, AHeaderWithoutANumberWorksOnTheLinesWithoutOne) {
  ASSERT_TRUE(session().find("rhead")->go_to(2).ok());
  app_.host().when_opens("temp/viewreq2", ui::Script()
                                              .then([&](ui::Form& view) {
                                                EXPECT_EQ(column(view, "Item"), std::vector<std::string>{"F600"});
                                              })
                                              .press("CTRL+W"));
  run("temp/viewreq2");
  EXPECT_EQ(at("rhead", 2, "amount"), "0") << "no approved line";
  EXPECT_EQ(quantities()[7], "0");
  EXPECT_EQ(on_order()[4], "0");
  EXPECT_EQ(at("rhead", 1, "amount"), "99");
}

TEST_F(ApprovalTest, TheApprovedListShowsOnlyApprovedLinesAndF1IsArmedAgainAfterIt) {
  ui::KeyBindings& keys = app_.runtime().key_bindings();
  keys.set(ui::Key::function(1), "temp/viewreqo");
  app_.host().when_opens("temp/viewreqo",
                         ui::Script()
                             .then([&](ui::Form& view) {
                               EXPECT_EQ(view.caption(), kTitle);
                               EXPECT_EQ(column(view, "Item"), (std::vector<std::string>{"A100", "C300"}));
                               EXPECT_EQ(column(view, "Qty"), (std::vector<std::string>{"2.000", "1.000"}));
                               ui::Grid& grid = static_cast<ui::BrowseWindow&>(view).grid();
                               for (const auto& c : grid.columns()) EXPECT_TRUE(c->read_only()) << c->header();
                               EXPECT_FALSE(keys.bound(ui::Key::function(1)));
                             })
                             .press("F1")  // no second view
                             .press("ESC"));
  ASSERT_TRUE(session().select("rord").ok());
  ASSERT_TRUE(session().select("rhead").ok());
  run("temp/viewreqo");
  EXPECT_EQ(keys.routine(ui::Key::function(1)), "temp/viewreqo");
  EXPECT_EQ(session().selected_alias(), "RHEAD");
  EXPECT_FALSE(session().has_pending());
}

}  // namespace
