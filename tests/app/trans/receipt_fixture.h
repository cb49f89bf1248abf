// The receipt form over the tables of trans_fixture.h (item A at L1: 20 on hand, vendor
// 12, actual cost 4.500, EA; B at L1: 30 on hand, no vendor, cost 0; A at L2: 5 on
// hand), with empty receipt lines and sign legends and the order lines a test adds.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/forms/rrcp.h"
#include "app/libs/receipts.h"
#include "platform/core/date.h"
#include "platform/ui/headless_host.h"
#include "tests/app/trans/trans_fixture.h"

namespace testing_support {

class ReceiptTest : public TransFormTest {
 protected:
  ReceiptTest() : TransFormTest("forms/rrcp", "rrcp") {
    for (const char* t : {"rrcp", "rord", "sleg"}) {
      app_.install(t);
      app_.index(t);
    }
    // The blank page the form's PDF page shows, installed with the program.
    EXPECT_TRUE(core::write_file_atomic(app_.env(), app_.folder() + "/BLANKPDF.PDF", "%PDF-1.4\n").ok());
    for (const char* name : {"forms/brsrrcp", "forms/wchcost", "forms/getorder", "forms/getord2"}) {
      if (!app_.runtime().has_form(name) || std::string(name) == "forms/brsrrcp") {
        standin_for(name);
      }
    }
  }

  forms::rrcp& form() { return static_cast<forms::rrcp&>(frame()); }
  // The messages of `kind`, the PDF page's loading note left out.
  std::vector<std::string> messages(Kind kind) {
    std::vector<std::string> out = TransFormTest::messages(kind);
    std::erase(out, std::string("Loading PDF ..."));
    return out;
  }

  // An order line of `item` at `loc` of day `day` of November 2026.
  uint32_t order(const std::string& item, const std::string& loc, int day, const char* ordered,
                 const char* received, Vars more = {}) {
    Vars v = {{"tagnum", text(item)},
              {"loc", text(loc)},
              {"rcvdate", core::Value::date(*core::Date::from_ymd(2026, 11, day))},
              {"rcvqty", dec(ordered)},
              {"totrcvd", dec(received)}};
    for (auto& m : more) v.push_back(std::move(m));
    return app_.add("rord", v);
  }
  // What each order line has received, in record order ("3 1 0").
  std::string received() {
    data::Session reader(app_.catalog());
    auto c = reader.use(app_.table_path("rord"));
    std::string out;
    for (auto st = (*c)->top(); st.ok() && (*c)->on_record(); st = (*c)->skip(1)) {
      std::string shown(core::trim((*c)->get("totrcvd")->display()));
      if (shown.ends_with(".000")) shown.resize(shown.size() - 4);
      out += (out.empty() ? "" : " ") + shown;
    }
    return out;
  }
  // Fields of the master record of item/loc on disk, "|" between, or "none".
  std::string master_of(const std::string& item, const std::string& loc,
                        const std::vector<std::string>& fields) {
    return row_of(
        "raw",
        [&](data::Cursor& c) {
          return core::trim(c.get("tagnum")->as_text()) == item &&
                 core::trim(c.get("loc")->as_text()) == loc;
        },
        fields);
  }
  template <typename Match>
  std::string row_of(const std::string& table, Match match,
                     const std::vector<std::string>& fields) {
    data::Session reader(app_.catalog());
    auto c = reader.use(app_.table_path(table));
    for (auto st = (*c)->top(); st.ok() && (*c)->on_record(); st = (*c)->skip(1)) {
      if (match(**c)) return testing_support::joined_fields(**c, fields);
    }
    return "none";
  }
  uint32_t count(const std::string& table) {
    data::Session reader(app_.catalog());
    auto c = reader.use(app_.table_path(table));
    uint32_t n = 0;
    for (auto st = (*c)->top(); st.ok() && (*c)->on_record(); st = (*c)->skip(1)) ++n;
    return n;
  }
  void set_master(uint32_t recno, const char* field, core::Value v) {
    data::Session other(app_.catalog());
    ASSERT_TRUE(other.use(app_.table_path("raw")).ok());
    const data::Assignment a{field, std::move(v)};
    ASSERT_TRUE(other.write_now("raw", recno, std::span(&a, 1)).ok());
  }
  // The line's field `field` set while editing, as typed by the user.
  void put(const std::string& field, const core::Value& v) {
    app_.runtime().handle_input(
        [&] { ASSERT_TRUE(frame().session().replace("rrcp." + field, v).ok()); });
  }

  // Add, the item typed and left (the look-up runs), the fields `typed` as the user
  // types them, the quantity, Save.
  void receive(ui::FormDriver& f, const std::string& item, const std::string& qty,
               const Vars& typed = {}) {
    f.click("cmdadd");
    f.focus("tagnum1");
    f.type(item);
    f.focus("rcvqty1");
    for (const auto& [field, value] : typed) put(field, value);
    f.type(qty + "{TAB}");
    f.click("cmdadd");
  }

  // Steps: "add ITEM QTY" (Add, the item at L1, the quantity, Save), "add ITEM QTY no"
  // (the same for an item the master lacks, answered No: NO STOCK), "add ITEM QTY yes"
  // (answered Yes), "qty Q" and "loc L" (Edit, the field, Save), "delete" (Yes).
  void step(ui::FormDriver& f, const std::string& s) {
    const std::vector<std::string> w = split(s);
    if (w[0] == "add") {
      if (w.size() > 3) {
        app_.host().answer_box(w[3] == "yes" ? ui::Answer::kYes : ui::Answer::kNo,
                               std::string(libs::kAddToMasterQuestion));
      }
      receive(f, w[1], w[2]);
    } else if (w[0] == "qty" || w[0] == "loc") {
      f.click("cmdedit");
      put(w[0] == "qty" ? "rcvqty" : "loc", w[0] == "qty" ? dec(w[1].c_str()) : text(w[1]));
      f.click("cmdadd");
    } else if (w[0] == "delete") {
      app_.host().answer_box(ui::Answer::kYes, std::string(libs::kDeleteQuestion));
      f.click("cmddelete");
    } else {
      ADD_FAILURE() << "unknown step " << s;
    }
  }
};

}  // namespace testing_support
