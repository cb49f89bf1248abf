// The framework's File, Edit, Go and Window pads: Application members declared in
// application.h.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/value.h"
#include "platform/data/session.h"
#include "platform/framework/application.h"
#include "platform/framework/pad_dialog.h"
#include "platform/report/engine.h"
#include "platform/report/memory_source.h"
#include "platform/table/structural_index.h"
#include "platform/ui/control.h"
#include "platform/ui/form.h"
#include "platform/ui/menu.h"
#include "platform/ui/toolbar.h"

namespace framework {

namespace {

constexpr const char* kNoTable = "No table is open.";
constexpr int kCascadeStep = 24;

// The text is changed byte by byte, so the result is as long as the input and an offset found in
// it also fits the original. find_text and replace rely on that.
std::string upper(std::string_view text) {
  std::string out(text);
  // toupper is undefined for negative values, so each char passes through unsigned char; a byte
  // above 127 would otherwise be negative where char is signed.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

// Points a column of a listing takes for a field of `width` characters.
double column_points(int width) { return std::clamp(width, 4, 30) * 5.4 + 6; }

// A listing of every field of `c` that fits across a letter page: a title with the
// table's name and the date, a header row of field names, one detail row per record.
report::Layout listing_layout(const data::Cursor& c, std::vector<report::FieldInfo>& fields) {
  report::Layout layout;
  layout.name = c.table_name();
  layout.font.size = 8;
  const double usable = layout.page.width - layout.page.left - layout.page.right;
  double x = 0;
  for (const table::Field& f : c.table().fields()) {
    // A width of 1 is raised to 4 and gives 4 * 5.4 + 6 = 27.6 points; 10 gives 60; 200 is cut to
    // 30 and gives 168.
    const double w = column_points(f.width);
    // The listing ends at the first field that would pass the right margin, even if a later,
    // narrower one would fit. The first field is let in whatever its width, so a table with fields
    // gets at least one column.
    if (x + w > usable && !fields.empty()) break;
    fields.push_back(report::FieldInfo{f.name, f.type, f.width, f.decimals});
    report::Element head;
    head.kind = report::ElementKind::kLabel;
    // The 4 points taken off the width keep a gap between neighbouring columns.
    head.box = report::RectF{x, 0, w - 4, 12};
    head.text = f.name;
    head.font = layout.font;
    head.font.bold = true;
    layout.page_header.elements.push_back(head);
    report::Element cell;
    cell.kind = report::ElementKind::kText;
    cell.box = report::RectF{x, 0, w - 4, 11};
    cell.expr = f.name;
    cell.font = layout.font;
    if (f.type == table::FieldType::kNumeric || f.type == table::FieldType::kFloat) {
      cell.align = report::Align::kRight;
    }
    layout.detail.elements.push_back(cell);
    x += w;
  }
  report::Element title;
  title.kind = report::ElementKind::kText;
  title.box = report::RectF{0, 0, usable, 16};
  // This is an expression for the report engine, not finished text: for a table ITEMS it reads
  // "ITEMS  " + DTOC(DATE()), so the date is worked out when the report runs.
  title.expr = "\"" + c.table_name() + "  \" + DTOC(DATE())";
  title.font = layout.font;
  title.font.size = 12;
  title.font.bold = true;
  layout.title.height = 22;
  layout.title.elements.push_back(title);
  layout.page_header.height = 16;
  layout.detail.height = 12;
  return layout;
}

}  // namespace

// ------------------------------------------------------------------ data context

data::Session* Application::session_of(ui::Form& form) const {
  // Without the session hook, every form counts as having no session.
  return hooks_form_.session ? hooks_form_.session(form) : nullptr;
}

// Gives null both when no form is active and when the active form has no session, so callers need
// only one test.
data::Session* Application::active_session() const {
  ui::Form* form = runtime_.active_form();
  return form != nullptr ? session_of(*form) : nullptr;
}

void Application::tell(const std::string& text, ui::Icon icon) {
  runtime_.message_box(ui::MessageBox{text, settings_.caption, icon});
}

// Common entry of the Go commands. `*form` is set even when null is returned, and may itself be
// null then; callers use it only after a cursor came back. A missing table is reported here, so
// callers just return.
data::Cursor* Application::current_table(ui::Form** form) {
  *form = runtime_.active_form();
  data::Session* session = *form != nullptr ? session_of(**form) : nullptr;
  data::Cursor* c = session != nullptr ? session->selected() : nullptr;
  if (c == nullptr) {
    tell(kNoTable);
    return nullptr;
  }
  // A form may refuse the move, and the command then ends without a message from here. The
  // question comes after the table check, so the hook is given a form that has a selected table.
  if (hooks_form_.may_move && !hooks_form_.may_move(**form)) return nullptr;
  return c;
}

// To be called once the cursor has moved or its order or filter has changed. A `moved` hook takes
// the place of the plain refresh, so it has to bring the form up to date itself.
void Application::after_move(ui::Form& form) {
  if (hooks_form_.moved) {
    hooks_form_.moved(form);
  } else {
    form.refresh();
  }
}

// ------------------------------------------------------------------ pads kept current

void Application::set_pads(std::string file_pad, std::string window_pad) {
  file_pad_ = std::move(file_pad);
  window_pad_ = std::move(window_pad);
  // The listener keeps `this`, so the Application must live as long as the runtime can call it.
  // The direct call after it sets the pads up for the forms already open.
  runtime_.set_forms_listener([this] { update_pads(); });
  update_pads();
}

// Compares the menu with the present state and touches only what differs. The menu and toolbar are
// told of a change only if there was one, which matters because the listener can run this often.
void Application::update_pads() {
  ui::Menu* menu = runtime_.menu();
  if (menu == nullptr || runtime_.quitting()) return;
  bool changed = false;
  if (!file_pad_.empty()) {
    data::Session* session = active_session();
    const bool has_table = session != nullptr && session->selected() != nullptr;
    const struct {
      const char* prompt;
      bool enabled;
    } bars[] = {{"Close", runtime_.active_form() != nullptr},
                {"Save", has_table},
                {"Revert", has_table},
                {"Print...", has_table}};
    for (const auto& b : bars) {
      ui::Bar* bar = menu->find_bar({file_pad_, b.prompt});
      // A menu without this prompt is accepted: the bar is skipped and the others are still
      // handled.
      if (bar == nullptr || bar->enabled() == b.enabled) continue;
      bar->set_enabled(b.enabled);
      changed = true;
    }
  }
  if (!window_pad_.empty()) {
    ui::Pad* pad = menu->find_pad(window_pad_);
    if (pad != nullptr) {
      std::vector<std::string> now;
      const auto& bars = pad->popup().bars();
      // The search runs backwards to find the last separator; base() of the reverse iterator is
      // then the bar just after it. With bars Cascade, separator, A, B, the loop below collects A
      // and B.
      auto sep = std::find_if(bars.rbegin(), bars.rend(), [](const auto& b) { return b->separator(); });
      if (sep != bars.rend()) {
        for (auto it = sep.base(); it != bars.end(); ++it) now.push_back((*it)->prompt());
      }
      std::vector<std::string> wanted;
      for (const ui::Form* f : runtime_.forms()) {
        wanted.push_back(f->caption().empty() ? f->name() : f->caption());
      }
      // With no separator yet, `now` is empty and could equal an empty `wanted`, so that case is
      // tested by itself to have the separator made.
      if (now != wanted || sep == bars.rend()) {
        fill_window_list();
        changed = true;
      }
    }
  }
  if (!changed) return;
  if (ui::Toolbar* toolbar = runtime_.toolbar()) {
    const struct {
      const char* button;
      const char* prompt;
    } mirrored[] = {{"cmdClose", "Close"}, {"cmdSave", "Save"}, {"cmdRevert", "Revert"},
                    {"cmdPrint", "Print..."}};
    // The buttons copy the state from the bars set above, so this must come after the File pad's
    // loop. A button or bar that is not there is skipped.
    for (const auto& m : mirrored) {
      ui::ToolButton* button = toolbar->find(m.button);
      const ui::Bar* bar = menu->find_bar({file_pad_, m.prompt});
      if (button != nullptr && bar != nullptr) button->set_enabled(bar->enabled());
    }
    runtime_.toolbar_changed();
  }
  runtime_.menu_changed();
}

// Rebuilds the part of the Window pad below its last separator, one bar per open form. It does not
// test the menu or the pad for null: update_pads, its caller, has done so.
void Application::fill_window_list() {
  ui::Pad* pad = runtime_.menu()->find_pad(window_pad_);
  ui::Popup& popup = pad->popup();
  int separator = 0;
  for (const auto& bar : popup.bars()) {
    // Later separators overwrite earlier ones, so the last one wins and the pad's fixed bars above
    // it stay. The value 0 stands for none found.
    if (bar->separator()) separator = bar->number();
  }
  if (separator == 0) separator = popup.add_separator().number();
  // The old entries go first; without this, each rebuild would add the whole list again.
  popup.remove_bars_after(separator);
  for (ui::Form* f : runtime_.forms()) {
    ui::Form* target = f;
    popup.add_bar(f->caption().empty() ? f->name() : f->caption()).call([this, target] {
      // The bar can outlive the form it was made for, so the stored pointer is only compared with
      // the open forms and is not used unless it is among them.
      const std::vector<ui::Form*>& open = runtime_.forms();
      if (std::find(open.begin(), open.end(), target) != open.end()) {
        runtime_.bring_to_front(*target);
      }
    });
  }
}

// ------------------------------------------------------------------------- File

void Application::open_document() { show_picker(false, "Open"); }

void Application::close_form() {
  if (ui::Form* form = runtime_.active_form()) form->close_box();
}

void Application::save() {
  ui::Form* form = runtime_.active_form();
  if (form == nullptr) return;
  if (hooks_form_.save) {
    // A value from the hook means that the form has dealt with the save, and nothing more is done
    // here. An empty result falls through to the commit of the whole session.
    if (hooks_form_.save(*form).has_value()) return;
  }
  data::Session* session = session_of(*form);
  if (session == nullptr) return;
  // Lets the session put its questions and failures to the user through message boxes. Only Yes
  // allows an overwrite; any other answer counts as a refusal.
  struct Ui final : data::CommitUi {
    explicit Ui(ui::Runtime& rt) : rt_(rt) {}
    bool ask_overwrite(std::string_view) override {
      ui::MessageBox box{std::string(data::kOverwriteQuestion), "", ui::Icon::kExclamation,
                         ui::Buttons::kYesNo};
      return rt_.message_box(box) == ui::Answer::kYes;
    }
    void show_failure(std::string_view message) override {
      rt_.message_box(ui::MessageBox{std::string(message), "", ui::Icon::kStop});
    }
    ui::Runtime& rt_;
  } commit_ui(runtime_);
  session->commit_all(commit_ui);
  // The form is refreshed whatever came of the commit, so it shows what the session now holds.
  form->refresh();
}

void Application::revert() {
  ui::Form* form = runtime_.active_form();
  if (form == nullptr) return;
  if (hooks_form_.revert) {
    // As in save, a value from the hook ends the command and an empty result leads to the
    // session's own revert.
    if (hooks_form_.revert(*form).has_value()) return;
  }
  data::Session* session = session_of(*form);
  if (session == nullptr) return;
  session->revert_all();
  form->refresh();
}

// Copies the records into memory first and runs the report on the copy, so the user's cursor is
// moved only during the scan and is put back before any message or preview appears.
void Application::print_current() {
  data::Session* session = active_session();
  data::Cursor* c = session != nullptr ? session->selected() : nullptr;
  if (c == nullptr) {
    tell(kNoTable);
    return;
  }
  std::vector<report::FieldInfo> fields;
  const report::Layout layout = listing_layout(*c, fields);
  report::MemoryTable rows(c->alias(), fields);
  // The scan moves the cursor, so the record number is kept to return to. When it is 0 there is no
  // record to go back to, and the cursor is sent to the top instead.
  const uint32_t before = c->recno();
  const core::Status scanned = c->scan(data::RecordPredicate(), [&](data::Cursor& at) {
    std::vector<core::Value> row;
    row.reserve(fields.size());
    for (const report::FieldInfo& f : fields) {
      // A value that cannot be read ends the scan with its error; that error reaches the user
      // through `scanned`, and no partial listing is shown.
      INV_ASSIGN_OR_RETURN(core::Value v, at.get(f.name));
      row.push_back(std::move(v));
    }
    rows.add_row(std::move(row));
    return core::Status::Ok();
  });
  const core::Status back = before != 0 ? c->go_to(before) : c->top();
  (void)back;
  // Tested only after the cursor is back, so a failed scan also leaves the user at the old record.
  if (!scanned.ok()) {
    tell("The table " + c->alias() + " cannot be printed: " + scanned.message(), ui::Icon::kStop);
    return;
  }
  report::MemorySource source(std::move(rows));
  core::Result<report::Document> doc = report::run_report(layout, source);
  if (!doc.ok()) {
    tell("The table " + c->alias() + " cannot be printed: " + doc.status().message(),
         ui::Icon::kStop);
    return;
  }
  runtime_.preview(*doc);
}

void Application::print_setup() {
  // The first entry is a label, not a printer name; it is stored as an empty name in the settings.
  std::vector<std::string> printers = {"Default printer"};
  for (const std::string& name : runtime_.host().printers()) printers.push_back(name);
  const std::string current = printer_.printer.empty() ? printers.front() : printer_.printer;
  std::optional<DialogValues> v = PadDialog::ask(
      runtime_, "app_printsetup", "Print Setup",
      {DialogField::choice("cboPrinter", "Printer:", current, printers),
       DialogField::number("txtCopies", "Copies:", std::to_string(printer_.copies))});
  if (!v) return;
  const int chosen = v->index.at("cboPrinter");
  ui::PrintSettings settings;
  // The index is 1-based and 1 is the default entry. A choice of 3 takes printers[2], the second
  // printer of the host; 1, or 0 for no choice, gives the empty name.
  settings.printer = chosen > 1 ? printers[static_cast<size_t>(chosen) - 1] : std::string();
  // An empty box reads as 0 and is raised to 1, so at least one copy is asked for.
  settings.copies = std::max(1, std::atoi((*v)["txtCopies"].c_str()));
  printer_ = settings;
}

// ------------------------------------------------------------------------- Edit

void Application::edit(ui::EditCommand command) {
  if (ui::Form* form = runtime_.active_form()) ui::run_edit_command(*form, command);
}

// Looks for the text in the focused control without regard to case and puts the cursor at the
// match. An empty text or no focused control ends it silently.
void Application::find_text(const std::string& text) {
  ui::Form* form = runtime_.active_form();
  ui::Control* c = form != nullptr ? form->focused() : nullptr;
  if (c == nullptr || text.empty()) return;
  const std::string shown = upper(c->edit_text());
  const std::string wanted = upper(text);
  int from = 0;
  if (const auto* box = dynamic_cast<const ui::EditBox*>(c)) from = box->cursor();
  if (const auto* box = dynamic_cast<const ui::TextBox*>(c)) from = box->editor().cursor();
  // From a cursor at 0 the search includes position 0; from any other it starts one further on, so
  // a cursor left on a match at 4 searches from 5.
  size_t at = shown.find(wanted, static_cast<size_t>(from) + (from > 0 ? 1 : 0));
  // Nothing was found after the cursor, so the search wraps round and covers the text from its
  // start.
  if (at == std::string::npos) at = shown.find(wanted);
  if (at == std::string::npos) {
    tell("Cannot find \"" + text + "\".");
    return;
  }
  c->set_text_cursor(static_cast<int>(at));
}

void Application::find() {
  std::optional<DialogValues> v =
      PadDialog::ask(runtime_, "app_find", "Find",
                     {DialogField::text("txtFind", "Find what:", last_find_)}, "Find");
  // Cancel and an empty box both keep the former search text for find_again.
  if (!v || (*v)["txtFind"].empty()) return;
  last_find_ = (*v)["txtFind"];
  find_text(last_find_);
}

void Application::find_again() {
  if (last_find_.empty()) {
    find();
    return;
  }
  find_text(last_find_);
}

void Application::replace() {
  ui::Form* form = runtime_.active_form();
  // The control is taken before the dialog is shown, so the text changed is that of the control in
  // focus when the command was given.
  ui::Control* c = form != nullptr ? form->focused() : nullptr;
  std::optional<DialogValues> v =
      PadDialog::ask(runtime_, "app_replace", "Replace",
                     {DialogField::text("txtFind", "Find what:", last_find_),
                      DialogField::text("txtReplace", "Replace with:", "")},
                     "Replace All");
  // The search text must not be empty: an empty string matches at every position and the loop
  // below would not end properly.
  if (!v || (*v)["txtFind"].empty() || c == nullptr || !c->edits_text()) return;
  last_find_ = (*v)["txtFind"];
  const std::string with = (*v)["txtReplace"];
  const std::string wanted = upper(last_find_);
  std::string text = c->kind() == ui::ControlKind::kEditBox ? c->value().display() : c->edit_text();
  int count = 0;
  // Each search resumes behind the inserted text, so a replacement that contains the search text
  // is not matched again. Replacing a with aa in aba gives aaba, resumes at 2, finds 3, gives
  // aabaa and stops with a count of 2. The upper-case copy is made anew because each replacement
  // shifts the text.
  for (size_t at = upper(text).find(wanted); at != std::string::npos;
       at = upper(text).find(wanted, at + with.size())) {
    text.replace(at, last_find_.size(), with);
    ++count;
  }
  if (count == 0) {
    tell("Cannot find \"" + last_find_ + "\".");
    return;
  }
  // The control is written once, after all replacements; when nothing matched it is not touched.
  c->put_text(text);
}

// --------------------------------------------------------------------------- Go

void Application::go(std::string_view direction) {
  ui::Form* form = nullptr;
  data::Cursor* c = current_table(&form);
  if (c == nullptr) return;
  if (hooks_form_.navigate) {
    // A form that navigates by itself returns a value; the cursor and after_move are then left
    // alone.
    if (hooks_form_.navigate(*form, direction).has_value()) return;
  }
  const std::string d = upper(direction);
  core::Status st;
  if (d == "TOP") {
    st = c->top();
  } else if (d == "END") {
    st = c->bottom();
  } else if (d == "NEXT") {
    // At the end of the table a further step is not tried, so NEXT there gives no error; PREV is
    // guarded in the same way at the beginning.
    if (!c->eof()) st = c->skip(1);
  } else if (d == "PREV") {
    if (!c->bof()) st = c->skip(-1);
  }
  if (!st.ok()) tell(st.message(), ui::Icon::kStop);
  // Runs after an error too, so the form shows wherever the cursor ended up.
  after_move(*form);
}

void Application::go_to_record() {
  ui::Form* form = nullptr;
  data::Cursor* c = current_table(&form);
  if (c == nullptr) return;
  std::optional<DialogValues> v = PadDialog::ask(
      runtime_, "app_goto", "Go to Record",
      {DialogField::number("txtRecord", "Record number:", std::to_string(c->recno()))});
  if (!v) return;
  const long n = std::atol((*v)["txtRecord"].c_str());
  // Tested before the cast, because -1 as an unsigned 32-bit number would be 4294967295. Text
  // without digits reads as 0 and is refused here too.
  const core::Status st = n >= 1 ? c->go_to(static_cast<uint32_t>(n))
                                 : core::Status::NotFound("Record is out of range");
  if (!st.ok()) {
    tell(st.message(), ui::Icon::kExclamation);
    return;
  }
  after_move(*form);
}

// Finds a record whose chosen field, as displayed, contains the text in any case. Numbers and
// dates are thus matched by their display form.
void Application::locate() {
  ui::Form* form = nullptr;
  data::Cursor* c = current_table(&form);
  if (c == nullptr) return;
  std::vector<std::string> names;
  for (const table::Field& f : c->table().fields()) names.push_back(f.name);
  std::optional<DialogValues> v = PadDialog::ask(
      runtime_, "app_locate", "Locate",
      {DialogField::choice("cboField", "Field:", names.empty() ? "" : names.front(), names),
       DialogField::text("txtValue", "Containing:", "")},
      "Locate");
  // An index below 1 means that no field was chosen, as happens when the table has none; the
  // subtraction below needs at least 1.
  if (!v || v->index.at("cboField") < 1 || (*v)["txtValue"].empty()) return;
  const std::string field = names[static_cast<size_t>(v->index.at("cboField")) - 1];
  const std::string wanted = upper((*v)["txtValue"]);
  const uint32_t before = c->recno();
  core::Result<bool> found = c->locate([&](data::Cursor& at) -> core::Result<bool> {
    INV_ASSIGN_OR_RETURN(const core::Value value, at.get(field));
    return upper(value.display()).find(wanted) != std::string::npos;
  });
  if (found.ok() && *found) {
    after_move(*form);
    return;
  }
  // A search without a hit has moved the cursor, so it goes back to where the user was before the
  // message is shown.
  const core::Status back = before != 0 ? c->go_to(before) : c->top();
  (void)back;
  tell(found.ok() ? "No record has \"" + (*v)["txtValue"] + "\" in " + field + "."
                  : found.status().message(),
       ui::Icon::kExclamation);
}

// Offers the index tags of one direction and makes the chosen one the table's order. The ascending
// list also starts with record order, which means no tag; this shifts the meaning of its first
// entry below.
void Application::sort(bool descending) {
  ui::Form* form = nullptr;
  data::Cursor* c = current_table(&form);
  if (c == nullptr) return;
  std::vector<std::string> orders;
  if (!descending) orders.push_back("Record number");
  std::string preferred;
  const ui::Control* focused = form->focused();
  std::string focused_field = focused != nullptr ? upper(focused->binding()) : "";
  // Only the part after the last dot is kept: a binding customer.name becomes NAME, to be looked
  // for in the key expressions.
  if (const size_t dot = focused_field.rfind('.'); dot != std::string::npos) {
    focused_field = focused_field.substr(dot + 1);
  }
  if (const std::shared_ptr<table::StructuralIndex> index = table::StructuralIndex::of(c->table())) {
    for (const std::string& name : index->tag_names()) {
      const core::Result<table::TagInfo> tag = index->tag(name);
      // Tags that cannot be read or that run the other way are left out.
      if (!tag.ok() || tag->descending != descending) continue;
      orders.push_back(tag->name);
      // The first tag whose key expression contains the focused field's name is preselected, so
      // NAME picks a tag on UPPER(NAME). It is a substring test and only sets the dialog's
      // starting choice.
      if (preferred.empty() && !focused_field.empty() &&
          upper(tag->key_expression).find(focused_field) != std::string::npos) {
        preferred = tag->name;
      }
    }
  }
  const char* caption = descending ? "Sort Descending" : "Sort Ascending";
  // Can happen only for the descending list, since the ascending one has at least its record
  // number entry.
  if (orders.empty()) {
    tell("The table " + c->alias() + " has no " + (descending ? "descending" : "ascending") +
             " index order.",
         ui::Icon::kExclamation);
    return;
  }
  if (preferred.empty()) {
    // With no tag for the focused field, the ascending dialog starts on the order in use, or on
    // record order if there is none; the descending one starts on its first tag.
    preferred = c->order().empty() || descending ? orders.front() : upper(c->order());
  }
  std::optional<DialogValues> v =
      PadDialog::ask(runtime_, "app_sort", caption,
                     {DialogField::choice("cboOrder", "Order by:", preferred, orders)});
  if (!v || v->index.at("cboOrder") < 1) return;
  const int chosen = v->index.at("cboOrder");
  // In the ascending list, entry 1 becomes an empty tag and entry 3 is orders[2]. In the
  // descending list, entry 1 is a real tag, orders[0].
  const std::string tag = !descending && chosen == 1 ? std::string()
                                                      : orders[static_cast<size_t>(chosen) - 1];
  const core::Status st = c->set_order(tag);
  if (!st.ok()) {
    tell(st.message(), ui::Icon::kExclamation);
    return;
  }
  after_move(*form);
}

void Application::set_filter() {
  ui::Form* form = nullptr;
  data::Cursor* c = current_table(&form);
  if (c == nullptr) return;
  std::optional<DialogValues> v = PadDialog::ask(
      runtime_, "app_setfilter", "Set Filter",
      {DialogField::text("txtFilter", "Filter:", c->filter_text(), 60)});
  if (!v) return;
  // An emptied box is passed on as an empty filter, not taken as Cancel.
  const core::Status st = c->set_filter((*v)["txtFilter"]);
  if (!st.ok()) {
    tell("The filter cannot be set: " + st.message(), ui::Icon::kExclamation);
    return;
  }
  // The current record may not be usable under the new filter. If the cursor is on no record, or
  // reading it again fails, it moves to the top; refresh is not called without a record.
  if (!c->on_record() || !c->refresh().ok()) (void)c->top();
  after_move(*form);
}

// ----------------------------------------------------------------------- Window

void Application::cascade() {
  const ui::Rect area = runtime_.host().work_area();
  int step = 0;
  for (ui::Form* f : runtime_.forms()) {
    // Minimized and maximized forms keep their place and use up no step.
    if (f->window_state() != ui::WindowState::kNormal) continue;
    const ui::Rect r = f->rect();
    // The offset is held back so that the form does not pass the right edge: in an area 800 wide,
    // a form 760 wide moves at most 40, so a step of 48 gives 40. A form wider than the area goes
    // to 0.
    const int left = std::min(step, std::max(0, area.width - r.width));
    const int top = std::min(step, std::max(0, area.height - r.height));
    f->set_rect(ui::Rect{left, top, r.width, r.height});
    step += kCascadeStep;
  }
}

void Application::arrange_all() {
  std::vector<ui::Form*> forms;
  for (ui::Form* f : runtime_.forms()) {
    if (f->window_state() != ui::WindowState::kMinimized) forms.push_back(f);
  }
  // Also keeps the divisions below from a zero column count.
  if (forms.empty()) return;
  const ui::Rect area = runtime_.host().work_area();
  const int n = static_cast<int>(forms.size());
  // The grid is as near to square as the count allows. Five forms give 3 columns and (5 + 2) / 3 =
  // 2 rows; in an area of 900 by 600 each gets 300 by 300, and the fifth, i = 4, lies at 300, 300.
  // The last row may stay partly empty.
  const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  const int rows = (n + cols - 1) / cols;
  const int w = area.width / cols;
  const int h = area.height / rows;
  for (int i = 0; i < n; ++i) {
    // A maximized form is made normal first, so that the rectangle set next applies to it as a
    // normal window.
    forms[static_cast<size_t>(i)]->set_window_state(ui::WindowState::kNormal);
    forms[static_cast<size_t>(i)]->set_rect(ui::Rect{(i % cols) * w, (i / cols) * h, w, h});
  }
}

void Application::cycle() {
  const std::vector<ui::Form*>& forms = runtime_.forms();
  // With fewer than two forms there is nothing to change, and front() is not called on an empty
  // list.
  if (forms.size() > 1) runtime_.bring_to_front(*forms.front());
}

}  // namespace framework
