/*
 * The dialog is built from the shared vendor fields plus two bar buttons, and either button ends
 * in end_edit, which records the choice and then releases the form. The caller's half positions
 * and selects `name` inside the callback given to edit_record, and the bound fields then work on
 * that record. Both halves share the caller's session, so the selected table must still be `name`
 * when a button is pressed.
 */
#include "app/forms/namea.h"

#include <utility>
#include <vector>

#include "app/forms/name.h"
#include "app/libs/declare.h"
#include "platform/data/cursor.h"
#include "platform/data/session.h"

namespace forms {

namespace {

// Vendor 42 is sought as five spaces followed by "42".
constexpr int kVendorWidth = 7;

std::vector<libs::ControlDecl> declaration() {
  std::vector<libs::ControlDecl> c = vendor_controls(0, false);
  c.push_back({.kind = libs::Ctl::kButton, .name = "cmdsave", .caption = "End Edit/SAVE",
               .width = 150, .place = libs::Place::kBar});
  c.push_back({.kind = libs::Ctl::kButton, .name = "cmdrevert", .caption = "End Edit/REVERT",
               .width = 150, .place = libs::Place::kBar});
  return c;
}

// Works on a copy, so the master form's own layout keeps its top.
libs::LayoutSpec editor_layout() {
  libs::LayoutSpec spec = vendor_layout();
  spec.top = 40;  // under the title label
  return spec;
}

const libs::DeclareForm<namea> kDeclared("forms/namea");

}  // namespace

namea::namea(libs::Program& program, std::string form_name)
    : rptform(program, std::move(form_name), libs::DataContext::kCaller) {
  set_caption("NAMEA");
  Label1->set_caption("Edit Vendor Master File");
  set_modal(true);
  set_always_on_top(true);
  set_rect({0, 0, 960, 500});
  libs::place_controls(*this, declaration(), editor_layout());
  popups_on_text_boxes_only();
  find("cmdsave")->on_click = [this] { end_edit(true); };
  find("cmdrevert")->on_click = [this] { end_edit(false); };
}

void namea::popup(int request) {
  request_popup(request == 1 ? "temp/namepop" : "temp/namepop2");
}

// Keeping writes nothing here: the edits stay pending in the caller's session. Reverting must come
// before the release and acts on the selected cursor, if it stands on a record.
void namea::end_edit(bool keep) {
  data::Variables& vars = program().vars();
  if (!vars.exists("keeped2")) (void)vars.declare_public("keeped2");
  (void)vars.set_existing("keeped2", core::Value::logical(keep));
  if (!keep) {
    if (data::Cursor* c = session().selected(); c != nullptr && c->on_record()) {
      c->revert_record(c->recno());
    }
  }
  release(core::Value::logical(keep));
}

// A value that is not a number, a failed order change or a missing vendor makes the callback
// false. The closing select matters because end_edit reverts whichever table is selected.
bool edit_vendor(libs::qmform& caller, const core::Value& vendorno) {
  return caller.edit_record("forms/namea", "keeped2", [&caller, &vendorno] {
    data::Session& session = caller.session();
    data::Cursor* vendors = session.find("name");
    if (vendors == nullptr || vendorno.kind() != core::ValueKind::kNumber) return false;
    const core::Result<std::string> key = vendorno.as_number().format_field(kVendorWidth, 0);
    if (!key.ok() || !vendors->set_order("supnum").ok()) return false;
    const core::Result<bool> found = vendors->seek(core::Value::text(*key));
    return found.ok() && *found && session.select("name").ok();
  });
}

}  // namespace forms
