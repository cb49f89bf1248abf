// The usage form on the transaction entry frame, driven through the headless host over
// the tables of trans_fixture.h (item A at L1: 20 on hand, 10 used).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/forms/rsal.h"
#include "app/libs/form.h"
#include "platform/core/env.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/keys.h"
#include "tests/app/trans/trans_fixture.h"

namespace {

using testing_support::AppFixture;
using testing_support::Master;
using Kind = ui::HeadlessHost::Message::Kind;

core::Value text(std::string s) { return core::Value::text(std::move(s)); }

class RsalTest : public ::testing::Test {
 protected:
  RsalTest()
      : app_(*core::posix_env(), dir_.path().string() + "/run",
             {{"cfinvloc", text("L1        ")}}) {
    testing_support::stock_trans_tables(app_.catalog(), app_.folder());
    EXPECT_TRUE(app_.program()
                    .vars()
                    .set_or_create("cfsysdate", core::Value::date(*core::Date::from_ymd(2026, 12, 1)))
                    .ok());
  }
  ~RsalTest() override {
    for (const std::string& f : app_.failures()) ADD_FAILURE() << "host: " << f;
  }

  ui::FormDriver open() {
    auto opened = app_.host().open("forms/rsal");
    EXPECT_TRUE(opened.ok()) << opened.status().to_string();
    return app_.host().form("forms/rsal");
  }
  forms::rsal& form() { return *static_cast<forms::rsal*>(app_.runtime().find_form("forms/rsal")); }
  Master master(uint32_t recno) {
    return testing_support::read_master(app_.catalog(), app_.table_path("raw"), recno);
  }
  std::vector<std::string> lines() {
    return testing_support::read_lines(app_.catalog(), app_.table_path("rsal"));
  }
  std::string line(const std::string& field) {
    auto v = form().session().get("rsal." + field);
    return v.ok() ? v->display() : "<" + v.status().to_string() + ">";
  }
  // Add, the item, the quantity, Save.
  void add_line(ui::FormDriver& f, const std::string& item, const std::string& qty) {
    f.click("cmdadd");
    f.focus("tagnum1");
    f.type(item + "{TAB}");
    f.focus("rcvqty1");
    f.type(qty + "{TAB}");
    f.click("cmdadd");
  }
  // Edit, a new quantity, Save.
  void change_qty(ui::FormDriver& f, const std::string& qty) {
    f.click("cmdedit");
    f.focus("rcvqty1");
    f.type(qty + "{TAB}");
    f.click("cmdadd");
  }

  testing_support::TempDir dir_;
  AppFixture app_;
};

TEST_F(RsalTest, ANewLineIsPostedAndAChangedQuantityPostsTheDifference) {
  ui::FormDriver f = open();
  add_line(f, "a", "5");
  EXPECT_EQ(lines(), std::vector<std::string>{"A/L1/5"});
  Master a = master(1);
  EXPECT_EQ(a.qtyhand, "15");
  EXPECT_EQ(a.sellqty, "15");
  EXPECT_EQ(a.lastqty, "5");
  EXPECT_EQ(a.selldate, "12/01/2026");
  EXPECT_FALSE(form().EditMode);

  change_qty(f, "8");
  a = master(1);
  EXPECT_EQ(a.qtyhand, "12");
  EXPECT_EQ(a.sellqty, "18");
  EXPECT_EQ(a.lastqty, "5") << "a changed quantity leaves the last use alone";
  EXPECT_EQ(lines(), std::vector<std::string>{"A/L1/8"});
}

}  // namespace
