// The receipt form's extras: the vendor master from a line, the bar-code and legend
// fills, the labels, the attached PDF, the shelf/bin of non-stock lines, the receipt
// type and the requisition fill-in, over the tables of receipt_fixture.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/forms/rrcp_extras.h"
#include "platform/report/page_model.h"
#include "platform/ui/control.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/page_frame.h"
#include "tests/app/receipt_extras/receipt_fixture.h"
#include "tests/support/test_util.h"

namespace {

using testing_support::rdec;
using testing_support::rtext;
using Kind = ui::HeadlessHost::Message::Kind;

// Drives the receipt form through the headless host, then compares the current line, the records
// on disk, the controls and the messages the host kept. Answers to boxes, menus, file dialogs and
// editors are queued before the action that raises them. set_line writes a field directly, while
// typing with {TAB} also leaves the control and so runs its look-up. Tables and messages live as
// long as one test, so a loop inside a test has to undo, or count past, what its earlier rounds
// left.
class ReceiptExtrasTest : public testing_support::ReceiptFormTest {
 protected:
  ReceiptExtrasTest() : ReceiptFormTest("forms/rrcp") {}
  forms::receipt_entry& receipt() { return static_cast<forms::receipt_entry&>(form()); }
  // One string per record, with blank fields kept as empty parts: vendor 12, with no code and no
  // city, reads "12//Acme Parts Supply/N/".
  std::vector<std::string> vendors() { return records("name", {"vendorno", "vend14c", "supnam", "acode", "city"}); }
};

// --- the vendor master ----------------------------------------------------------------

struct VendorCase {
  const char* name;
  const char* number;  // the line's vendor number
  const char* vendor;  // and name
  const char* message;
  std::vector<std::string> vendors;  // vendorno/vend14c/supnam/acode/city afterwards
};
void PrintTo(const VendorCase& c, std::ostream* os) { *os << c.name; }

class AddVendorTest : public ReceiptExtrasTest, public ::testing::WithParamInterface<VendorCase> {};

TEST_P(AddVendorTest, FindsOrAddsTheVendorAndOpensTheEditorOnIt) {
  const VendorCase& c = GetParam();
  ui::FormDriver f = open();
  add_with_item(f, "B");  // no vendor of its own to fill the line with
  set_line("supnum", rdec(c.number));
  set_line("supname", rtext(c.vendor));
  std::string edited;
  // Queued before the click because cmdaddvend itself opens the editor. The script notes which
  // vendor the editor stands on and gives it a city, so "Lima" in the expected rows marks the
  // record that was really edited.
  app_.host().when_opens("forms/namea", ui::Script()
                                            .then([&](ui::Form& editor) {
                                              auto& s = static_cast<libs::form&>(editor).session();
                                              edited = s.get("name.supnam")->display();
                                              ASSERT_TRUE(s.replace("name.city", rtext("Lima")).ok());
                                            })
                                            .click("cmdsave"));
  f.click("cmdaddvend");
  // Compares the whole list, so a second wait message would fail the case as well as a wrong one.
  EXPECT_EQ(message_texts(Kind::kWait), std::vector<std::string>{c.message});
  EXPECT_EQ(core::trim(edited), c.vendor) << "the editor is on the vendor";
  EXPECT_EQ(vendors(), c.vendors);
  EXPECT_FALSE(receipt().EditMode) << "the line was saved first";
  EXPECT_EQ(records("rrcp", {"tagnum", "supname"}),
            std::vector<std::string>{std::string("B/") + c.vendor});
}

// A number decides first: 12 is found and its name becomes "Acme Supply Co". With number 0 the
// name decides, so "Beta Tools" keeps its 7, and a name not on file is appended under 0. Number 30
// is matched even though that record also has a vendor code, so no second 30 appears. The vendor
// found or added ends with acode Y, and the others keep N.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddVendorTest,
    ::testing::Values(
        VendorCase{"NumberOnFileTakesTheLinesName", "12", "Acme Supply Co", "Vendor Updated",
                   {"12//Acme Supply Co/Y/Lima", "7//Beta Tools/N/", "30/X1/Coded Vendor/N/"}},
        VendorCase{"NoNumberFindsTheNameAndKeepsItsNumber", "0", "Beta Tools", "Vendor Updated",
                   {"12//Acme Parts Supply/N/", "7//Beta Tools/Y/Lima", "30/X1/Coded Vendor/N/"}},
        VendorCase{"NoNumberAndANewNameAddsVendorZero", "0", "Gamma Hardware", "Vendor Added",
                   {"12//Acme Parts Supply/N/", "7//Beta Tools/N/", "30/X1/Coded Vendor/N/",
                    "0//Gamma Hardware/Y/Lima"}},
        VendorCase{"ANewNumberIsAdded", "44", "Delta Fasteners", "Vendor Added",
                   {"12//Acme Parts Supply/N/", "7//Beta Tools/N/", "30/X1/Coded Vendor/N/",
                    "44//Delta Fasteners/Y/Lima"}},
        VendorCase{"ANumberOnFileOnlyWithACodeIsThatVendor", "30", "Coded Vendor Inc",
                   "Vendor Updated",
                   {"12//Acme Parts Supply/N/", "7//Beta Tools/N/",
                    "30/X1/Coded Vendor Inc/Y/Lima"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(ReceiptExtrasTest, TheEditorsRevertDiscardsItsEditsAndTheFormsPendingChanges) {
  ui::FormDriver f = open();
  add_with_item(f, "A");
  set_line("supname", rtext("Acme Supply Co"));
  // The button that began the line in add_with_item saves it here, because the form is now in edit
  // mode.
  f.click("cmdadd");  // saved
  // A change pending on the form: another vendor name typed into the stored line.
  set_line("comments", rtext("pending"));
  // The editor changes the city but leaves by its revert button, so the city must not reach the
  // table, while the vendor name written before the editor opened must.
  app_.host().when_opens("forms/namea", ui::Script()
                                            .then([&](ui::Form& editor) {
                                              auto& s = static_cast<libs::form&>(editor).session();
                                              ASSERT_TRUE(s.replace("name.city", rtext("Lima")).ok());
                                            })
                                            .click("cmdrevert"));
  f.click("cmdaddvend");
  EXPECT_EQ(vendors()[0], "12//Acme Supply Co/Y/") << "the update stays, the editor's city goes";
  // The comment was neither saved nor left waiting: the line is back to its stored state, with
  // nothing pending in the session.
  EXPECT_EQ(line("comments"), "");
  EXPECT_FALSE(session().has_pending());
  EXPECT_EQ(app_.program().vars().get("keeped2")->display(), ".F.");
}

TEST_F(ReceiptExtrasTest, UpdatesTheMastersVendorOfAMatchingItemOnly) {
  struct Case {
    const char* item;
    const char* loc;
    const char* type;
    bool updates;
  };
  // Item A is on file at L1 only. A blank location still updates it, location L9 does not match,
  // NO STOCK blocks the update even for a matching item, and a blank item has nothing to match.
  for (const Case& c : {Case{"A", "L1", "", true}, Case{"A", "", "", true},
                        Case{"A", "L9", "", false}, Case{"A", "L1", "NO STOCK", false},
                        Case{"", "L1", "", false}}) {
    SCOPED_TRACE(std::string(c.item) + "@" + c.loc + " " + c.type);
    ui::FormDriver f = open();
    f.click("cmdadd");
    set_line("tagnum", rtext(c.item));
    set_line("loc", rtext(c.loc));
    set_line("type", rtext(c.type));
    set_line("supnum", rdec("7"));
    set_line("supname", rtext("Beta Tools"));
    if (std::string(c.loc) == "L9") app_.host().answer_box(ui::Answer::kNo);  // not added
    app_.runtime().handle_input([&] { form().set_focus(*form().find("cbotrantype")); });
    // Declining to add an item marks its line NO STOCK, as the shelf/bin test below shows. Writing
    // the type again after the look-up leaves the location alone to decide the L9 case.
    set_line("type", rtext(c.type));
    // The host keeps its messages across the rounds of the loop, so the check is on the growth
    // since the count before the click, not on the total.
    const auto updated = [&] {
      const std::vector<std::string> waits = message_texts(Kind::kWait);
      return std::count(waits.begin(), waits.end(), std::string(forms::kMasterVendorUpdated));
    };
    const auto before = updated();
    f.click("cmdupdvend");
    EXPECT_EQ(records("raw", {"supnum", "supname"})[0],
              c.updates ? "7/Beta Tools" : "12/Acme Parts Supply");
    EXPECT_EQ(updated(), before + (c.updates ? 1 : 0));
    // The update must leave the master in the item order, whatever it used to find the record.
    EXPECT_TRUE(core::equals_ignore_case(session().find("raw")->order(), "rtag"));
    // The unsaved line is dropped before the form is released, so that each round opens a form
    // with nothing left over from the last.
    app_.runtime().handle_input([&] { session().find("rrcp")->revert(); });
    app_.runtime().handle_input([&] { form().release(); });
    // Record 1 gets vendor 12 back through a session of its own. Otherwise the second round would
    // find 7 already there and pass without an update, and the rounds that expect no change would
    // fail.
    data::Session writer(app_.catalog());
    ASSERT_TRUE(writer.use(app_.table_path("raw")).ok());
    const data::Assignment back[] = {{"supnum", rdec("12")}, {"supname", rtext("Acme Parts Supply")}};
    ASSERT_TRUE(writer.write_now("raw", 1, back).ok());
  }
}

// The button writes vendor 7 to the master while the line is still unsaved. No box answer is
// queued for the save that follows, so it has to go through without asking.
TEST_F(ReceiptExtrasTest, TheMastersNewVendorMeetsNoQuestionWhenTheLineIsSaved) {
  ui::FormDriver f = open();
  add_with_item(f, "A");
  set_line("supnum", rdec("7"));
  set_line("supname", rtext("Beta Tools"));
  f.click("cmdupdvend");
  EXPECT_EQ(records("raw", {"supnum", "supname"})[0], "7/Beta Tools");
  f.click("cmdadd");  // Save: the posting writes the same vendor, no overwrite question
  EXPECT_EQ(records("raw", {"supnum", "supname"})[0], "7/Beta Tools");
  EXPECT_FALSE(session().has_pending());
}

// --- bar code ----------------------------------------------------------------------------

struct BarcodeCase {
  const char* name;
  const char* item;  // typed before the code
  const char* code;
  std::string expect;  // tagnum/cost/supnum/supname afterwards
  const char* on_hand;
};
void PrintTo(const BarcodeCase& c, std::ostream* os) { *os << c.name; }

class BarcodeTest : public ReceiptExtrasTest, public ::testing::WithParamInterface<BarcodeCase> {};

TEST_P(BarcodeTest, FillsTheItemOfTheCode) {
  const BarcodeCase& c = GetParam();
  ui::FormDriver f = open();
  f.click("cmdadd");
  if (*c.item != '\0') set_line("tagnum", rtext(c.item));
  f.focus("tagnum21");
  // {TAB} leaves the bar-code box, which is what starts the look-up; the code alone would only sit
  // in the field.
  f.type(std::string(c.code) + "{TAB}");
  EXPECT_EQ(line("tagnum") + "/" + line("cost") + "/" + line("supnum") + "/" + line("supname"),
            c.expect);
  EXPECT_EQ(core::trim(f.text("qtyhand1")), c.on_hand);
}

// "pf-100" finds PF-100 whatever its case: the item is B, whose 30 on hand come from the master,
// while cost 7.25 and vendor 12 come from the bar-code record, as B has no vendor. A line that
// already has item A keeps it. "A" is no bar code but is an item at L1, so it is filled as one.
// The last code has its "A" in position 11, behind ten blanks, and is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, BarcodeTest,
    ::testing::Values(
        BarcodeCase{"KnownCodeFillsItemCostAndVendor", "", "pf-100", "B/7.25/12/Acme Parts Supply",
                    "30.000"},
        BarcodeCase{"KnownCodeLeavesALineWithAnItem", "A", "PF-100",
                    "A/4.5/12/Acme Parts Supply", "20.000"},
        BarcodeCase{"AnItemNumberAtTheLinesLocation", "", "A", "A/4.5/12/Acme Parts Supply",
                    "20.000"},
        BarcodeCase{"UnknownCodeLeavesTheLine", "", "ZZ-999", "/0/0/", "0.000"},
        BarcodeCase{"FirstTenBlankDoesNothing", "", "          A", "/0/0/", "0.000"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// --- legend ------------------------------------------------------------------------------

TEST_F(ReceiptExtrasTest, TheLegendFillsTheSignFieldsAndABlankItem) {
  struct Case {
    const char* item;
    const char* cost;
    const char* leave;  // the key that leaves the field
    const char* expect;  // tagnum/cost/back_color/leg_color/size/desc/mattype/signtype/manuf
  };
  // In the first round the blank item takes the legend R1-1 and the zero cost takes the price 45.
  // In the second, item B and cost 3 stay, but BLUE still gives way to RED. {ESC} leaves the field
  // without filling, so BLUE survives. The maker DG3 is kept in all three, since the legend fill
  // does not touch it.
  for (const Case& c :
       {Case{"", "0", "{TAB}", "R1-1/45/RED/WHITE/30X30/Stop sign/ALUMINUM/REGULATORY/DG3"},
        Case{"B", "3", "{TAB}", "B/3/RED/WHITE/30X30/Stop sign/ALUMINUM/REGULATORY/DG3"},
        Case{"", "0", "{ESC}", "/0/BLUE//////DG3"}}) {
    SCOPED_TRACE(std::string(c.item) + " " + c.leave);
    ui::FormDriver f = open();
    f.click("cmdadd");
    set_line("tagnum", rtext(c.item));
    set_line("cost", rdec(c.cost));
    set_line("back_color", rtext("BLUE"));
    set_line("manuf", rtext("DG3"));
    f.focus("legend1");
    f.type(std::string("R1-1") + c.leave);
    std::string got = line("tagnum");
    for (const char* field :
         {"cost", "back_color", "leg_color", "size", "desc", "mattype", "signtype", "manuf"}) {
      got += "/" + line(field);
    }
    EXPECT_EQ(got, c.expect);
    app_.runtime().handle_input([&] { session().find("rrcp")->revert(); });
    app_.runtime().handle_input([&] { form().release(); });
  }
}

// The code typed must not become the item number either: a blank item is filled only from a legend
// that is on file.
TEST_F(ReceiptExtrasTest, ALegendNotOnFileChangesNothing) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("legend1");
  f.type("W99{TAB}");
  EXPECT_EQ(line("tagnum"), "");
  EXPECT_EQ(line("desc"), "");
}

// --- labels ------------------------------------------------------------------------------

TEST_F(ReceiptExtrasTest, LabelsOfTheShownItemCarryItAsCode128) {
  std::vector<report::Document> printed;
  // The documents are copied, because they are examined after the print calls have returned.
  // Printables of another type are passed over.
  app_.host().inspect_prints([&](const ui::Printable& p) {
    if (const auto* doc = dynamic_cast<const report::Document*>(&p)) printed.push_back(*doc);
  });
  ui::FormDriver f = open();
  add_with_item(f, "A");
  // Each right click takes one menu answer and one print answer, so both are queued first.
  for (std::string_view entry : {forms::kPrintLabel, forms::kPrint4x2Label}) {
    app_.host().answer_menu(std::string(entry));
    app_.host().answer_print({});
    f.right_click_form("Page1");
  }
  // An item the master lacks prints nothing and says nothing.
  set_line("tagnum", rtext("NOPE"));
  // Only the menu choice is queued, with no print answer. The message count is taken just before
  // the click, and the later check for two documents shows that this third try printed nothing.
  app_.host().answer_menu(std::string(forms::kPrintLabel));
  const size_t messages = app_.host().messages().size();
  f.right_click_form("Page1");
  EXPECT_EQ(app_.host().messages().size(), messages);

  ASSERT_EQ(printed.size(), 2u);
  EXPECT_EQ(printed[0].name, "jlabel");
  EXPECT_EQ(printed[1].name, "DORVLAB");
  // Printing must leave the receipt table selected, or unqualified field names used afterwards
  // would refer to another table.
  EXPECT_TRUE(core::equals_ignore_case(session().selected_alias(), "rrcp"));
  // The decoder is optional: without it, or without a picture in the item, only the data of the
  // bar code is checked.
  const bool zbar = testing_support::have_tool("zbarimg");
  testing_support::TempDir dir;
  for (const report::Document& doc : printed) {
    std::vector<const report::BarcodeItem*> codes;
    for (const auto& item : doc.pages.at(0).items) {
      if (const auto* b = std::get_if<report::BarcodeItem>(&item)) codes.push_back(b);
    }
    ASSERT_EQ(codes.size(), 1u) << doc.name;
    EXPECT_EQ(codes[0]->data, "A");
    if (!zbar || codes[0]->png == nullptr) continue;
    const std::string png = dir.file(doc.name + ".png");
    testing_support::write_bytes(png, *codes[0]->png);
    const testing_support::CommandOutput out =
        testing_support::run_command("zbarimg --quiet " + png + " 2>/dev/null");
    // zbarimg writes the symbology before the data, so this one line proves both the Code 128 type
    // and the content "A".
    EXPECT_EQ(out.output, "CODE-128:A\n") << doc.name;
  }
}

// --- the attached PDF ---------------------------------------------------------------------

class PdfPageTest : public ReceiptExtrasTest {
 protected:
  // Writes the same small PDF text whatever the name, so a file such as notes.txt can be refused
  // only for its name. The folder is the part before the last slash: "/docs/a.pdf" needs "/docs".
  void file(const std::string& path) {
    ASSERT_TRUE(env_.create_dir(path.substr(0, path.rfind('/'))).ok());
    ASSERT_TRUE(core::write_file_atomic(env_, path, "%PDF-1.4\n%%EOF\n").ok());
  }
  ui::Page& pdf_page() {
    return form().find_as<ui::PageFrame>("pageframe1")->page(2);
  }
  std::string shown() { return form().find_as<ui::DocumentView>("olepdf")->source(); }
  // Counts since the start of the test, over all openings of the form.
  int file_dialogs() {
    int n = 0;
    for (const auto& d : app_.host().dialogs()) n += d.kind == "file open" ? 1 : 0;
    return n;
  }
};

TEST_F(PdfPageTest, TheCaptionAndTheFileShownFollowTheLine) {
  file("/docs/invoice 17.pdf");
  app_.add("rrcp", {{"tagnum", rtext("A")}, {"loc", rtext("L1")}, {"rcvqty", rdec("2")},
                    {"pdffile", rtext("/docs/invoice 17.pdf")}});
  app_.add("rrcp", {{"tagnum", rtext("B")}, {"loc", rtext("L1")}, {"rcvqty", rdec("3")}});
  ui::FormDriver f = open();
  EXPECT_EQ(pdf_page().caption(), "PDF (DISPLAYED)");
  EXPECT_EQ(shown(), "/docs/invoice 17.pdf");
  EXPECT_EQ(receipt().extras().cpdffilename, "/docs/invoice 17.pdf");
  // The load count is read before the redraw and must be the same after it.
  const int loads = form().find_as<ui::DocumentView>("olepdf")->navigations();
  app_.runtime().handle_input([&] { receipt().redraw(); });
  EXPECT_EQ(form().find_as<ui::DocumentView>("olepdf")->navigations(), loads)
      << "a redraw does not load the page shown again";
  // The next line has no file, so the caption loses its mark and the blank page replaces the
  // invoice. Without that, the PDF of line A would stay in view beside item B.
  f.click("cmdnext");
  EXPECT_EQ(pdf_page().caption(), "PDF");
  EXPECT_EQ(shown(), "/run/BLANKPDF.PDF");
  f.activate_page("pageframe1", 2);
  EXPECT_EQ(shown(), "/run/BLANKPDF.PDF");
  EXPECT_EQ(core::trim(f.text("pdftagnum")), "B");
  EXPECT_EQ(file_dialogs(), 0);
}

TEST_F(PdfPageTest, OnlyLocalPdfFilesAreShown) {
  file("/docs/notes.txt");
  file("/docs/a.pdf");
  open();
  for (const char* name : {"http://example.com/a.pdf", "about:blank", "/docs/notes.txt",
                           "/docs/missing.pdf"}) {
    SCOPED_TRACE(name);
    // Sets the name and shows it directly, without going through the line, so each name meets the
    // check in showpdf itself.
    app_.runtime().handle_input([&] {
      receipt().extras().cpdffilename = name;
      receipt().extras().showpdf();
    });
    // Two names are not local paths, one file exists but is no .pdf, and one .pdf does not exist;
    // each ends on the browser's empty page.
    EXPECT_EQ(core::lower(shown()), "about:blank");
  }
  app_.runtime().handle_input([&] {
    receipt().extras().cpdffilename = "/docs/a.pdf";
    receipt().extras().showpdf();
  });
  EXPECT_EQ(shown(), "/docs/a.pdf");
  EXPECT_EQ(message_texts(Kind::kNoWait).back(), "Loading PDF ...");
}

TEST_F(PdfPageTest, AMissingBlankPageIsAskedForOncePerOpening) {
  ASSERT_TRUE(env_.remove("/run/BLANKPDF.PDF").ok());
  file("/elsewhere/blank.pdf");
  app_.add("rrcp", {{"tagnum", rtext("A")}, {"loc", rtext("L1")}});
  app_.add("rrcp", {{"tagnum", rtext("B")}, {"loc", rtext("L1")}});
  // Neither line has a file, so the blank page is needed as soon as the form shows one; the cancel
  // must therefore be waiting before open().
  app_.host().answer_cancel();
  ui::FormDriver f = open();
  f.click("cmdnext");
  f.click("cmdprev");
  f.activate_page("pageframe1", 2);
  // One dialog in all, although the form moved over two lines and activated the page: a cancel
  // holds until the form is closed.
  EXPECT_EQ(file_dialogs(), 1);
  EXPECT_EQ(core::lower(shown()), "about:blank");
  f.click("cmdexit");

  // The new opening asks again, which brings the running total to 2. The file chosen then serves
  // the next line too, without a third dialog.
  app_.host().answer_file("/elsewhere/blank.pdf");
  ui::FormDriver again = open();
  again.click("cmdnext");
  EXPECT_EQ(file_dialogs(), 2) << "asked again at the next opening";
  EXPECT_EQ(shown(), "/elsewhere/blank.pdf") << "the located page stands for the opening";
}

TEST_F(PdfPageTest, FindPdfFileAttachesTheChosenFileAndACancelKeepsTheAttachment) {
  file("/docs/a.pdf");
  file("/docs/b.pdf");
  app_.add("rrcp", {{"tagnum", rtext("A")}, {"loc", rtext("L1")}, {"pdffile", rtext("/docs/a.pdf")}});
  ui::FormDriver f = open();
  f.activate_page("pageframe1", 2);
  // No answer is queued for this click, since the button must not open a dialog outside edit mode.
  f.click("cmdfindpdf");
  EXPECT_EQ(file_dialogs(), 0) << "not while the form only shows the line";

  f.click("cmdedit");
  f.activate_page("pageframe1", 2);
  app_.host().answer_cancel();
  f.click("cmdfindpdf");
  EXPECT_EQ(line("pdffile"), "/docs/a.pdf");
  EXPECT_EQ(shown(), "/docs/a.pdf");

  app_.host().answer_file("/docs/b.pdf");
  f.click("cmdfindpdf");
  EXPECT_EQ(line("pdffile"), "/docs/b.pdf");
  EXPECT_EQ(core::trim(f.text("txtpdffile")), "/docs/b.pdf");
  EXPECT_EQ(shown(), "/docs/b.pdf");
  // The first dialog is the cancelled one and the second the one that chose b.pdf, so index 1
  // below is the latter. The click outside edit mode added none.
  ASSERT_EQ(app_.host().dialogs().size(), 2u);
  EXPECT_EQ(app_.host().dialogs()[1].types.at(0).patterns, std::vector<std::string>{"*.pdf"});
  f.activate_page("pageframe1", 1);
  f.click("cmdadd");
  // The name reaches the disk only with this save; until then it was checked on the line alone.
  EXPECT_EQ(records("rrcp", {"pdffile"}), std::vector<std::string>{"/docs/b.pdf"});
  EXPECT_EQ(pdf_page().caption(), "PDF (DISPLAYED)");
}

// Typing a name and leaving the box does the work of the find button: the line takes the path and
// the viewer loads it, with no dialog.
TEST_F(PdfPageTest, TheNameBoxShowsTheFileTypedIntoIt) {
  file("/docs/c.pdf");
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.activate_page("pageframe1", 2);
  f.focus("txtpdffile");
  f.type("/docs/c.pdf{TAB}");
  EXPECT_EQ(line("pdffile"), "/docs/c.pdf");
  EXPECT_EQ(shown(), "/docs/c.pdf");
}

// --- requisition ----------------------------------------------------

TEST_F(ReceiptExtrasTest, ARequisitionNumberFillsTheLinesEmptyFieldsFromItsHeader) {
  // The new line starts with none of these five values, so each one expected below can have come
  // only from this header.
  app_.add("rhead", {{"req", rtext("R-100")}, {"supnum", rdec("7")},
                     {"supname", rtext("Beta Tools")}, {"accntreq", rtext("AR-5")},
                     {"pono", rtext("PO-9")}, {"code", rtext("01-4410")}});
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("req1");
  f.type("R-100{TAB}");
  EXPECT_EQ(line("supnum") + "/" + line("supname") + "/" + line("accntreq") + "/" + line("pono") +
                "/" + line("code"),
            "7/Beta Tools/AR-5/PO-9/01-4410");
}

}  // namespace

namespace {

// The vehicle picker: writes vehicle T-12 into the shelf/bin of its caller's line.
class vehicle_picker : public libs::form {
 public:
  // With the caller's data context, session() is the receipt's own, so a write to rrcp.loc2 lands
  // on the line being entered.
  vehicle_picker(libs::Program& program, std::string name)
      : form(program, std::move(name), libs::DataContext::kCaller) {
    set_modal(true);
  }

 protected:
  // Does its work and closes as soon as it is shown, so the test sends it no input. EXPECT is used
  // because a failing ASSERT would return before release() and leave the modal form open.
  void activate() override {
    libs::form::activate();
    EXPECT_TRUE(session().replace("rrcp.loc2", rtext("T-12")).ok());
    release();
  }
};

TEST_F(ReceiptExtrasTest, F10OnTheShelfBinPicksAVehicleAndF11OnTheRequisitionDrawsANumber) {
  app_.install("hvljpono");
  // 1000 is the last number given out, so the next requisition has to be 1001.
  app_.add("hvljpono", {{"lstpono", rtext("1000")}});
  app_.runtime().register_form("forms/getveh", [this](ui::Runtime&) {
    return std::make_unique<vehicle_picker>(app_.program(), "forms/getveh");
  });
  ui::FormDriver f = open();
  add_with_item(f, "A");
  set_line("supnum", rdec("7"));
  f.focus("loc21");
  f.type("{F10}");
  EXPECT_EQ(line("loc2"), "T-12");
  f.focus("req1");
  f.type("{F11}");
  EXPECT_EQ(line("req"), "1001");
  // The expected row holds three fields, not five: number 1001, vendor 7 from the line, and the
  // date 12/01/2026, which has slashes of its own and comes from the fixture's cfsysdate.
  EXPECT_EQ(records("rhead", {"req", "supnum", "date"}),
            std::vector<std::string>{"1001/7/12/01/2026"});
}

}  // namespace

namespace {

TEST_F(ReceiptExtrasTest, TheShelfBinOfANonStockLineIsMarkedForAVehicle) {
  ui::FormDriver f = open();
  ui::Control& shelf = *form().find("loc21");
  f.click("cmdadd");
  // ZZ is not in the master, so leaving the item asks whether to add it; the No makes the line NO
  // STOCK.
  app_.host().answer_box(ui::Answer::kNo, std::string(libs::kAddToMasterQuestion));
  f.focus("tagnum1");
  f.type("ZZ{TAB}");
  EXPECT_EQ(line("type"), "NO STOCK");
  EXPECT_EQ(shelf.back_color(), (ui::Rgb{255, 255, 128}));
  EXPECT_EQ(shelf.status_text(), "Press F10 to select Vehicle ");
  // The control already holds the hint; the host's status line shows it once the shelf/bin has the
  // focus.
  f.focus("loc21");
  EXPECT_EQ(app_.host().status_text(), "Press F10 to select Vehicle ");
  EXPECT_EQ(form().find("lblvehicle")->caption(), "Vehicle-non stock:");

  set_line("type", rtext(""));
  set_line("tagnum", rtext("A"));
  // set_line changed the type and item without the look-up. Leaving the item box runs it, and as A
  // is on file the shelf/bin goes back to white with no hint.
  f.focus("tagnum1");
  f.type("{TAB}");
  EXPECT_EQ(shelf.back_color(), (ui::Rgb{255, 255, 255}));
  EXPECT_EQ(shelf.status_text(), "");
}

}  // namespace
