// A working folder with garage requisition headers and one line of each kind that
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
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/libs/form.h"
#include "app/libs/program.h"
#include "platform/core/date.h"
#include "platform/core/memory_env.h"
#include "platform/core/value.h"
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

}  // namespace requisition_testing
