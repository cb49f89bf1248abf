// A working folder for the pickers over the inventory master: raw with six items, the
// usage line a caller edits, a sibling table made to measure, and a caller form
// holding its own view of raw in record order on its last record.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/libs/form.h"
#include "app/libs/picker.h"
#include "app/libs/program.h"
#include "platform/core/env.h"
#include "platform/core/memory_env.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "platform/ui/grid.h"
#include "platform/ui/headless_host.h"
#include "tests/support/app_fixture.h"

namespace pickers_test {

using testing_support::AppFixture;

inline core::Value text(std::string s) { return core::Value::text(std::move(s)); }
inline core::Value num(const char* s) { return core::Value::number(*core::Decimal::parse(s)); }

struct Item {
  const char* tagnum;
  const char* loc;
  const char* acode;
  const char* anotheri;
  const char* type;
  const char* legend;
};

class ItemPickerTest : public ::testing::Test {
 protected:
  // raw, in record order (cfinvloc is MAIN):
  //   1 A100 MAIN  Y  road     4 C300 MAIN  blank flag
  //   2 A100 NORTH Y  road     5 D400 blank Y
  //   3 B200 MAIN  N  road     6 A050 NORTH Y
  // `on_disk`: the working folder is a temporary folder of the POSIX env, so that a
  // peer process can open its tables; otherwise in memory.
  explicit ItemPickerTest(const testing_support::Vars& vars = {}, bool on_disk = false)
      : app_(on_disk ? *core::posix_env() : static_cast<core::Env&>(memory_),
             on_disk ? dir_.path().string() + "/run" : std::string("/run"), vars) {
    app_.install("raw");
    const std::vector<Item> items = {{"A100", "MAIN", "Y", "Y", "HARDWARE", "R1-1"},
                                     {"A100", "NORTH", "Y", "Y", "HARDWARE", "W3-1"},
                                     {"B200", "MAIN", "N", "Y", "SIGNS", "R2-1"},
                                     {"C300", "MAIN", "", "N", "FLUIDS", ""},
                                     {"D400", "", "Y", "", "BLADES", ""},
                                     {"A050", "NORTH", "Y", "", "PIPE", ""}};
    int n = 0;
    for (const Item& i : items) {
      ++n;
      const std::string tag = i.tagnum;
      app_.add("raw", {{"tagnum", text(tag)},
                       {"loc", text(i.loc)},
                       {"acode", text(i.acode)},
                       {"anotheri", text(i.anotheri)},
                       {"type", text(i.type)},
                       {"legend", text(i.legend)},
                       {"desc", text("Item " + tag + " at " + i.loc +
                                     " with a description longer than thirty")},
                       {"acost", num(n == 1 ? "2.5" : "7.125")},
                       {"supnum", num(std::to_string(10 + n).c_str())},
                       {"supname", text("VENDOR " + std::to_string(n))},
                       {"units", text("EA")},
                       {"code", text("ACCT-" + tag)},
                       {"vcode", text("V" + tag)},
                       {"qtyhand", num(std::to_string(40 + n).c_str())},
                       {"loc2", text("BIN" + std::to_string(7 - n))},
                       {"phone", text("555-000-000" + std::to_string(n))},
                       {"stag", text("ST" + tag)},
                       {"catagory", text("C" + std::to_string(n))}});
    }
    app_.index("raw");
    app_.install("rsal");
    app_.add("rsal", {{"tagnum", text("OLD")},
                      {"loc", text("YARD")},
                      {"cost", num("9")},
                      {"supnum", num("1")},
                      {"units", text("BX")},
                      {"code", text("OLDCODE")},
                      {"desc1", text("kept line text")},
                      {"supname", text("OLD VENDOR")}});
    caller_ = std::make_unique<libs::form>(app_.program(), "forms/caller");
    app_.runtime().handle_input([&] { app_.runtime().show(*caller_); });
    EXPECT_TRUE(libs::use_table(app_.program(), caller_->session(), "raw").ok());
    EXPECT_TRUE(caller_->session().find("raw")->bottom().ok());
    EXPECT_TRUE(libs::use_table(app_.program(), caller_->session(), "rsal").ok());
  }
  ~ItemPickerTest() override {
    for (const std::string& f : app_.failures()) ADD_FAILURE() << "host: " << f;
  }

  // Makes the sibling table `name` in the data folder with `fields` and one record
  // of `values`, and opens it in the caller's session.
  void sibling(const std::string& name, const std::vector<table::FieldSpec>& fields,
               const testing_support::Vars& values) {
    const std::string path = app_.data_dir() + name + ".dbf";
    ASSERT_TRUE(table::create_table(app_.catalog(), path, fields).ok());
    auto t = app_.catalog().open(path, table::OpenOptions{});
    ASSERT_TRUE(t.ok());
    std::vector<table::FieldValue> record;
    for (const auto& [field, value] : values) record.push_back({*(*t)->field_index(field), value, false});
    ASSERT_TRUE((*t)->append(record).ok());
    ASSERT_TRUE(libs::use_table(app_.program(), caller_->session(), name).ok());
  }

  // Opens `picker` for `target` in the caller's session and acts in it.
  void pick(const std::string& picker, const std::string& target, ui::Script script) {
    app_.host().when_opens(picker, std::move(script));
    open_picker(picker, target);
  }
  // Opens `picker` for `target` with the scripts already registered for it.
  void open_picker(const std::string& picker, const std::string& target) {
    app_.runtime().handle_input([&] {
      libs::Program::PopupScope scope(app_.program(), {target, &caller_->session()});
      ASSERT_TRUE(app_.runtime().open_form(picker).ok());
    });
  }

  // The list's rows as "item/location", trailing blanks cut.
  static std::vector<std::string> rows(ui::Form& f) {
    auto& p = static_cast<libs::picker&>(f);
    std::vector<std::string> out;
    data::Cursor* c = p.view();
    const int count = p.list()->row_count();
    for (int r = 1; r <= count; ++r) {
      EXPECT_TRUE(c->go_to_row(static_cast<size_t>(r)).ok());
      out.push_back(std::string(core::trim(c->get("tagnum")->as_text())) + "/" +
                    std::string(core::trim(c->get("loc")->as_text())));
    }
    if (count > 0) {
      EXPECT_TRUE(c->go_to_row(1).ok());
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
    return v.ok() ? std::string(core::trim(v->display())) : "<missing>";
  }
  std::string var(const std::string& name) {
    auto v = app_.program().vars().get(name);
    return v.ok() ? std::string(core::trim(v->display())) : "<missing>";
  }

  core::MemoryEnv memory_;
  testing_support::TempDir dir_;
  AppFixture app_;
  std::unique_ptr<libs::form> caller_;
};

}  // namespace pickers_test
