// The usage form on the transaction entry frame, driven through the headless host over
// the tables of trans_fixture.h (item A at L1: 20 on hand, 10 used).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <span>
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

// What the frame opens by name in its caller's session: the browse screen (Enter
// closes it as a choice, Esc as a cancel), the item editor, the pickers. A test's
// script acts on the caller's tables first.
class standin : public libs::form {
 public:
  standin(libs::Program& program, std::string name)
      : form(program, std::move(name), libs::DataContext::kCaller) {
    set_modal(true);
    set_escape_closes(true);
  }

 protected:
  void key_press(ui::KeyEvent& ev) override {
    if (ev.key == ui::Key(ui::KeyCode::kEnter)) {
      ev.handled = true;
      release();
    }
  }
};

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
    for (const char* name : {"forms/brsrsal", "forms/rawa", "forms/getraw", "forms/getmatsi"}) {
      app_.runtime().register_form(name, [this, name](ui::Runtime&) {
        return std::make_unique<standin>(app_.program(), name);
      });
    }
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

  data::Cursor& rsal() { return *form().session().find("rsal"); }
  // A line stored before the form opens.
  uint32_t stored_line(const testing_support::Vars& values) {
    return app_.add("rsal", values);
  }
  void marker(const char* stem) {
    ASSERT_TRUE(core::write_file_atomic(*core::posix_env(), app_.data_dir() + stem, "").ok());
  }
  std::vector<std::string> messages(Kind kind) {
    std::vector<std::string> out;
    for (const auto& m : app_.host().messages()) {
      if (m.kind == kind) out.push_back(m.text);
    }
    return out;
  }
  std::string var(const char* name) {
    auto v = app_.program().vars().get(name);
    return v.ok() ? v->display() : "<missing>";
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

// --- postings, step by step -----------------------------------------------------------

// Steps: "add ITEM QTY" (Add, type, Save), "qty Q" (Edit, type, Save), "item X" and
// "cost C" / "units U" / "vendor N" (Edit, the field set, Save), "delete" (Yes), "used N"
// (another program sets item A's total used).
struct PostCase {
  const char* name;
  std::vector<std::string> steps;
  // "qtyhand/sellqty/lastqty/selldate" of A at L1 and of B at L1 afterwards.
  std::string a;
  std::string b;
  std::vector<std::string> lines;
};
void PrintTo(const PostCase& c, std::ostream* os) { *os << c.name; }

class UsagePostingTest : public RsalTest, public ::testing::WithParamInterface<PostCase> {
 protected:
  void run(ui::FormDriver& f, const std::string& step) {
    const std::vector<std::string> w = split(step);
    if (w[0] == "add") {
      add_line(f, w[1], w[2]);
    } else if (w[0] == "qty") {
      change_qty(f, w[1]);
    } else if (w[0] == "delete") {
      app_.host().answer_box(ui::Answer::kYes, std::string(libs::kDeleteQuestion));
      f.click("cmddelete");
    } else if (w[0] == "used") {
      data::Session other(app_.catalog());
      ASSERT_TRUE(other.use(app_.table_path("raw")).ok());
      const data::Assignment a{"sellqty", testing_support::dec(w[1].c_str())};
      ASSERT_TRUE(other.write_now("raw", 1, std::span(&a, 1)).ok());
    } else {
      const std::string field = w[0] == "item" ? "tagnum" : w[0] == "vendor" ? "supnum" : w[0];
      f.click("cmdedit");
      app_.runtime().handle_input([&] {
        const core::Value v = field == "cost" || field == "supnum"
                                  ? testing_support::dec(w[1].c_str())
                                  : text(w[1]);
        ASSERT_TRUE(form().session().replace("rsal." + field, v).ok());
      });
      f.click("cmdadd");
    }
  }
  static std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < s.size()) {
      const size_t end = std::min(s.find(' ', at), s.size());
      out.push_back(s.substr(at, end - at));
      at = end + 1;
    }
    return out;
  }
  std::string figures(uint32_t recno) {
    const Master m = master(recno);
    return m.qtyhand + "/" + m.sellqty + "/" + m.lastqty + "/" + m.selldate;
  }
};

TEST_P(UsagePostingTest, MovesTheMasterFigures) {
  ui::FormDriver f = open();
  for (const std::string& step : GetParam().steps) run(f, step);
  EXPECT_EQ(figures(1), GetParam().a);
  EXPECT_EQ(figures(2), GetParam().b);
  EXPECT_EQ(lines(), GetParam().lines);
  EXPECT_FALSE(form().EditMode);
}

const char* const kUntouchedB = "30/0/0/  /  /    ";

INSTANTIATE_TEST_SUITE_P(
    Cases, UsagePostingTest,
    ::testing::Values(
        PostCase{"MovedToAnotherItem", {"add a 8", "item B"}, "20/10/8/12/01/2026",
                 "22/8/8/12/01/2026", {"B/L1/8"}},
        PostCase{"DeleteGivesBack", {"add a 5", "delete"}, "20/10/5/12/01/2026", kUntouchedB, {}},
        PostCase{"DeleteNeverLeavesUsageBelowZero", {"add a 5", "used 3", "delete"},
                 "20/0/5/12/01/2026", kUntouchedB, {}},
        PostCase{"NegativeUsage", {"add a -4"}, "24/6/-4/12/01/2026", kUntouchedB, {"A/L1/-4"}},
        PostCase{"NegativeUsageNeverBelowZero", {"add a -15"}, "35/0/-15/12/01/2026",
                 kUntouchedB, {"A/L1/-15"}},
        PostCase{"MoreThanOnHand", {"add a 25"}, "-5/35/25/12/01/2026", kUntouchedB,
                 {"A/L1/25"}},
        PostCase{"ZeroThenFourSetsTheLastUse", {"add a 0", "qty 4"}, "16/14/4/12/01/2026",
                 kUntouchedB, {"A/L1/4"}},
        PostCase{"UnchangedSavePostsNothing", {"add a 5", "qty 5"}, "15/15/5/12/01/2026",
                 kUntouchedB, {"A/L1/5"}},
        PostCase{"NoMasterRecordPostsNothing", {"add z 5", "delete"}, "20/10/0/  /  /    ",
                 kUntouchedB, {}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(RsalTest, EmptyMasterFieldsTakeTheLinesAndFilledOnesStay) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("tagnum1");
  f.type("b{TAB}");
  app_.runtime().handle_input([&] {
    data::Session& s = form().session();
    ASSERT_TRUE(s.replace("rsal.rcvqty", testing_support::dec("2")).ok());
    ASSERT_TRUE(s.replace("rsal.cost", testing_support::dec("2.5")).ok());
    ASSERT_TRUE(s.replace("rsal.units", text("BOX")).ok());
    ASSERT_TRUE(s.replace("rsal.supnum", testing_support::dec("12")).ok());
  });
  f.click("cmdadd");
  Master b = master(2);
  EXPECT_EQ(b.acost, "2.5");
  EXPECT_EQ(b.units, "BOX  ");
  EXPECT_EQ(b.supnum, "12");

  add_line(f, "a", "1");  // A's cost 4.5 and units EA reach the line by the look-up
  f.click("cmdedit");
  app_.runtime().handle_input([&] {
    ASSERT_TRUE(form().session().replace("rsal.cost", testing_support::dec("9")).ok());
  });
  f.click("cmdadd");
  EXPECT_EQ(master(1).acost, "4.5");
  EXPECT_EQ(master(1).units, "EA   ");
}

}  // namespace
