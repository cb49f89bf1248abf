// The tables of the transaction entry forms in a working folder's data folder, with
// their tags, and a driver of the forms over them.
//
//   raw 1  A  L1   20 on hand, 10 used, vendor 12, cost 4.500, units EA, "Item A"
//       2  B  L1   30 on hand, nothing used, no vendor, cost 0, no units, "Item B"
//       3  A  L2    5 on hand
//   rawparts 1  PF-100 stands for B
//   name     vendor 12 "Acme Parts Supply"
//   vehicle  T-12 Ford F-350
//   rsal, radj empty
#pragma once

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/libs/form.h"
#include "app/libs/trans_frame.h"
#include "platform/ui/keys.h"
#include "platform/core/date.h"
#include "platform/core/decimal.h"
#include "platform/core/env.h"
#include "platform/core/value.h"
#include "platform/data/session.h"
#include "platform/ui/form.h"
#include "platform/ui/headless_host.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_util.h"

namespace testing_support {

inline core::Value dec(const char* s) { return core::Value::number(*core::Decimal::parse(s)); }
inline core::Value text(std::string s) { return core::Value::text(std::move(s)); }

inline void stock_trans_tables(table::Catalog& catalog, const std::string& folder) {
  const char* tables[] = {"raw", "rawparts", "name", "vehicle", "rsal", "radj"};
  for (const char* t : tables) install_table(catalog, folder, t);
  const auto add = [&](const char* table, const Vars& values) {
    add_record(catalog, folder, table, values);
  };
  add("raw", {{"tagnum", text("A")}, {"loc", text("L1")}, {"desc", text("Item A")},
              {"acode", text("Y")}, {"qtyhand", dec("20")}, {"sellqty", dec("10")},
              {"supnum", dec("12")}, {"supname", text("Acme Parts Supply")},
              {"acost", dec("4.5")}, {"cost", dec("4.5")}, {"units", text("EA")},
              {"code", text("01-4410")}});
  add("raw", {{"tagnum", text("B")}, {"loc", text("L1")}, {"desc", text("Item B")},
              {"acode", text("Y")}, {"qtyhand", dec("30")}});
  add("raw", {{"tagnum", text("A")}, {"loc", text("L2")}, {"desc", text("Item A north")},
              {"acode", text("Y")}, {"qtyhand", dec("5")}});
  add("rawparts", {{"tagnum", text("B")}, {"tagnum2", text("PF-100")}});
  add("name", {{"vendorno", dec("12")}, {"supnam", text("Acme Parts Supply")},
               {"hphone", text("555-123-4567")}, {"acode", text("Y")}});
  add("vehicle", {{"inv_no", text("T-12")}, {"make", text("Ford")}, {"model", text("F-350")}});
  for (const char* t : tables) index_table(catalog, folder, t);
}

// A master record as the file holds it now.
struct Master {
  std::string qtyhand;
  std::string sellqty;
  std::string lastqty;
  std::string selldate;
  std::string adjqty;
  std::string adjdate;
  std::string acost;
  std::string units;
  std::string supnum;
};

inline Master read_master(table::Catalog& catalog, const std::string& path, uint32_t recno) {
  data::Session reader(catalog);
  auto c = reader.use(path);
  Master m;
  if (!c.ok() || !(*c)->go_to(recno).ok()) {
    m.qtyhand = "<missing>";
    return m;
  }
  const auto get = [&](const char* f) {
    auto v = (*c)->get(f);
    return v.ok() ? v->display() : "<" + v.status().to_string() + ">";
  };
  m = {get("qtyhand"), get("sellqty"), get("lastqty"), get("selldate"), get("adjqty"),
       get("adjdate"), get("acost"), get("units"), get("supnum")};
  return m;
}

// The lines of a table on disk, deleted ones left out, as "item/loc/qty".
inline std::vector<std::string> read_lines(table::Catalog& catalog, const std::string& path) {
  data::Session reader(catalog);
  auto c = reader.use(path);
  std::vector<std::string> rows;
  if (!c.ok()) return {"<" + c.status().to_string() + ">"};
  for (auto st = (*c)->top(); st.ok() && (*c)->on_record(); st = (*c)->skip(1)) {
    rows.push_back(std::string(core::trim((*c)->get("tagnum")->as_text())) + "/" +
                   std::string(core::trim((*c)->get("loc")->as_text())) + "/" +
                   (*c)->get("rcvqty")->display());
  }
  return rows;
}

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

// A transaction form `form_name` over the tables above (cfinvloc L1, cfsysdate
// 12/01/2026), with stand-ins for what it opens by name. A test fails at its end when
// the host recorded a failure.
class TransFormTest : public ::testing::Test {
 protected:
  using Kind = ui::HeadlessHost::Message::Kind;

  TransFormTest(std::string form_name, std::string line_table)
      : name_(std::move(form_name)),
        line_(std::move(line_table)),
        app_(*core::posix_env(), dir_.path().string() + "/run",
             {{"cfinvloc", text("L1        ")}}) {
    stock_trans_tables(app_.catalog(), app_.folder());
    EXPECT_TRUE(app_.program()
                    .vars()
                    .set_or_create("cfsysdate", core::Value::date(*core::Date::from_ymd(2026, 12, 1)))
                    .ok());
    for (const char* name : {"forms/brsrsal", "forms/brsradj", "forms/rawa", "forms/getmatsi"}) {
      standin_for(name);
    }
  }
  // `name` opens a bare modal form in the caller's session in place of its own.
  void standin_for(const char* name) {
    app_.runtime().register_form(name, [this, name](ui::Runtime&) {
      return std::make_unique<standin>(app_.program(), name);
    });
  }
  ~TransFormTest() override {
    for (const std::string& f : app_.failures()) ADD_FAILURE() << "host: " << f;
  }

  ui::FormDriver open() {
    auto opened = app_.host().open(name_);
    EXPECT_TRUE(opened.ok()) << opened.status().to_string();
    return app_.host().form(name_);
  }
  libs::trans_frame& frame() {
    return *static_cast<libs::trans_frame*>(app_.runtime().find_form(name_));
  }
  Master master(uint32_t recno) {
    return read_master(app_.catalog(), app_.table_path("raw"), recno);
  }
  std::vector<std::string> lines_of(const std::string& table) {
    return read_lines(app_.catalog(), app_.table_path(table));
  }
  std::string line_field(const std::string& field) {
    auto v = frame().session().get(line_ + "." + field);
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

  // Steps: "add ITEM QTY" (Add, type, Save), "qty Q" (Edit, type, Save), "item X",
  // "loc L", "cost C", "units U", "vendor N" (Edit, the field set, Save), "delete"
  // (Yes), "used N" (another program sets item A's total used).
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
      const data::Assignment a{"sellqty", dec(w[1].c_str())};
      ASSERT_TRUE(other.write_now("raw", 1, std::span(&a, 1)).ok());
    } else {
      const std::string field = w[0] == "item" ? "tagnum" : w[0] == "vendor" ? "supnum" : w[0];
      f.click("cmdedit");
      app_.runtime().handle_input([&] {
        const core::Value v = field == "cost" || field == "supnum"
                                  ? dec(w[1].c_str())
                                  : text(w[1]);
        ASSERT_TRUE(frame().session().replace(line_ + "." + field, v).ok());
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
  data::Cursor& line_view() { return *frame().session().find(line_); }
  // A line stored before the form opens.
  uint32_t stored_line(const Vars& values) {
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

  std::string name_;
  std::string line_;
  TempDir dir_;
  AppFixture app_;
};

}  // namespace testing_support
