// A working folder for the browse screens and history views: `raw` with a few items,
// their receipt, usage and adjustment lines and manufacturer parts, dfilter, and an
// entry-form stand-in that opens `raw` (optimistic table buffering, as the entry forms
// keep it) and, unless told otherwise, `rawparts`.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/libs/form.h"
#include "app/libs/program.h"
#include "platform/core/date.h"
#include "platform/core/decimal.h"
#include "platform/core/memory_env.h"
#include "platform/ui/browse.h"
#include "platform/ui/grid.h"
#include "platform/ui/headless_host.h"
#include "tests/support/app_fixture.h"

namespace browse_testing {

inline core::Value text(std::string s) { return core::Value::text(std::move(s)); }
// The parse result is used without a check, so the text must be a valid decimal. Passing text
// instead of a double keeps values such as 2.125 exact.
inline core::Value num(const char* s) { return core::Value::number(*core::Decimal::parse(s)); }
inline core::Value day(int y, int m, int d) {
  return core::Value::date(*core::Date::from_ymd(y, m, d));
}

// The browse screens work on the `raw` cursor of the form that opened them. This form supplies
// that cursor and nothing else, so a test can look at its filter, order and position after a
// screen has closed.
class EntryForm : public libs::form {
 public:
  EntryForm(libs::Program& program, bool with_parts)
      : libs::form(program, "forms/entry"), with_parts_(with_parts) {}

 protected:
  bool load() override {
    // One options object serves both tables. The order is set after `rawparts` has been opened, so
    // it applies to `raw` alone. Moving to the top then puts the cursor on the first record of
    // that order, and a failed step makes the load fail.
    data::UseOptions buffered;
    buffered.buffering = data::Buffering::kOptimisticTable;
    if (with_parts_ && !use_table("rawparts", buffered).ok()) return false;
    buffered.order = "rtag";
    return use_table("raw", buffered).ok() && session().find("raw")->top().ok();
  }

 private:
  bool with_parts_;
};

// The defaults describe a plain item without description, alternate vendor or road mark, so a row
// names these only where a test depends on them.
struct Item {
  const char* tagnum;
  const char* loc;
  const char* qtyhand;
  const char* acode;
  const char* desc = "";
  int altsup = 0;
  const char* anotheri = "N";
};

// Items in record order; the entry form stands on the first in item order.
inline const std::vector<Item>& items() {
  // Several rows are pairs around a limit: -5 and -6, 2.125 and 2.124, BOLT and BOLTS. Others
  // carry quotation marks, a lower-case, blank or N flag, a negative altsup or the Y in anotheri.
  // BOLT exists in two locations. Tests count on row positions and on the number of rows, so an
  // added item can move their expectations.
  static const std::vector<Item> v = {
      {"BOLT", "MAIN", "-5", "Y", "BOLT 1/2 INCH"},
      {"BOLTS", "MAIN", "-6", "Y"},
      {"NUT", "MAIN", "2.125", "y"},
      {"WASHER", "MAIN", "2.124", "Y"},
      {"O'RING", "MAIN", "10", "Y"},
      {"12\" PIPE", "MAIN", "1", " "},
      {"CAP", "MAIN", "3", "N"},
      {"GASKET", "MAIN", "4", "Y", "", -1},
      {"SIGN", "MAIN", "7", "Y", "", 0, "Y"},
      {"BOLT", "NORTH", "9", "Y"},
      {"A'B\"C", "MAIN", "1", "Y"},
  };
  return v;
}

class BrowseTest : public ::testing::Test {
 protected:
  explicit BrowseTest(bool with_parts = true) : app_(env_, "/run") {
    app_.install("raw");
    for (const Item& i : items()) {
      app_.add("raw", {{"tagnum", text(i.tagnum)}, {"loc", text(i.loc)},
                       {"qtyhand", num(i.qtyhand)}, {"acode", text(i.acode)},
                       {"desc", text(i.desc)}, {"altsup", core::Value::number(core::Decimal::from_int(i.altsup))},
                       {"anotheri", text(i.anotheri)}});
    }
    app_.index("raw");
    app_.install("rrcp");
    // The BOLT receipts of MAIN are added out of date order and mixed with another location and
    // another item, so record order alone cannot pass for a filtered or sorted history.
    const auto receipt = [&](const char* item, const char* loc, core::Value date, const char* qty,
                             const char* cost) {
      app_.add("rrcp", {{"tagnum", text(item)}, {"loc", text(loc)}, {"rcvdate", date},
                        {"rcvqty", num(qty)}, {"cost", num(cost)}});
    };
    receipt("BOLT", "MAIN", day(2023, 1, 5), "10", "0.25");
    receipt("BOLT", "NORTH", day(2023, 2, 1), "3", "0.30");
    receipt("BOLT", "MAIN", day(2024, 6, 1), "4", "1.5");
    receipt("BOLTS", "MAIN", day(2024, 7, 1), "1", "2");
    receipt("BOLT", "MAIN", day(2023, 9, 9), "2", "0.5");
    app_.index("rrcp");
    // The usage and adjustment tables each get a single line of the same shape.
    for (const char* t : {"rsal", "radj"}) {
      app_.install(t);
      app_.add(t, {{"tagnum", text("BOLT")}, {"loc", text("MAIN")}, {"rcvdate", day(2024, 1, 2)},
                   {"rcvqty", num("1")}});
      app_.index(t);
    }
    app_.install("rawparts");
    app_.add("rawparts", {{"tagnum", text("BOLT")}, {"tagnum2", text("MFG-77")}, {"cost", num("1")}});
    app_.add("rawparts", {{"tagnum", text("NUT")}, {"tagnum2", text("MFG-88")}, {"cost", num("1")}});
    app_.index("rawparts");
    app_.install("dfilter");
    app_.index("dfilter");
    entry_ = std::make_unique<EntryForm>(app_.program(), with_parts);
    // The form is shown inside an input step, the same way open() below starts a screen.
    app_.runtime().handle_input([&] { app_.runtime().show(*entry_); });
  }
  ~BrowseTest() override {
    // Problems the host recorded while a script ran are turned into test failures here, so a test
    // need not check for them itself.
    for (const std::string& f : app_.failures()) ADD_FAILURE() << "host: " << f;
  }

  // Opens `screen` from the entry form, acting in it with `script`.
  void open(const std::string& screen, ui::Script script) {
    // The script must be registered before the screen opens, since it is what acts in the screen.
    // A script for the inner "browse" window has to be registered by the test beforehand as well.
    app_.host().when_opens(screen, std::move(script));
    app_.runtime().handle_input([&] {
      ASSERT_TRUE(app_.runtime().open_form(screen).ok());
    });
  }
  // This is the entry form's own cursor and not a second view of the table, so it shows exactly
  // what a closed screen left behind.
  data::Cursor& raw() { return *entry_->session().find("raw"); }
  void set(const std::string& variable, core::Value value) {
    // Only an existing variable can be set. The bounds live as long as their screen is open, so
    // tests call this from within a script.
    ASSERT_TRUE(app_.program().vars().set_existing(variable, std::move(value)).ok()) << variable;
  }
  // The item and location of every row of a browse window, in order.
  static std::vector<std::string> rows(ui::Form& browse) {
    // The cast is unchecked, so the form passed in must be a browse window. Only the trimmed
    // tagnum is collected, and the two BOLT records therefore both appear as "BOLT".
    ui::Grid& grid = static_cast<ui::BrowseWindow&>(browse).grid();
    std::vector<std::string> out;
    for (int r = 1; r <= grid.row_count(); ++r) {
      out.push_back(std::string(core::trim_right(grid.cell_text(r, *grid.column("tagnum")))));
    }
    return out;
  }
  bool armed(int f) { return app_.runtime().key_bindings().bound(ui::Key::function(f)); }

  // The order of the members matters: the fixture is built on the environment and the form on the
  // fixture's program, and destruction runs the other way round, with the form going first.
  core::MemoryEnv env_;
  testing_support::AppFixture app_;
  std::unique_ptr<EntryForm> entry_;
};

}  // namespace browse_testing
