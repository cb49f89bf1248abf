/*
 * Runs a requisition header form and prints the approved lines that belong to the current header.
 * The form's rules hang on control events: leaving the number checks for duplicates, and entering
 * or leaving the approver fills the name and the completed mark. Printing goes from the
 * right-click menu through gridpop1 to print_requisition, which first gathers the lines into the
 * cursor "mycursor" and then sends them to the printer, the screen or a PDF. makepdf reuses that
 * cursor and the report name gridpop1 stored, so it depends on an earlier run having set both.
 */
#include "app/forms/rhead.h"

#include <memory>
#include <string>

#include "app/libs/declare.h"
#include "app/libs/layout.h"
#include "app/libs/messages.h"
#include "app/libs/quillmere_rpt.h"
#include "app/libs/reports.h"
#include "platform/core/value.h"
#include "platform/data/query.h"
#include "platform/ui/control.h"

namespace forms {

namespace {

using libs::Ctl;
using libs::Place;

constexpr std::string_view kVendorStatus = "Press F10 for Popup of Vendors";
constexpr std::string_view kMoney = "999,999,999.99";

constexpr std::string_view kLayout = "garreq";
// The line query stores its result under this alias, and the print, preview and PDF calls read it
// by the same name.
constexpr std::string_view kLines = "mycursor";

// Turns a missing alias into a NotFound status, so callers can pass the failure on instead of
// testing a pointer.
core::Result<data::Cursor*> open_view(data::Session& session, std::string_view alias) {
  data::Cursor* c = session.find(alias);
  if (c == nullptr) return core::Status::NotFound("The table " + std::string(alias) + " is not open");
  return c;
}

}  // namespace

std::string requisition_pdf_name(libs::Program& program) {
  return program.path("pdffiles/Qmform1.pdf");
}

// Leaves the approved lines of the current requisition open as "mycursor", sorted by item and then
// by receipt date. It needs rhead and rord open and rhead on a record; otherwise it returns
// NotFound.
core::Status select_requisition_lines(libs::Program& program, data::Session& session) {
  INV_ASSIGN_OR_RETURN(data::Cursor* header, open_view(session, "rhead"));
  INV_ASSIGN_OR_RETURN(data::Cursor* lines, open_view(session, "rord"));
  if (!header->on_record()) return core::Status::NotFound("No garage requisition is current");
  INV_ASSIGN_OR_RETURN(const core::Value req, header->get("req"));
  // The query takes shared ownership of the table, while the cursor gives only access to it, so
  // the catalog is asked for the open table by its path.
  std::shared_ptr<table::Table> rord = program.catalog().find_open(lines->table().path());
  if (rord == nullptr) return core::Status::NotFound("The table " + lines->table().path() + " is not open");

  data::Query query;
  query.from = {std::move(rord), "rord"};
  // UPPER on both sides lets a requisition "a12" match lines stored as "A12". The number travels
  // as the parameter hreq, so quotes in it cannot disturb the expression.
  query.filter("UPPER(rord.req) = UPPER(hreq) .AND. rord.approved").parameter("hreq", req);
  query.order("rord.tagnum").order("rord.rcvdate");
  data::QueryEnvironment environment;
  environment.variables = &program.vars();
  // The query follows the session's setting: when the session hides deleted records, they stay out
  // of the printed lines as well.
  environment.show_deleted = !session.environment().hide_deleted;
  INV_ASSIGN_OR_RETURN(data::QueryResult rows, data::select_into_cursor(query, kLines, environment));
  // An earlier run may have left the alias in use, and it has to be free before use_table. Closing
  // it after the query means a failed query keeps the previous cursor.
  if (session.find(kLines) != nullptr) INV_RETURN_IF_ERROR(session.close(kLines));
  data::UseOptions options;
  // Keeps the caller's selected table as it was.
  options.select = false;
  return session.use_table(rows.table, std::string(kLines), rows.nulls, options).status();
}

core::Status requisition_pdf(libs::Program& program, data::Session& session,
                             std::string_view layout, std::string_view pdffile) {
  std::string name(core::trim(pdffile));
  const size_t slash = name.find_last_of('/');
  // With "/data/PDFFILES/a.pdf" and a folder stored as "/data/pdffiles", slash is 14 and the name
  // becomes "/data/pdffiles/a.pdf". A folder that does not exist empties the name and leads to the
  // message below. A bare file name, or a file directly under the root, skips this step.
  if (!name.empty() && slash != std::string::npos && slash > 0) {
    // The folder as it is on disk, found in any case.
    const core::Result<std::string> folder = program.env().resolve_case(name.substr(0, slash));
    name = folder.ok() && program.env().is_dir(*folder) ? *folder + name.substr(slash) : "";
  }
  if (name.empty()) {
    libs::info_box(program.runtime(), std::string(libs::kInvalidPdfName), " ");
    // The user has already been told, so Ok keeps gridpop1 from reporting a second error.
    return core::Status::Ok();
  }
  return libs::pdf_layout(program, session, core::trim(layout), std::string(kLines), name,
                          std::string(kExactRequisition));
}

core::Status print_requisition(libs::Program& program, data::Session& session,
                               std::string_view where, std::string_view pdffile) {
  // Runs before the choice is looked at, so even "Exit" rebuilds the cursor and can return an
  // error when no requisition is current.
  INV_RETURN_IF_ERROR(select_requisition_lines(program, session));
  const std::string lines(kLines);
  const std::string exact(kExactRequisition);
  if (where == "Exit") return core::Status::Ok();
  if (where == "Printer") {
    return libs::print_layout(program, session, kLayout, lines, bind::SessionSource::Scope::kAll,
                              exact);
  }
  if (where == "Screen") return libs::preview_layout(program, session, kLayout, lines, exact);
  // Any value other than the three tested above means PDF, including the "PDF" that gridpop1
  // presets.
  return requisition_pdf(program, session, kLayout, pdffile);
}

namespace {

// Same-row entries depend on the entry before them, so keep such pairs together. The last control,
// pdffilename, has no binding: the form keeps the PDF path in it, hidden, and reads it back when
// printing.
std::vector<libs::ControlDecl> declaration() {
  return {
      {.name = "req1", .caption = "Garage Requisition:", .binding = "rhead.req", .width = 110,
       .status = "Press F10 to ASSIGN NEXT VALUE"},
      {.name = "date1", .caption = "Date:", .binding = "rhead.date", .width = 100, .column = 1,
       .place = Place::kSameRow},
      {.name = "supnum1", .caption = "Vendor #:", .binding = "rhead.supnum", .width = 80,
       .mask = "9999999", .status = std::string(kVendorStatus)},
      {.name = "supname1", .caption = "Vendor Name:", .binding = "rhead.supname", .width = 380,
       .status = std::string(kVendorStatus)},
      {.name = "pono1", .caption = "Purchase Order #:", .binding = "rhead.pono", .width = 110},
      {.name = "accntreq1", .caption = "Requisition:", .binding = "rhead.accntreq", .width = 110,
       .column = 1, .place = Place::kSameRow},
      {.name = "comments1", .caption = "Invoice(s):", .binding = "rhead.comments", .width = 440},
      {.name = "code1", .caption = "Budget Account:", .binding = "rhead.code", .width = 170},
      {.name = "empname1", .caption = "Approved By:", .binding = "rhead.empname", .width = 300},
      {.name = "appdate1", .caption = "Approval Date:", .binding = "rhead.appdate", .width = 100,
       .column = 1, .place = Place::kSameRow},
      {.kind = Ctl::kDropDownList, .name = "stat1", .caption = "Completed:", .binding = "rhead.stat",
       .width = 54, .items = {"Y", "N", ""}},
      {.name = "amount1", .caption = "Invoice Amount:", .binding = "rhead.amount", .width = 120,
       .mask = std::string(kMoney)},
      {.name = "shipchg1", .caption = "Shipping Charge:", .binding = "rhead.shipchg", .width = 120,
       .mask = std::string(kMoney), .column = 1, .place = Place::kSameRow},
      {.name = "corechg1", .caption = "Core Charge:", .binding = "rhead.corechg", .width = 120,
       .mask = std::string(kMoney)},
      {.name = "datecore1", .caption = "Date Core Charge Returned:", .binding = "rhead.datecore",
       .width = 100, .column = 1, .place = Place::kSameRow},
      {.kind = Ctl::kEdit, .name = "notes1", .caption = "Notes:", .binding = "rhead.notes",
       .width = 620, .rows = 4},
      {.name = "pdffilename", .width = 300, .read_only = true, .tab_stop = false},
  };
}

const libs::TransFrameDecl& frame() {
  // Built once and shared by all instances of the form, so it must hold nothing that belongs to
  // one of them.
  static const libs::TransFrameDecl decl = {
      .caption = "RHEAD",
      .title = "Garage Requisition File",
      .line = "rhead",
      .tables = {{"name", "supnum"}, {"rhead", ""}, {"rord", "req"}, {"raw", "rtag"}},
      .relations = {},
      .controls = declaration(),
      .layout = {.top = 40, .columns = {{16, 170, 190}, {470, 190, 664}}, .field_width = 140},
      .browse_form = "forms/brsrhead",
      .lookup = false,
      .fills = {},
      .item_editor = false,
      .rightj = false,
      .commit_on_exit = false,
  };
  return decl;
}

// Anything that is not text, such as a number or an unset value, reads as empty.
std::string text_of(const core::Value& v) {
  return v.kind() == core::ValueKind::kText ? v.as_text() : std::string();
}

}  // namespace

rhead::rhead(libs::Program& program, std::string name)
    : trans_frame(program, std::move(name), frame()) {
  if (ui::Control* pdf = find("pdffilename")) {
    pdf->set_visible(false);
    (void)pdf->set_value(core::Value::text(requisition_pdf_name(program)));
  }
  // Each control is tested for null, so dropping one from the declaration loses its rule without
  // stopping the form. A false result from on_valid holds the focus.
  if (ui::Control* req = find("req1")) req->on_valid = [this] { return requisition_left(); };
  if (ui::Control* approver = find("empname1")) {
    approver->on_got_focus = [this] { approver_entered(); };
    approver->on_lost_focus = [this] { approver_left(); };
  }
  for (const char* d : {"date1", "appdate1"}) {
    if (ui::Control* c = find(d)) {
      c->on_lost_focus = [this, c] {
        const core::Value v = c->value();
        // An entry that is not a date resets origdate to an empty date instead of keeping the
        // previous one.
        origdate = v.kind() == core::ValueKind::kDate ? v.as_date() : core::Date();
      };
    }
  }
}

void rhead::positioncursor() {
  if (ui::Control* req = find("req1")) (void)set_focus(*req);
}

core::Value rhead::field(std::string_view name) {
  core::Result<core::Value> v = session().get("rhead." + std::string(name));
  return v.ok() ? *v : core::Value();
}

// Returns whether the focus may leave the requisition number. A missing table or control, or a
// failed search, lets the user go on.
bool rhead::requisition_left() {
  data::Cursor* headers = session().find("rhead");
  ui::Control* req = find("req1");
  if (headers == nullptr || req == nullptr) return true;
  // The current record number is excluded, otherwise a saved requisition would count as its own
  // duplicate.
  const core::Result<bool> held =
      session().exists_other("rhead", "req", core::Value::text(text_of(req->value())), headers->recno());
  if (!held.ok()) {
    runtime().host().report_error(name() + ": " + held.status().to_string());
    return true;
  }
  if (!*held) return true;
  libs::transient(runtime(), std::string(kDuplicateRequisition));
  // While editing, a duplicate holds the focus until the number changes; outside editing the
  // message is shown but the user can still leave.
  return !EditMode;
}

void rhead::approver_entered() {
  // A name already entered is kept; only a blank one is replaced by the current user.
  if (!core::trim(text_of(field("empname"))).empty()) return;
  const core::Status st =
      session().replace("rhead.empname", core::Value::text(program().user_name()));
  if (!st.ok()) runtime().report_failure(name(), st);
  // The value went straight to the table, so the control has to be redrawn to show it.
  if (ui::Control* approver = find("empname1")) approver->refresh();
}

void rhead::approver_left() {
  // With the marker reqcomp present, an approver's name does not complete the requisition. Without
  // it, passing through the control is enough, because approver_entered has already filled a blank
  // name.
  if (program().data_marker("reqcomp")) return;
  if (core::trim(text_of(field("empname"))).empty()) return;
  if (const core::Status st = session().replace("rhead.stat", core::Value::text("Y")); !st.ok()) {
    runtime().report_failure(name(), st);
  }
  if (ui::Control* stat = find("stat1")) stat->refresh();
}

void rhead::right_click(const ui::MouseEvent& ev) {
  // A dismissed menu gives an empty optional that equals neither entry, so just the reselection
  // and redraw follow.
  const std::optional<std::string> chosen =
      libs::shortcut(runtime(), {std::string(kDisplayOrders), std::string(kPrintRequisition)}, ev.at);
  if (chosen == kDisplayOrders) gridpop1(1);
  if (chosen == kPrintRequisition) gridpop1(2);
  (void)session().select("rhead");
  refresh();
}

void rhead::gridpop1(int bar) {
  core::Status st;
  if (bar == 1) {
    st = runtime().run_routine("temp/viewreq2");
    // The routine can end the whole program, so quitting is tested before the form's data is
    // touched again.
    if (!runtime().quitting()) UpdateRows();
  } else if (bar == 2) {
    // The variable carries the choice both ways: it is preset here, forms/prtopt may change it,
    // and it is read back below. Left untouched, it produces a PDF.
    program().put_var("prtwhere", "PDF");
    st = runtime().open_form("forms/prtopt").status();
    if (st.ok() && !runtime().quitting()) {
      const std::string where = program().text_var("prtwhere");
      // Set for the PDF route alone, where makepdf later takes it as the layout name.
      if (where != "Exit" && where != "Printer" && where != "Screen") ReportFileName = "garreq";
      const ui::Control* pdf = find("pdffilename");
      st = print_requisition(program(), session(), where, pdf != nullptr ? text_of(pdf->value()) : "");
    }
  }
  if (!st.ok() && !runtime().quitting()) runtime().host().report_error(name() + ": " + st.to_string());
  if (!runtime().quitting()) (void)session().select("rhead");
}

core::Status rhead::makepdf() {
  const ui::Control* pdf = find("pdffilename");
  // Uses the lines already in "mycursor" without selecting them again, so they are those of the
  // last print_requisition call, even if the header has moved since.
  return requisition_pdf(program(), session(), ReportFileName,
                         pdf != nullptr ? text_of(pdf->value()) : std::string());
}

namespace {

const libs::DeclareForm<rhead> kDeclared("forms/rhead");

}  // namespace

}  // namespace forms
