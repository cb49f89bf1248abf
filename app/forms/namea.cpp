#include "app/forms/namea.h"

#include <utility>
#include <vector>

#include "app/forms/name.h"
#include "app/libs/declare.h"
#include "platform/data/cursor.h"
#include "platform/data/session.h"

namespace forms {

namespace {

constexpr int kVendorWidth = 7;

std::vector<libs::ControlDecl> declaration() {
  std::vector<libs::ControlDecl> c = vendor_controls(0, false);
  c.push_back({.kind = libs::Ctl::kButton, .name = "cmdsave", .caption = "End Edit/SAVE",
               .width = 150, .place = libs::Place::kBar});
  c.push_back({.kind = libs::Ctl::kButton, .name = "cmdrevert", .caption = "End Edit/REVERT",
               .width = 150, .place = libs::Place::kBar});
  return c;
}

libs::LayoutSpec editor_layout() {
  libs::LayoutSpec spec = vendor_layout();
  spec.top = 40;  // under the title label
  return spec;
}

bool logical_true(const core::Result<core::Value>& v) {
  return v.ok() && v->kind() == core::ValueKind::kLogical && v->as_logical();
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

bool edit_vendor(libs::qmform& caller, const core::Value& vendorno) {
  data::Session& session = caller.session();
  if (caller.EditMode) caller.add_click();  // the bar's Save
  caller.OldAlias = session.selected_alias();
  data::Cursor* own = session.selected();
  caller.OldRec = own != nullptr ? own->recno() : 0;

  data::Variables& vars = caller.program().vars();
  if (!vars.exists("keeped2")) (void)vars.declare_public("keeped2");
  (void)vars.set_existing("keeped2", core::Value::logical(false));

  bool keep = false;
  data::Cursor* vendors = session.find("name");
  const core::Result<std::string> key =
      vendorno.kind() == core::ValueKind::kNumber
          ? vendorno.as_number().format_field(kVendorWidth, 0)
          : core::Result<std::string>(core::Status::InvalidArgument("no vendor number"));
  if (vendors != nullptr && key.ok() && vendors->set_order("supnum").ok()) {
    const core::Result<bool> found = vendors->seek(core::Value::text(*key));
    if (found.ok() && *found && session.select("name").ok()) {
      keep = logical_true(caller.runtime().open_form("forms/namea"));
      (void)vars.set_existing("keeped2", core::Value::logical(keep));
      if (keep) {
        caller.UpdateRows();
        // Closed without its buttons, the editor leaves the vendor's edits pending.
      } else if (vendors->revert_record(vendors->recno()); caller.UseDataEnv) {
        for (const std::string& alias : {caller.OldAlias, caller.GridAlias}) {
          if (data::Cursor* c = alias.empty() ? nullptr : session.find(alias)) c->revert();
        }
      } else {
        session.revert_all();
      }
    }
  }

  if (data::Cursor* back = session.find(caller.OldAlias); back != nullptr &&
                                                           session.select(caller.OldAlias).ok()) {
    const uint32_t rec = caller.OldRec;
    (void)(rec >= 1 && rec <= back->record_count() ? back->go_to(rec) : back->top());
  }
  caller.NavRefresh();
  return keep;
}

}  // namespace forms
