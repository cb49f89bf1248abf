// A review picture of a garage requisition's printed page through the Qt renderer:
// <build>/review/app_garreq.png, or into INV_REVIEW_DIR.
#include <gtest/gtest.h>

#include <memory>
#include <string>

// The data headers come before Qt's: Qt defines the word `emit` as a macro.
#include "app/forms/rhead.h"
#include "app/libs/reports.h"
#include "platform/bind/session_source.h"
#include "platform/core/memory_env.h"
#include "platform/report/engine.h"
#include "tests/support/app_fixture.h"

#include <QApplication>
#include <QImage>

#include "platform/qtui/report_render.h"
#include "tests/support/review_picture.h"

namespace {

// These helpers dereference the parse result unchecked, so pass them well-formed literals and real
// days of March 2026: day(2) is 2026-03-02.
core::Value text(const char* s) { return core::Value::text(s); }
core::Value num(const char* s) { return core::Value::number(*core::Decimal::parse(s)); }
core::Value day(int d) { return core::Value::date(*core::Date::from_ymd(2026, 3, d)); }

// Stores one requisition header and its four lines, lets the application's own selection build the
// cursor mycursor, then runs the garreq layout over that cursor. The resulting document becomes
// PNG bytes, which are decoded again before they are saved. Every stage is asserted because the
// next one dereferences its result.
TEST(AppReview, GarageRequisitionPage) {
  // Declared first so that the application outlives everything below it, the Qt rendering
  // included.
  std::unique_ptr<QApplication> app = testing_support::review_application();
  core::MemoryEnv env;
  testing_support::AppFixture fixture(env, "/work");
  fixture.install("rhead");
  fixture.add("rhead", {{"req", text("2026-0042")}, {"date", day(2)}, {"supnum", num("12")},
                        {"supname", text("Acme Parts Supply")}, {"pono", text("PO-7781")},
                        {"accntreq", text("AR-310")}, {"comments", text("INV 55102")},
                        {"code", text("01-4410-5500")}, {"empname", text("J. Smith")},
                        {"appdate", day(3)}, {"stat", text("Y")}, {"shipchg", num("12.50")},
                        {"corechg", num("25")}});
  fixture.index("rhead");
  fixture.install("rord");
  struct Line {
    const char* item;
    const char* desc;
    const char* qty;
    const char* units;
    const char* cost;
    bool approved;
  };
  // The wiper line alone is not approved, so the data holds both cases. Quantity times cost gives
  // 101.10, 18.00, 47.70 and 244.80: 363.90 for the approved lines, 411.60 for all four.
  for (const Line& l : {Line{"FILTER-OIL", "Oil filter, spin-on", "12", "EA", "8.425", true},
                        Line{"BOLT-1/2", "Hex bolt 1/2 x 2", "100", "EA", "0.18", true},
                        Line{"WIPER-22", "Wiper blade 22 in", "6", "EA", "7.95", false},
                        Line{"HYD-FLUID", "Hydraulic fluid, 5 gal", "4", "PAIL", "61.20", true}}) {
    // Each line repeats the header's req, 2026-0042, which is what ties it to the rhead row.
    fixture.add("rord", {{"req", text("2026-0042")}, {"tagnum", text(l.item)}, {"loc", text("MAIN")},
                         {"desc", text(l.desc)}, {"rcvqty", num(l.qty)}, {"units", text(l.units)},
                         {"cost", num(l.cost)}, {"approved", core::Value::logical(l.approved)},
                         {"rcvdate", day(2)}});
  }
  fixture.index("rord");
  data::Session session(fixture.catalog(), &fixture.program().vars());
  ASSERT_TRUE(session.use(fixture.table_path("rhead")).ok());
  // The lines are opened in the order named req, so rord has to be indexed before this point.
  data::UseOptions by_req;
  by_req.order = "req";
  ASSERT_TRUE(session.use(fixture.table_path("rord"), by_req).ok());
  // The call below is given no requisition number, just the program and the session, so rhead is
  // made the selected table again after rord was opened.
  ASSERT_TRUE(session.select("rhead").ok());
  ASSERT_TRUE(forms::select_requisition_lines(fixture.program(), session).ok());

  ASSERT_TRUE(session.select("mycursor").ok());
  auto layout = libs::module_layout(fixture.program(), "garreq");
  ASSERT_TRUE(layout.ok()) << layout.status().to_string();
  bind::SessionSource source(session, "mycursor");
  report::RunOptions options;
  // The layout runs under the same exact-requisition condition that the forms code defines, so a
  // change to that constant shows up here too.
  options.condition = std::string(forms::kExactRequisition);
  auto doc = report::run_report(*layout, source, options);
  ASSERT_TRUE(doc.ok()) << doc.status().to_string();
  auto pages = qtui::render_png(*doc, 100);
  ASSERT_TRUE(pages.ok()) << pages.status().to_string();
  // Just the front page is saved, so a layout that spills onto a second page must fail here and
  // not go unnoticed.
  ASSERT_EQ(pages->size(), 1u);
  QImage image;
  // QImage takes unsigned bytes and an int length, hence the casts. Naming the format makes the
  // load fail unless the renderer really produced a PNG.
  ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(pages->front().data()),
                                 static_cast<int>(pages->front().size()), "PNG"));
  ASSERT_TRUE(image.save(testing_support::review_dir() + "/app_garreq.png"));
}

}  // namespace
