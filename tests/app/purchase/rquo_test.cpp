// The quote form on the transaction entry frame, over the tables of
// tests/app/trans/trans_fixture.h (item A at L1 from vendor 12 at 4.500 EA, "Item A";
// B at L1 with no vendor; A at L2), with the quotes, the requisition headers and the
// requisition counter (last number 0041).
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/forms/rquo.h"
#include "platform/ui/headless_host.h"
#include "tests/app/trans/trans_fixture.h"

namespace {

using testing_support::dec;
using testing_support::text;
using testing_support::Vars;

class RquoTest : public testing_support::TransFormTest {
 protected:
  RquoTest() : TransFormTest("forms/rquo", "rquo") {
    for (const char* t : {"rquo", "rhead", "hvljpono"}) app_.install(t);
    app_.add("hvljpono", {{"lstpono", text("0041")}});
    app_.add("rhead", {{"req", text("R100")},
                       {"supnum", dec("12")},
                       {"supname", text("Acme Parts Supply")},
                       {"pono", text("PO-7")},
                       {"accntreq", text("AR-3")},
                       {"code", text("01-9999")}});
    app_.index("rquo");
    app_.index("rhead");
    app_.runtime().register_form("forms/brsrquo", [this](ui::Runtime&) {
      return std::make_unique<testing_support::standin>(app_.program(), "forms/brsrquo");
    });
  }

  // Field `field` of quote line `recno` as the file holds it now, trailing blanks off.
  std::string stored(uint32_t recno, const std::string& field) {
    data::Session reader(app_.catalog());
    auto c = reader.use(app_.table_path("rquo"));
    if (!c.ok() || !(*c)->go_to(recno).ok()) return "<no line " + std::to_string(recno) + ">";
    return std::string(core::trim_right((*c)->get(field)->display()));
  }
  // The requisition headers on disk as "req/date/supnum/supname".
  std::vector<std::string> headers() {
    data::Session reader(app_.catalog());
    auto c = reader.use(app_.table_path("rhead"));
    std::vector<std::string> out;
    for (auto st = (*c)->top(); st.ok() && (*c)->on_record(); st = (*c)->skip(1)) {
      std::string row;
      for (const char* f : {"req", "date", "supnum", "supname"}) {
        if (!row.empty()) row += "/";
        row += std::string(core::trim_right((*c)->get(f)->display()));
      }
      out.push_back(row);
    }
    return out;
  }
  std::string counter() {
    data::Session reader(app_.catalog());
    auto c = reader.use(app_.table_path("hvljpono"));
    return (*c)->get("lstpono")->as_text();
  }
  std::string line(const std::string& field) {
    return std::string(core::trim_right(line_field(field)));
  }
};

// F11 on the requisition field draws a number and opens its header from the line as it
// stands; Revert discards the line, and the counter and the header stay.
TEST_F(RquoTest, AnF11NumberOutlivesTheRevertOfItsLine) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  EXPECT_EQ(line("loc"), "L1") << "the workstation's location";
  EXPECT_EQ(line("rcvdate"), "12/01/2026") << "the default date";
  f.focus("supnum1");
  f.type("12{TAB}");
  EXPECT_EQ(line("supname"), "Acme Parts Supply");
  EXPECT_EQ(line("phone"), "555-123-4567");
  f.focus("rcvdate1");
  f.type("11/20/2026{TAB}");
  f.focus("req1");
  f.press("F11");
  EXPECT_EQ(line("req"), "0042");
  f.click("cmdedit");  // Revert
  EXPECT_FALSE(frame().EditMode);
  EXPECT_TRUE(lines_of("rquo").empty());
  EXPECT_EQ(counter(), "0042      ");
  EXPECT_EQ(headers(), (std::vector<std::string>{"R100/  /  //12/Acme Parts Supply",
                                                 "0042/11/20/2026/12/Acme Parts Supply"}));
}

// Leaving the item field looks it up and stores the line at once; a Revert afterwards
// undoes only what followed (here the drawn number), and nothing reaches the master.
TEST_F(RquoTest, TheLookUpStoresTheLineSoARevertUndoesOnlyWhatFollowed) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("tagnum1");
  f.type("A{TAB}");
  EXPECT_EQ(lines_of("rquo"), std::vector<std::string>{"A/L1/0"});
  EXPECT_EQ(stored(1, "desc"), "Item A");
  EXPECT_EQ(core::trim(f.text("qtyhand1")), "20.000");
  f.focus("req1");
  f.press("F11");
  f.click("cmdedit");
  EXPECT_EQ(stored(1, "req"), "");
  EXPECT_EQ(counter(), "0042      ");
  f.click("cmdedit");
  f.focus("rcvqty1");
  f.type("7{TAB}");
  f.click("cmdadd");
  EXPECT_EQ(lines_of("rquo"), std::vector<std::string>{"A/L1/7"});
  EXPECT_EQ(master(1).qtyhand, "20");
  app_.host().answer_box(ui::Answer::kYes, std::string(libs::kDeleteQuestion));
  f.click("cmddelete");
  EXPECT_TRUE(lines_of("rquo").empty());
  EXPECT_EQ(master(1).qtyhand, "20");
  EXPECT_EQ(master(1).supnum, "12");
}

// A quote line moved onto (not editing): what the look-up gives it, stored at once.
struct MoveCase {
  const char* name;
  Vars line;
  // Stored afterwards: loc, cost, desc, type, units, supnum, stag, supname, phone, code.
  std::vector<std::string> fields;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class RquoMoveTest : public RquoTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(RquoMoveTest, TheLookUpOnNavigationFillsEmptyFieldsAndCommits) {
  app_.add("rquo", {{"comments", text("first line, no item")}});
  app_.add("rquo", GetParam().line);
  ui::FormDriver f = open();
  f.click("cmdnext");
  EXPECT_FALSE(frame().EditMode);
  std::vector<std::string> got;
  for (const char* field :
       {"loc", "cost", "desc", "type", "units", "supnum", "stag", "supname", "phone", "code"}) {
    got.push_back(stored(2, field));
  }
  EXPECT_EQ(got, GetParam().fields);
  EXPECT_FALSE(frame().session().has_pending());
}

const Vars kA = {{"tagnum", text("A")}};

INSTANTIATE_TEST_SUITE_P(
    Cases, RquoMoveTest,
    ::testing::Values(
        MoveCase{"BlankLocationTakesTheFirstAndEmptyFieldsFill",
                 kA,
                 {"L1", "4.5", "Item A", "", "EA", "12", "", "Acme Parts Supply", "", "01-4410"}},
        MoveCase{"FilledFieldsStay",
                 {{"tagnum", text("A")},
                  {"loc", text("L1")},
                  {"cost", dec("3")},
                  {"type", text("PART")},
                  {"supname", text("MY VENDOR")}},
                 {"L1", "3", "Item A", "PART", "EA", "12", "", "MY VENDOR", "", "01-4410"}},
        MoveCase{"AnotherLocation",
                 {{"tagnum", text("A")}, {"loc", text("L2")}},
                 {"L2", "0", "Item A north", "", "", "0", "", "", "", ""}},
        MoveCase{"NoStockIsNotLookedUp",
                 {{"tagnum", text("A")}, {"type", text("NO STOCK")}},
                 {"", "0", "", "NO STOCK", "", "0", "", "", "", ""}},
        MoveCase{"AnItemTheMasterLacksIsKept",
                 {{"tagnum", text("Z")}, {"loc", text("L1")}},
                 {"L1", "0", "", "", "", "0", "", "", "", ""}},
        // B's master has no vendor: the name comes from the vendor master's current
        // record when that is the line's vendor, and only then.
        MoveCase{"VendorOfTheCurrentVendorRecord",
                 {{"tagnum", text("B")}, {"supnum", dec("12")}},
                 {"L1", "0", "Item B", "", "", "12", "", "Acme Parts Supply", "555-123-4567", ""}},
        MoveCase{"NoVendorStaysEmpty",
                 {{"tagnum", text("B")}},
                 {"L1", "0", "Item B", "", "", "0", "", "", "", ""}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(RquoTest, NoStockTypedBeforeTheItemStoresNothingOnLeavingIt) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("type1");
  f.type("NO STOCK{TAB}");
  f.focus("tagnum1");
  f.type("A{TAB}");
  EXPECT_TRUE(lines_of("rquo").empty());
  EXPECT_EQ(line("cost"), "0");
  EXPECT_EQ(core::trim(f.text("qtyhand1")), "0.000");
}

TEST_F(RquoTest, LeavingTheRequisitionFieldFillsTheLineFromItsHeader) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("pono1");
  f.type("MINE{TAB}");
  f.focus("req1");
  f.type("R100{TAB}");
  EXPECT_EQ(line("supnum"), "12");
  EXPECT_EQ(line("supname"), "Acme Parts Supply");
  EXPECT_EQ(line("accntreq"), "AR-3");
  EXPECT_EQ(line("pono"), "MINE") << "a filled field keeps its value";
  EXPECT_EQ(line("code"), "01-9999");
}

}  // namespace
