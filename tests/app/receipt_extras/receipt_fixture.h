// The receipt form's tables in a working folder held in memory, and a driver of the
// form over them.
//
//   raw      1  A   L1   20 on hand, vendor 12, cost 4.500, "Item A", shelf S-1
//            2  B   L1   30 on hand, no vendor, "Item B"
//   rawparts 1  PF-100  stands for B, cost 7.250, vendor 12 "Acme Parts Supply"
//   name     1  12  "Acme Parts Supply"  no vendor code, inactive
//            2  7   "Beta Tools"         no vendor code, inactive
//            3  30  "Coded Vendor"       vendor code "X1"
//   sleg     1  R1-1  "Stop sign" RED/WHITE 30X30 ALUMINUM REGULATORY 45.00
//   rrcp, rord, rhead, vehicle empty
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/decimal.h"
#include "platform/core/memory_env.h"
#include "platform/core/value.h"
#include "platform/data/session.h"
#include "platform/ui/form.h"
#include "platform/ui/headless_host.h"
#include "tests/support/app_fixture.h"

namespace testing_support {

inline core::Value rdec(const char* s) { return core::Value::number(*core::Decimal::parse(s)); }
inline core::Value rtext(std::string s) { return core::Value::text(std::move(s)); }

inline void stock_receipt_tables(AppFixture& app) {
  const char* tables[] = {"raw", "rawparts", "name", "sleg", "rrcp", "rord", "rhead", "vehicle"};
  for (const char* t : tables) app.install(t);
  app.add("raw", {{"tagnum", rtext("A")}, {"loc", rtext("L1")}, {"desc", rtext("Item A")},
                  {"acode", rtext("Y")}, {"qtyhand", rdec("20")}, {"supnum", rdec("12")},
                  {"supname", rtext("Acme Parts Supply")}, {"acost", rdec("4.5")},
                  {"cost", rdec("4.5")}, {"units", rtext("EA")}, {"loc2", rtext("S-1")}});
  app.add("raw", {{"tagnum", rtext("B")}, {"loc", rtext("L1")}, {"desc", rtext("Item B")},
                  {"acode", rtext("Y")}, {"qtyhand", rdec("30")}});
  app.add("rawparts", {{"tagnum", rtext("B")}, {"tagnum2", rtext("PF-100")},
                       {"cost", rdec("7.25")}, {"supnum", rdec("12")},
                       {"supname", rtext("Acme Parts Supply")}});
  app.add("name", {{"vendorno", rdec("12")}, {"supnam", rtext("Acme Parts Supply")},
                   {"acode", rtext("N")}});
  app.add("name", {{"vendorno", rdec("7")}, {"supnam", rtext("Beta Tools")}, {"acode", rtext("N")}});
  app.add("name", {{"vendorno", rdec("30")}, {"vend14c", rtext("X1")},
                   {"supnam", rtext("Coded Vendor")}, {"acode", rtext("N")}});
  app.add("sleg", {{"legend", rtext("R1-1")}, {"ldesc", rtext("Stop sign")},
                   {"back_color", rtext("RED")}, {"leg_color", rtext("WHITE")},
                   {"size", rtext("30X30")}, {"mattype", rtext("ALUMINUM")},
                   {"type", rtext("REGULATORY")}, {"lprice", rdec("45")}});
  for (const char* t : tables) app.index(t);
}

// The fields of the records of a table on disk, one "f1/f2/..." per record.
inline std::vector<std::string> read_records(table::Catalog& catalog, const std::string& path,
                                             const std::vector<std::string>& fields) {
  data::Session reader(catalog);
  auto c = reader.use(path);
  std::vector<std::string> rows;
  if (!c.ok()) return {"<" + c.status().to_string() + ">"};
  for (auto st = (*c)->top(); st.ok() && (*c)->on_record(); st = (*c)->skip(1)) {
    std::string row;
    for (const std::string& f : fields) {
      auto v = (*c)->get(f);
      if (!row.empty()) row += "/";
      row += v.ok() ? std::string(core::trim(v->display())) : "<" + v.status().to_string() + ">";
    }
    rows.push_back(row);
  }
  return rows;
}

// A receipt form `form_name` over the tables above (cfinvloc L1, cfsysdate 12/01/2026).
// A test fails at its end when the host recorded a failure.
class ReceiptFormTest : public ::testing::Test {
 protected:
  explicit ReceiptFormTest(std::string form_name)
      : name_(std::move(form_name)), app_(env_, "/run", {{"cfinvloc", rtext("L1        ")}}) {
    stock_receipt_tables(app_);
    // The blank page installed with the program.
    EXPECT_TRUE(core::write_file_atomic(env_, "/run/BLANKPDF.PDF", "%PDF-1.4\n%%EOF\n").ok());
    EXPECT_TRUE(app_.program()
                    .vars()
                    .set_or_create("cfsysdate", core::Value::date(*core::Date::from_ymd(2026, 12, 1)))
                    .ok());
  }
  ~ReceiptFormTest() override {
    for (const std::string& f : app_.failures()) ADD_FAILURE() << "host: " << f;
  }

  ui::FormDriver open() {
    auto opened = app_.host().open(name_);
    EXPECT_TRUE(opened.ok()) << opened.status().to_string();
    return app_.host().form(name_);
  }
  ui::Form& form() { return *app_.runtime().find_form(name_); }
  data::Session& session() { return static_cast<libs::form&>(form()).session(); }
  std::string line(const std::string& field) {
    auto v = session().get("rrcp." + field);
    return v.ok() ? std::string(core::trim(v->display())) : "<" + v.status().to_string() + ">";
  }
  void set_line(const std::string& field, const core::Value& value) {
    app_.runtime().handle_input([&] {
      ASSERT_TRUE(session().replace("rrcp." + field, value).ok());
      form().refresh();
    });
  }
  std::vector<std::string> records(const std::string& table, const std::vector<std::string>& fields) {
    return read_records(app_.catalog(), app_.table_path(table), fields);
  }
  std::vector<std::string> message_texts(ui::HeadlessHost::Message::Kind kind) {
    std::vector<std::string> out;
    for (const auto& m : app_.host().messages()) {
      if (m.kind == kind) out.push_back(m.text);
    }
    return out;
  }
  // Add and the item typed (the look-up runs on leaving it).
  void add_with_item(ui::FormDriver& f, const std::string& item) {
    f.click("cmdadd");
    f.focus("tagnum1");
    f.type(item + "{TAB}");
  }

  std::string name_;
  core::MemoryEnv env_;
  AppFixture app_;
};

}  // namespace testing_support
