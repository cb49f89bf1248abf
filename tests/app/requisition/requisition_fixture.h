// Two fixtures. RequisitionTest: a working folder with garage requisition headers and one line of each kind that
// names requisitions, and a caller form whose session holds the lines (and, when a test
// opens it, its own view of the headers), for the requisition pickers and fill-in.
//
// Headers, in record order (req / stat / pono / accntreq / empname / supnum supname /
// comments / date / code):
//   1 R-200  "N"  PO-20  AR-20  SMITH  12 ACME SUPPLY  INV 7  2026-03-02  ROADS
//   2 R-100  "Y"  PO-10  AR-10  JONES  30 BOLT BARN    INV 3  2026-03-05  SHOP
//   3 R-300  ""   ""     AR-30  ADAMS  15 ZETA PARTS   ""     2026-03-01  ""
// Lines (one each): rquo: req blank, pono "QPO", accntreq blank; rord: req blank, pono
// "OPO", accntreq "OAR"; rrcp: req "R-900", pono blank, accntreq "RAR".
// RequisitionFormTest: the data of the requisition form with order lines to approve
// and print (below).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/libs/form.h"
#include "app/libs/program.h"
#include "platform/core/date.h"
#include "platform/core/memory_env.h"
#include "platform/core/value.h"
#include "platform/ui/browse.h"
#include "tests/support/app_fixture.h"

namespace requisition_testing {

inline core::Value text(std::string s) { return core::Value::text(std::move(s)); }
inline core::Value num(const char* s) { return core::Value::number(*core::Decimal::parse(s)); }
inline core::Value date(int y, int m, int d) { return core::Value::date(*core::Date::from_ymd(y, m, d)); }

class RequisitionTest : public ::testing::Test {
 protected:
  RequisitionTest() : app_(env_, "/run") {
    app_.install("rhead");
    struct Header {
      const char* req;
      const char* stat;
      const char* pono;
      const char* accntreq;
      const char* empname;
      const char* supnum;
      const char* supname;
      const char* comments;
      int day;
      const char* code;
    };
    for (const Header& h :
         {Header{"R-200", "N", "PO-20", "AR-20", "SMITH", "12", "ACME SUPPLY", "INV 7", 2, "ROADS"},
          Header{"R-100", "Y", "PO-10", "AR-10", "JONES", "30", "BOLT BARN", "INV 3", 5, "SHOP"},
          Header{"R-300", "", "", "AR-30", "ADAMS", "15", "ZETA PARTS", "", 1, ""}}) {
      app_.add("rhead", {{"req", text(h.req)},
                         {"stat", text(h.stat)},
                         {"pono", text(h.pono)},
                         {"accntreq", text(h.accntreq)},
                         {"empname", text(h.empname)},
                         {"supnum", num(h.supnum)},
                         {"supname", text(h.supname)},
                         {"comments", text(h.comments)},
                         {"date", date(2026, 3, h.day)},
                         {"code", text(h.code)}});
    }
    app_.index("rhead");
    for (const char* t : {"rquo", "rord", "rrcp"}) app_.install(t);
    app_.add("rquo", {{"tagnum", text("A100")}, {"pono", text("QPO")}});
    app_.add("rord", {{"tagnum", text("A100")}, {"pono", text("OPO")}, {"accntreq", text("OAR")}});
    app_.add("rrcp", {{"tagnum", text("A100")}, {"req", text("R-900")}, {"accntreq", text("RAR")}});
    caller_ = std::make_unique<libs::form>(app_.program(), "forms/caller");
    app_.runtime().handle_input([&] { app_.runtime().show(*caller_); });
    for (const char* t : {"rquo", "rord", "rrcp"}) {
      EXPECT_TRUE(libs::use_table(app_.program(), caller_->session(), t).ok()) << t;
    }
  }
  ~RequisitionTest() override {
    for (const std::string& f : app_.failures()) ADD_FAILURE() << "host: " << f;
  }

  data::Session& session() { return caller_->session(); }
  // A field of the caller's session, trailing blanks dropped.
  std::string field(const std::string& binding) {
    auto v = session().get(binding);
    if (!v.ok()) return "<missing>";
    std::string s = v->display();
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  std::string var(const std::string& name) {
    auto v = app_.program().vars().get(name);
    if (!v.ok()) return "<missing>";
    std::string s = v->as_text();
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  core::MemoryEnv env_;
  testing_support::AppFixture app_;
  std::unique_ptr<libs::form> caller_;
};

// The requisition form's data: rhead (record order), rord (order req) and raw (order
// rtag), all under table buffering as on an entry form. Header 1 is R-200, header 2 has
// no number. Lines of R-200 in record order, with `r-200` (another case) and R-300
// between them:
//   1 A100  2 x 10.00 approved        2 B200 4 x 2.50 not approved (10 on order)
//   3 R-300 line, not approved        4 C300 1 x 7.25 approved
//   5 D400  5 x 1.00 not approved (3 on order)   6 NOSTK 6 x 1.00 not approved (no master)
//   7 r-200 E500 1 x 100 approved     8 blank req F600 3 x 2.00 not approved (1 on order)
class RequisitionFormTest : public ::testing::Test {
 protected:
  RequisitionFormTest() : app_(env_, "/run") {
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
  ~RequisitionFormTest() override {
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

}  // namespace requisition_testing
