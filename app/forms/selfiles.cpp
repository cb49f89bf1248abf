/*
 * Prints, previews or exports a list of the tables recorded in filestat, narrowed to the module
 * the user picks. A button handler calls run() with a destination, and run_selfiles() turns the
 * module into a filter and a layout, positions the cursor and sends the report there. load()
 * creates the two public variables that the drop-down list and the text box are bound to and opens
 * the table; unload() releases the variables. Printer settings leave the program as a copy and
 * come back after each run, so a choice in the print dialog lasts for the next report.
 */
#include "app/forms/selfiles.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/libs/declare.h"
#include "app/libs/layout.h"
#include "app/libs/messages.h"
#include "platform/bind/session_source.h"
#include "platform/core/path.h"
#include "platform/expr/filter.h"
#include "platform/expr/printer.h"
#include "platform/report/engine.h"
#include "platform/ui/control.h"

namespace forms {

namespace {

constexpr const char* kAlias = "filestat";
constexpr size_t kPdfNameWidth = 120;

// Matches on the exact case, ignoring only blanks at the end of `entry`. The pointer is into the
// constant list, so it stays valid; null means no such module.
const ModuleEntry* find_entry(std::string_view entry) {
  const std::string_view wanted = core::trim_right(entry);
  for (const ModuleEntry& m : kModules) {
    if (m.entry == wanted) {
      return &m;
    }
  }
  return nullptr;
}

}  // namespace

core::Result<std::string> module_filter(std::string_view entry) {
  const ModuleEntry* m = find_entry(entry);
  if (m == nullptr) {
    return core::Status::NotFound("No module \"" + std::string(entry) + "\" in the table list");
  }
  // An empty flag marks the "All" entry, which turns the test round: it keeps tables whose skipit
  // is not "Y", where "Fleet" gives fleet = "Y".
  const bool all = m->flag.empty();
  const expr::NodePtr field = expr::filter::field("", all ? "skipit" : m->flag);
  INV_ASSIGN_OR_RETURN(const expr::NodePtr filter,
                       expr::filter::compare(*field, all ? expr::BinaryOp::kNe : expr::BinaryOp::kEq,
                                             core::Value::text("Y")));
  return expr::print(*filter);
}

std::string_view module_layout(std::string_view entry) {
  const ModuleEntry* m = find_entry(entry);
  // An unknown entry also gets "filest1", as there is no error result here; run_selfiles() has by
  // then failed in module_filter().
  return m != nullptr && m->flag.empty() ? "filestat" : "filest1";
}

core::Status run_selfiles(libs::rptform& form, std::string_view entry, ui::PrintSettings& printer) {
  // Comes first so that an unknown module fails before the cursor's order or filter is touched.
  INV_ASSIGN_OR_RETURN(const std::string filter, module_filter(entry));
  INV_ASSIGN_OR_RETURN(data::Cursor* const cursor, form.session().cursor(kAlias));
  INV_RETURN_IF_ERROR(form.session().select(kAlias));
  INV_RETURN_IF_ERROR(cursor->set_order("tablename"));
  INV_RETURN_IF_ERROR(cursor->set_filter(filter));
  INV_RETURN_IF_ERROR(cursor->top());
  const std::string layout(module_layout(entry));

  if (form.prtwhere == "XLS") {
    form.xlsout1.alias = "Filestat";
    form.xlsout1.layout = layout;
    form.xlsout1.workbook_name = "";
    return form.xlsout1.export_workbook();
  }
  if (form.prtwhere == "PDF") {
    form.ReportFileName = layout;
    return form.makepdf();
  }
  if (form.prtwhere != "Printer" && form.prtwhere != "Screen") {
    return core::Status::InvalidArgument("No report destination \"" + form.prtwhere + "\"");
  }
  // The steps run inside a lambda so that every way out of them, a failed layout or a cancelled
  // dialog included, passes the line that removes the filter.
  core::Status outcome = [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(const report::Layout loaded, form.layout(layout));
    bind::SessionSource source(form.session(), kAlias);
    INV_ASSIGN_OR_RETURN(const report::Document doc, report::run_report(loaded, source));
    ui::Runtime& runtime = form.runtime();
    if (form.prtwhere == "Screen") {
      runtime.preview(doc);
      return core::Status::Ok();
    }
    // A cancelled dialog is not a failure: the result is Ok, nothing prints and `printer` keeps
    // its old settings.
    const std::optional<ui::PrintSettings> chosen = runtime.print_dialog(printer);
    if (!chosen) {
      return core::Status::Ok();
    }
    printer = *chosen;
    return runtime.print(doc, printer);
  }();
  cursor->set_filter(data::RecordPredicate{});
  return outcome;
}

// --- the form ----------------------------------------------------------------------

namespace {

using libs::Ctl;
using libs::Place;

std::vector<std::string> module_entries() {
  std::vector<std::string> entries;
  for (const ModuleEntry& m : kModules) {
    entries.emplace_back(m.entry);
  }
  return entries;
}

// Column 0 holds the module list with its caption, column 1 the rows of buttons and
// the PDF file field from the form's left edge.
const libs::LayoutSpec kLayout = {.top = 44, .columns = {{16, 170, 190}, {16, 0, 16}}};

const std::vector<libs::ControlDecl> kControls = {
    {.kind = Ctl::kDropDownList, .name = "cboselmod", .caption = "Select Module to Print",
     .binding = "selmod", .width = 220, .items = module_entries()},
    {.kind = Ctl::kButton, .name = "cmdprinter", .caption = "Printer", .column = 1, .gap = 10},
    {.kind = Ctl::kButton, .name = "cmdscreen", .caption = "Screen", .place = Place::kBeside},
    {.kind = Ctl::kButton, .name = "cmdexit", .caption = "Exit", .place = Place::kBeside},
    {.kind = Ctl::kButton, .name = "cmdpdfname", .caption = "PDF File to be Created",
     .width = 190, .column = 1, .gap = 16},
    {.name = "pdffilename", .binding = "pdffilename", .width = 488, .column = 1},
    {.kind = Ctl::kButton, .name = "cmdpdf", .caption = "Create File", .width = 140, .column = 1},
    {.kind = Ctl::kButton, .name = "cmdxls", .caption = "Create XLS File", .width = 140,
     .place = Place::kBeside},
};

}  // namespace

selfiles::selfiles(libs::Program& program, std::string name)
    : rptform(program, std::move(name)) {
  set_caption("HVL Table Listing");
  set_rect(ui::Rect{0, 0, 520, 250});
  Label1->set_caption("Print List of HVL Tables");
  libs::place_controls(*this, kControls, kLayout);

  // These look-ups are used without a null check, so the names must match kControls.
  find("cmdprinter")->on_click = [this] { run("Printer"); };
  find("cmdscreen")->on_click = [this] { run("Screen"); };
  find("cmdexit")->on_click = [this] {
    prtwhere = "Exit";
    release();
  };
  find("cmdpdfname")->on_click = [this] { choose_pdf_name(); };
  for (const char* b : {"cmdpdf", "cmdxls"}) {
    find(b)->set_tooltip("Runs the Report");
    find(b)->set_status_text("Runs the Report");
  }
  find("cmdpdf")->on_click = [this] { run("PDF"); };
  // The form closes after the export whether it worked or not; run() has shown any failure by
  // then.
  find("cmdxls")->on_click = [this] {
    run("XLS");
    release();
  };
}

bool selfiles::load() {
  if (!rptform::load()) {
    return false;
  }
  data::Variables& vars = program().vars();
  std::string pdf = program().path("pdffiles/SELFILES.pdf");
  // Pads the path with blanks to 120 characters; max() keeps a longer path from being cut.
  // choose_pdf_name() strips the blanks again before it offers the name.
  pdf.resize(std::max(pdf.size(), kPdfNameWidth), ' ');
  (void)vars.declare_public("selmod");
  (void)vars.set_or_create("selmod", core::Value::text("All"));
  (void)vars.declare_public("pdffilename");
  (void)vars.set_or_create("pdffilename", core::Value::text(pdf));

  // The variables already exist at this point, so a table that fails to open calls unload() to
  // release them before the form is refused.
  if (const core::Status opened = use_table(kAlias).status(); !opened.ok()) {
    libs::stop_box(runtime(), opened.message());
    unload();
    return false;
  }
  return true;
}

void selfiles::unload() {
  (void)program().vars().release("selmod");
  (void)program().vars().release("pdffilename");
  rptform::unload();
}

void selfiles::choose_pdf_name() {
  ui::Control* box = find("pdffilename");
  ui::FileDialog dialog;
  dialog.mode = ui::FileDialog::Mode::kSave;
  dialog.title = "PDF File to be Created";
  dialog.types = {ui::FileType{"PDF files", {"*.pdf"}}};
  dialog.initial = std::string(core::trim_right(box->value_text()));
  // A cancelled dialog returns nothing and leaves the box as it was.
  if (const std::optional<std::string> chosen = runtime().host().file_dialog(dialog)) {
    (void)box->set_value(core::Value::text(*chosen));
  }
}

void selfiles::run(std::string destination) {
  prtwhere = std::move(destination);
  const core::Value chosen = find("cboselmod")->value();
  // A list value that is not text falls back to "All".
  const std::string entry = chosen.kind() == core::ValueKind::kText ? chosen.as_text() : "All";
  ui::PrintSettings printer = program().printer();
  const core::Status s = run_selfiles(*this, entry, printer);
  // Handed back even after a failure, as the user may have changed the printer before printing
  // failed.
  program().set_printer(std::move(printer));
  if (!s.ok()) {
    libs::stop_box(runtime(), s.message());
  }
}

namespace {
const libs::DeclareForm<selfiles> kDeclared("forms/selfiles");
}  // namespace

}  // namespace forms
