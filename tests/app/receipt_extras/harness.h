// A receipt form reduced to the fields the extras work on, on the transaction entry
// frame, with the extras wired as the receipt form wires them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/forms/rrcp_extras.h"
#include "app/libs/trans_frame.h"
#include "platform/ui/page_frame.h"

namespace testing_support {

// Builds the declaration of a small entry form and the form class on it, which passes its events
// to one receipt_extras object. The control list goes into a shared declaration, trans_frame is
// constructed from that, and the constructor then adds a two-page frame and connects the PDF page
// and two fields to the extras. Activation and navigation run the frame's own step first and then
// redraw the extras; a menu choice either prints a label or goes back to the frame.
inline std::vector<libs::ControlDecl> harness_controls() {
  // The control name is the field plus a "1", the binding is the field alone: "loc2" gives control
  // loc21 bound to rrcp.loc2, and "tagnum2" gives tagnum21.
  const auto box = [](std::string field, std::string caption, int width) {
    return libs::ControlDecl{.name = field + "1", .caption = std::move(caption),
                             .binding = "rrcp." + field, .width = width};
  };
  std::vector<libs::ControlDecl> c = {
      box("tagnum", "Inventory Item:", 150), box("loc", "Location:", 96),
      box("supnum", "Vendor #:", 74),        box("supname", "Vendor Name:", 290),
      box("cost", "Cost:", 100),             box("rcvqty", "Quantity:", 110),
      box("rcvdate", "Date:", 86),           box("req", "Garage Requisition:", 96),
      box("loc2", "Shelf/Bin:", 96),         box("tagnum2", "Bar Code:", 400),
      box("legend", "MUTCD Code:", 110),     box("type", "Type:", 96),
      {.name = "qtyhand1", .caption = "Qty On Hand:", .width = 110, .read_only = true},
      {.kind = libs::Ctl::kButton, .name = "cmdaddvend", .caption = "Add/Update Vendor Master File",
       .width = 230},
      {.kind = libs::Ctl::kButton, .name = "cmdupdvend",
       .caption = "Update Vendor in QMR Master File ", .width = 230, .place = libs::Place::kBeside},
  };
  for (libs::ControlDecl& d : c) {
    if (d.name == "tagnum1" || d.name == "tagnum21") d.format = "!";
  }
  return c;
}

inline const libs::TransFrameDecl& harness_decl() {
  // Built on the first call and shared by every harness, so the reference returned stays valid for
  // all of them.
  static const libs::TransFrameDecl d = {
      .caption = "RRCP",
      .title = "Receipt Transaction File",
      .line = "rrcp",
      .tables = {{"raw", "rtag"}, {"name", "supnum"}, {"rrcp", ""}, {"rord", "rmnum3"},
                 {"sleg", "slgnd"}, {"rawparts", "rawparts2"}},
      .relations = {},
      .controls = harness_controls(),
      .layout = {},
      .browse_form = "forms/brsrrcp",
      .fills = {{"cost", "acost"}, {"supnum", "supnum"}, {"supname", "supname"},
                {"loc2", "loc2"}},
      .height = 900,
  };
  return d;
}

class receipt_harness : public libs::trans_frame {
 public:
  receipt_harness(libs::Program& program, std::string name)
      : trans_frame(program, std::move(name), harness_decl()), extras_(*this) {
    auto& frame = ui::Form::add<ui::PageFrame>("pageframe1", {0, 480, 900, 360});
    frame.add_page("Page1", "Page1");
    ui::Page& pdf = frame.add_page("PDF", "PDF");
    const std::vector<libs::ControlDecl> on_pdf = {
        {.name = "pdftagnum", .caption = "Inventory Item:", .binding = "rrcp.tagnum", .width = 150,
         .read_only = true, .page = 2},
        {.kind = libs::Ctl::kButton, .name = "cmdfindpdf", .caption = "Find PDF File", .width = 130,
         .page = 2},
        {.name = "txtpdffile", .caption = "PDF File:", .binding = "rrcp.pdffile", .width = 600,
         .page = 2},
    };
    libs::place_controls(*this, on_pdf, libs::LayoutSpec{.top = 520}, &frame);
    pdf.on_activate = [this] { extras_.show_attached(); };
    extras_.pdf_page(pdf);
    extras_.attach();
    // find() is used without a check, so both names must be among the controls of harness_decl(),
    // and those must exist by the time this body runs.
    find("tagnum21")->on_lost_focus = [this] { extras_.barcode_lookup(); };
    find("legend1")->on_lost_focus = [this] { extras_.legend_fill(); };
  }
  forms::receipt_extras& extras() { return extras_; }

  void activate() override {
    trans_frame::activate();
    extras_.redraw();
  }
  void NavRefresh() override {
    trans_frame::NavRefresh();
    extras_.redraw();
  }

 protected:
  std::vector<std::string> menu_entries() const override {
    return {std::string(libs::kEditMaster), std::string(forms::kPrintLabel),
            std::string(forms::kPrint4x2Label)};
  }
  // Entries count from 1 in the order of menu_entries(), so reordering that list means renumbering
  // here: 2 and 3 print the labels, 1 is left to the frame, and other values do nothing.
  void gridpop2(int entry) override {
    if (entry == 2) extras_.print_label("jlabel");
    if (entry == 3) extras_.print_label("DORVLAB");
    if (entry == 1) trans_frame::gridpop2(entry);
  }

 private:
  forms::receipt_extras extras_;
};

}  // namespace testing_support
