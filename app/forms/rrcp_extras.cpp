/*
 * Carries the work that goes with entering a receipt line: vendor upkeep, filling a line from a
 * bar code or legend, label printing and the attached PDF. The helper object holds only a
 * reference to the form and reads and writes the line through the session under the table name
 * rrcp, so the other tables it visits do not matter to those reads. Control arrives in two ways,
 * through handlers placed on controls at construction and through the form's overridden hooks. The
 * PDF part keeps its state between calls: the page, the name to show, and the answer about the
 * blank page. Work that visits another table ends by making the line table current again.
 */
#include "app/forms/rrcp_extras.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>
#include <vector>

#include "app/libs/declare.h"
#include "app/libs/layout.h"
#include "app/libs/messages.h"
#include "app/libs/reports.h"
#include "platform/bind/session_binding.h"
#include "platform/core/decimal.h"
#include "platform/core/path.h"
#include "platform/data/cursor.h"
#include "platform/data/session.h"
#include "platform/ui/keys.h"
#include "platform/ui/runtime.h"

namespace forms {

namespace {

// Widths of the parts of a vendor seek key; the keys are built by padding to them, so they have to
// agree with the tags nvend, supnum and name8.
constexpr int kVendorWidth = 7;
constexpr size_t kVendorCodeWidth = 14;
constexpr size_t kVendorNameWidth = 40;
constexpr size_t kBarcodeLead = 10;
const char* const kLine = "rrcp";

core::Value text(std::string s) { return core::Value::text(std::move(s)); }

// A value that is not text gives "", so callers can trim and compare without looking at its kind.
std::string text_of(const core::Value& v) {
  return v.kind() == core::ValueKind::kText ? v.as_text() : std::string();
}

std::string field_text(data::Cursor& c, std::string_view field) {
  const core::Result<core::Value> v = c.get(field);
  return v.ok() ? text_of(*v) : std::string();
}

// Unlike field_text this keeps the value's kind, so a number can be copied into the line as a
// number; only a failed read turns into empty text.
core::Value field_value(data::Cursor& c, std::string_view field) {
  const core::Result<core::Value> v = c.get(field);
  return v.ok() ? *v : text("");
}

// Looks at the first character only: " A.PDF" counts as no attachment although a name follows the
// blank.
bool starts_non_blank(std::string_view s) { return !s.empty() && s.front() != ' '; }

// A name with a scheme ("http:", "about:", "file:"); a drive letter ("C:") is none.
bool has_scheme(std::string_view name) {
  // The first colon decides: in "C:\A.PDF" it is at index 1, below 2, so there is no scheme; in
  // "file:A.PDF" it is at index 4 after letters only, so there is one.
  const size_t colon = name.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;
  return std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(colon),
                     [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
}

bool is_pdf_name(std::string_view name) {
  // The size must exceed 4, so ".pdf" with nothing before it is refused; "A.PDF" passes, as case
  // is ignored.
  return name.size() > 4 && core::equals_ignore_case(name.substr(name.size() - 4), ".pdf");
}

}  // namespace

receipt_extras::receipt_extras(libs::trans_frame& form) : form_(form) {}

data::Session& receipt_extras::session() const { return form_.session(); }

core::Value receipt_extras::line_value(std::string_view field) const {
  const core::Result<core::Value> v = session().get(std::string(kLine) + "." + std::string(field));
  return v.ok() ? *v : text("");
}

std::string receipt_extras::line_text(std::string_view field) const {
  return text_of(line_value(field));
}

// A refused write shows a stop box and returns normally, so a caller filling several fields goes
// on with the next one.
void receipt_extras::put_line(std::string_view field, const core::Value& value) {
  const core::Status st = session().replace(std::string(kLine) + "." + std::string(field), value);
  if (!st.ok()) libs::stop_box(form_.runtime(), st.message());
}

void receipt_extras::select_line() { (void)session().select(kLine); }

// --- wiring -------------------------------------------------------------------------

void receipt_extras::attach() {
  if (ui::Control* c = form_.find("cmdaddvend")) c->on_click = [this] { addvendor(); };
  if (ui::Control* c = form_.find("cmdupdvend")) c->on_click = [this] { update_master_vendor(); };
  if (ui::Control* req = form_.find("req1")) {
    req->on_lost_focus = [this] {
      if (core::trim(line_text("req")).empty()) return;
      (void)form_.runtime().run_routine("temp/getgreqr");  // the runtime reports a failure
      // The routine may leave another table current, so the line's is selected before the form
      // reads its values again.
      select_line();
      form_.refresh();
    };
  }
}

// Call this once the page's own controls exist: the view is placed below the lowest of them, and
// the button and name box are looked up by name.
void receipt_extras::pdf_page(ui::Page& page) {
  pdf_page_ = &page;
  const ui::Rect frame = page.frame().rect();
  int top = frame.top + 30;
  for (const std::unique_ptr<ui::Control>& c : form_.controls()) {
    // Worked example: a frame top of 100 starts at 130; a control on this page ending at 210 moves
    // that to 210, and the gap below makes it 218. With the frame's bottom at 600 the view is 600
    // - 218 - 8 = 374 high.
    if (c->page() == &page) top = std::max(top, c->rect().bottom());
  }
  top += 8;
  ui::Form& on = form_;  // trans_frame's add() is the bar's Add
  on.add<ui::DocumentView>(
      "olepdf", {frame.left + 8, top, frame.width - 16, std::max(0, frame.bottom() - top - 8)},
      &page);
  if (ui::Control* find = form_.find("cmdfindpdf")) {
    find->on_when = [this] { return form_.EditMode; };
    find->on_click = [this] { find_pdf_file(); };
  }
  if (ui::Control* name = form_.find("txtpdffile")) {
    name->on_lost_focus = [this, name] {
      // Takes the name from the box, not from the line. An emptied box leaves the view alone until
      // the next redraw or activation of the page works out the file again.
      cpdffilename = std::string(core::trim_right(text_of(name->value())));
      if (!cpdffilename.empty()) showpdf();
    };
  }
}

// --- the vendor master ----------------------------------------------------------------

bool receipt_extras::seek_vendor(data::Cursor& vendors) {
  // A supnum that is not numeric counts as 0, and one that cannot be converted fails; both lead to
  // the search by name below. On success the cursor stays on the vendor, in whichever order found
  // it, and addvendor relies on that position.
  const core::Result<core::Decimal> number = [&]() -> core::Result<core::Decimal> {
    const core::Value v = line_value("supnum");
    if (!v.is_numeric()) return core::Decimal();
    return v.to_decimal();
  }();
  if (number.ok() && *number > core::Decimal()) {
    // A number that does not format to the key width ends the search as not found; the name is not
    // tried instead.
    const core::Result<std::string> key = number->format_field(kVendorWidth, 0);
    if (!key.ok()) return false;
    if (vendors.set_order("nvend").ok()) {
      // The key is 7 characters of number and 14 blanks, 21 in all, so a record of the same number
      // with a vendor code does not match here and is left to the supnum search.
      const core::Result<bool> found =
          vendors.seek(text(*key + std::string(kVendorCodeWidth, ' ')));
      if (found.ok() && *found) return true;
    }
    // A number on file only with a vendor code is that vendor: the master keeps one
    // record per number.
    if (!vendors.set_order("supnum").ok()) return false;
    const core::Result<bool> found = vendors.seek(text(*key));
    return found.ok() && *found;
  }
  if (!vendors.set_order("name8").ok()) return false;
  // Padding to 40 makes the key a whole name: "ACME" does not stop at "ACME SIGNS".
  const core::Result<bool> found =
      vendors.seek(text(core::pad_right(line_text("supname"), kVendorNameWidth)));
  return found.ok() && *found;
}

void receipt_extras::addvendor() {
  data::Cursor* vendors = session().find("name");
  if (vendors == nullptr || !session().find(kLine)->on_record()) return;
  ui::Runtime& rt = form_.runtime();
  const core::Value name = text(line_text("supname"));
  core::Value number = line_value("supnum");
  // The number goes into a new vendor record as it is, so a value that is not numeric is replaced
  // by 0 first.
  if (!number.is_numeric()) number = core::Value::number(core::Decimal());
  if (seek_vendor(*vendors)) {
    const data::Assignment values[] = {{"supnam", name}, {"acode", text("Y")}};
    for (const data::Assignment& a : values) {
      if (const core::Status st = vendors->replace(a.field, a.value); !st.ok()) {
        rt.host().report_error(st.to_string());
        // If the second field is refused, the first is already changed in the buffer; reverting
        // the record drops both, so no half-made change waits for a later commit.
        vendors->revert_record(vendors->recno());
        select_line();
        return;
      }
    }
    rt.wait_message(std::string(kVendorUpdated));
  } else {
    const data::Assignment values[] = {
        {"vendorno", number}, {"supnam", name}, {"acode", text("Y")}};
    if (const core::Status st = vendors->append(values); !st.ok()) {
      rt.host().report_error(st.to_string());
      select_line();
      return;
    }
    rt.wait_message(std::string(kVendorAdded));
  }
  bind::HostCommitUi ui(rt);
  // The vendor is committed before the line is saved. A refusal stops here, with neither the line
  // saved nor the editor opened.
  if (!vendors->commit(ui)) {  // the commit has shown why
    select_line();
    return;
  }
  if (form_.EditMode) form_.save();
  // The form may have been closed during the save, so it is checked before anything more is done
  // with it.
  if (!form_.is_open()) return;
  select_line();
  bool found = false;
  form_.edit_record("forms/namea", "keeped2", [&] {
    // The vendor is sought afresh because the commit and the save may have moved the cursor. The
    // result is kept in found, which lets the message below tell a missing vendor from other
    // failures.
    found = seek_vendor(*vendors);
    return found && session().select("name").ok();
  });
  if (!found && form_.is_open()) rt.nowait_message(std::string(kVendorNotOnFile));
}

void receipt_extras::update_master_vendor() {
  const std::string item = line_text("tagnum");
  const std::string loc = line_text("loc");
  data::Cursor* raw = session().find("raw");
  if (raw == nullptr || core::trim(item).empty() || core::text_equal(line_text("type"), libs::kNoStock)) {
    return;
  }
  // The caller's order of raw is remembered, since the search needs rtag, and is put back below
  // whether or not a record matched.
  const std::string order = raw->order();
  bool matched = false;
  if (raw->set_order("rtag").ok()) {
    // A nearest seek can stop on a neighbouring record, so item and location are compared
    // afterwards. A line with a blank location accepts the item at whatever location the seek
    // reached; a line with a location needs that one.
    const core::Result<bool> at = raw->seek(libs::rtag_key(item, loc), data::SeekKind::kNearest);
    matched = at.ok() && raw->on_record() && core::text_equal(field_text(*raw, "tagnum"), item) &&
              (core::trim(loc).empty() || core::text_equal(field_text(*raw, "loc"), loc));
  }
  core::Status stored = core::Status::Ok();
  if (matched) {
    // Written at once under the record's lock, as the Save's posting writes the same
    // fields: a change left in raw's buffer would meet that posting at the commit as
    // another user's change.
    const data::Assignment vendor[] = {{"supnum", line_value("supnum")},
                                       {"supname", line_value("supname")}};
    stored = session().write_now("raw", raw->recno(), vendor);
  }
  // Only the first error is kept: a failure to restore the order is reported when the write itself
  // succeeded, and never hides a failed write.
  if (const core::Status back = raw->set_order(order); !back.ok() && stored.ok()) {
    stored = back;
  }
  select_line();
  if (!stored.ok()) {
    form_.runtime().host().report_error(stored.to_string());
  } else if (matched) {
    form_.runtime().wait_message(std::string(kMasterVendorUpdated));
  }
}

// --- bar code and legend ---------------------------------------------------------------

void receipt_extras::barcode_lookup() {
  const std::string code = line_text("tagnum2");
  if (core::trim(code.substr(0, std::min(code.size(), kBarcodeLead))).empty() ||
      !core::trim(line_text("tagnum")).empty()) {
    return;
  }
  bool filled = false;
  if (data::Cursor* parts = session().find("rawparts")) {
    // The whole code is sought, in upper case, in the order the form's data context gives
    // rawparts. A hit here means the master table is not tried.
    const core::Result<bool> found = parts->seek(text(core::upper(code)));
    if (found.ok() && *found) {
      put_line("tagnum", field_value(*parts, "tagnum"));
      put_line("cost", field_value(*parts, "cost"));
      put_line("supnum", field_value(*parts, "supnum"));
      put_line("supname", field_value(*parts, "supname"));
      filled = true;
    }
  }
  if (!filled) {
    if (data::Cursor* raw = session().find("raw"); raw != nullptr && raw->set_order("rtag").ok()) {
      // The master is sought by the leading item-width part of the code, at the line's location.
      // Only the item is copied, in the master's own spelling.
      const std::string lead = code.substr(0, std::min(code.size(), libs::kItemWidth));
      const core::Result<bool> found = raw->seek(libs::rtag_key(lead, line_text("loc")));
      if (found.ok() && *found) {
        put_line("tagnum", field_value(*raw, "tagnum"));
        filled = true;
      }
    }
  }
  select_line();
  if (!filled) return;
  for (const char* c : {"tagnum1", "cost1", "supnum1", "supname1"}) {
    if (ui::Control* box = form_.find(c)) box->refresh();
  }
  // The look-up works from the line's item, so it runs after the item is stored and the filled
  // boxes are shown; a code found nowhere returned earlier and leaves the line as it was.
  form_.getraw();
  select_line();
}

void receipt_extras::legend_fill() {
  if (form_.runtime().last_key() == ui::Key(ui::KeyCode::kEsc)) return;
  const std::string legend = line_text("legend");
  data::Cursor* sleg = session().find("sleg");
  if (core::trim(legend).empty() || sleg == nullptr) return;
  const core::Result<bool> found = sleg->seek(text(legend));
  // Selected before the result is tested, so the line table is current on the way out when the
  // legend is unknown too.
  select_line();
  if (!found.ok() || !*found) return;
  if (core::trim(line_text("tagnum")).empty()) put_line("tagnum", text(legend));
  const core::Value cost = line_value("cost");
  // A cost already entered, such as 12.50, is kept; 0 or a value that is not numeric takes the
  // legend's lprice.
  if (!cost.is_numeric() || libs::value_number(cost).is_zero()) {
    put_line("cost", field_value(*sleg, "lprice"));
  }
  // Each pair is the line's field, then the legend's. Unlike item and cost, these overwrite what
  // the line held; only desc and signtype come from a field of another name.
  const std::pair<const char*, const char*> fills[] = {
      {"back_color", "back_color"}, {"leg_color", "leg_color"}, {"size", "size"},
      {"desc", "ldesc"},           {"mattype", "mattype"},     {"signtype", "type"}};
  for (const auto& [line_field, legend_field] : fills) {
    put_line(line_field, field_value(*sleg, legend_field));
  }
  form_.refresh();
}

// --- labels ----------------------------------------------------------------

void receipt_extras::print_label(std::string_view layout) {
  // The key comes from what the boxes show, not from the line table; a box the form lacks counts
  // as empty.
  const auto shown = [this](const char* control) {
    const ui::Control* c = form_.find(control);
    return c != nullptr ? text_of(c->value()) : std::string();
  };
  data::Cursor* raw = session().find("raw");
  if (raw == nullptr || !raw->set_order("rtag").ok()) return;
  const core::Result<bool> found = raw->seek(libs::rtag_key(shown("tagnum1"), shown("loc1")));
  if (found.ok() && *found) {
    const std::string tag = field_text(*raw, "tagnum");
    const core::Status st =
        libs::print_barcode_label(form_.program(), session(), "raw", tag, layout);
    if (!st.ok()) form_.runtime().report_failure(layout, st);
  }
  select_line();
}

// --- the attached PDF -------------------------------------------------------------------

void receipt_extras::redraw() {
  // The caption follows the line even while another page is in front. It goes by the name in
  // pdffile alone, so it also says displayed for a file that is not on disk. Without a PDF page
  // both steps do nothing.
  if (pdf_page_ != nullptr) {
    pdf_page_->set_caption(std::string(starts_non_blank(line_text("pdffile")) ? kPdfShownCaption
                                                                              : kPdfCaption));
  }
  show_attached();
}

void receipt_extras::show_attached() {
  if (pdf_page_ == nullptr) return;
  // Worked out from the line each time, which replaces a name left over from the line shown
  // before.
  cpdffilename = attached_or_blank();
  if (!cpdffilename.empty()) {
    showpdf();
  } else if (auto* view = form_.find_as<ui::DocumentView>("olepdf")) {
    view->navigate("About:Blank");  // not the file of the line shown before
  }
}

std::string receipt_extras::attached_or_blank() {
  const std::string attached = line_text("pdffile");
  if (starts_non_blank(attached)) return std::string(core::trim_right(attached));
  return blank_pdf().value_or("");
}

// Only the user's answer is remembered; a copy found in the folders is looked up again on each
// call, and a folder whose path cannot be formed is skipped.
std::optional<std::string> receipt_extras::blank_pdf() {
  if (blank_located_) return blank_located_;
  libs::Program& program = form_.program();
  std::vector<std::string> folders = {program.path(std::string(kBlankPdf))};
  for (const core::Result<std::string>& p :
       {program.program_path(kBlankPdf), program.data_path(kBlankPdf)}) {
    if (p.ok()) folders.push_back(*p);
  }
  for (const std::string& candidate : folders) {
    const core::Result<std::string> found = core::find_file(program.env(), candidate);
    if (found.ok()) return *found;
  }
  if (blank_asked_) return std::nullopt;
  // Set before the dialog opens, so neither a cancelled answer nor a redraw during the dialog
  // leads to a second question.
  blank_asked_ = true;
  ui::FileDialog ask;
  ask.title = "Please locate " + std::string(kBlankPdf);
  ask.types = {{"PDF files", {"*.pdf"}}};
  ask.initial = std::string(kBlankPdf);
  blank_located_ = form_.runtime().file_dialog(ask);
  return blank_located_;
}

void receipt_extras::showpdf() {
  auto* view = form_.find_as<ui::DocumentView>("olepdf");
  if (view == nullptr) return;
  // Stays empty unless the name passes every test below and the file is found; an empty result
  // still goes on to blank the view, so an unsuitable name does not leave the former document
  // showing.
  std::string shown;
  if (!has_scheme(cpdffilename) && is_pdf_name(cpdffilename)) {
    const core::Result<std::string> host = form_.program().host_path(cpdffilename);
    if (host.ok()) {
      const core::Result<std::string> found = core::find_file(form_.program().env(), *host);
      if (found.ok()) shown = *found;
    }
  }
  // The page stays as it is while it shows that file: a redraw does not reload it.
  if (!shown.empty() && view->source() == shown) return;
  ui::Runtime& rt = form_.runtime();
  view->navigate("About:Blank");
  rt.nowait_message(std::string(kLoadingPdf));
  if (!shown.empty()) view->navigate(shown);
  rt.clear_wait_window();
}

void receipt_extras::find_pdf_file() {
  // Tested here as well as in the button's on_when, because this method is public and can be
  // called without the button.
  if (!form_.EditMode) return;
  ui::FileDialog dialog;
  dialog.title = "Find PDF File";
  dialog.types = {{"PDF files", {"*.pdf"}}};
  const std::optional<std::string> chosen = form_.runtime().file_dialog(dialog);
  if (!chosen) return;  // the attachment stays as it was
  put_line("pdffile", text(*chosen));
  if (ui::Control* name = form_.find("txtpdffile")) name->refresh();
  cpdffilename = *chosen;
  if (!cpdffilename.empty()) showpdf();
}

// --- the form ----------------------------------------------------------------------

namespace {

// Pages count from 1; this is the page that gets the view and whose activation shows the file.
constexpr int kPdfPage = 2;

// Nothing refers to this object by name; constructing it is what declares receipt_entry under
// "forms/rrcp".
const libs::DeclareForm<receipt_entry> kDeclared("forms/rrcp");

}  // namespace

// The handlers are filled in the body because the base form must be complete first: while rrcp's
// constructor runs, extras_ does not exist and the hooks overridden here are not yet reached. A
// variant with no second page leaves the PDF part switched off.
receipt_entry::receipt_entry(libs::Program& program, std::string name, ReceiptVariant variant)
    : rrcp(program, std::move(name), variant), extras_(*this) {
  extras_.attach();
  if (ui::PageFrame* frame = pages(); frame != nullptr && frame->page_count() >= kPdfPage) {
    extras_.pdf_page(frame->page(kPdfPage));
  }
}

// The order matters: gridpop2 picks the labels by position, 2 and 3, which holds while the base
// list has exactly one entry.
std::vector<std::string> receipt_entry::menu_entries() const {
  std::vector<std::string> entries = rrcp::menu_entries();
  if (variant() == ReceiptVariant::kReceipt) {
    entries.emplace_back(kPrintLabel);
    entries.emplace_back(kPrint4x2Label);
  }
  return entries;
}

void receipt_entry::gridpop2(int entry) {
  if (variant() == ReceiptVariant::kReceipt && entry == 2) {
    extras_.print_label(libs::kBarcodeLabelLayout);
  } else if (variant() == ReceiptVariant::kReceipt && entry == 3) {
    extras_.print_label(libs::kLabel4x2Layout);
  } else {
    rrcp::gridpop2(entry);
  }
}

void receipt_entry::activate() {
  // The base goes first, so the PDF page is worked out from the line as the base's activation
  // leaves it.
  rrcp::activate();
  extras_.redraw();
}

void receipt_entry::page_activated(int page) {
  if (page == kPdfPage) extras_.show_attached();
}

}  // namespace forms
