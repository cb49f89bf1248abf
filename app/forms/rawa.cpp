#include "app/forms/rawa.h"

#include <utility>
#include <vector>

#include "app/forms/raw_master.h"
#include "app/libs/declare.h"
#include "app/libs/layout.h"
#include "app/libs/messages.h"
#include "app/libs/picker.h"
#include "platform/core/value.h"
#include "platform/ui/control.h"

namespace forms {

namespace {

constexpr size_t kItemWidth = 18;
constexpr int kButtonWidth = 150;

core::Value logical(bool b) { return core::Value::logical(b); }

std::vector<libs::ControlDecl> editor_controls(const RawEditorOptions& options) {
  std::vector<libs::ControlDecl> controls = raw_item_controls(0);
  for (libs::ControlDecl& d : controls) {
    if (d.binding.starts_with("raw.")) d.binding = options.alias + d.binding.substr(3);
    if (d.name == "txtstag") d.length = options.vendor_item_width;
  }
  controls.push_back({.kind = libs::Ctl::kEdit, .name = "edtcomments", .caption = "Comments:",
                      .binding = options.alias + ".comments", .width = 620, .rows = 3});
  controls.push_back({.kind = libs::Ctl::kButton, .name = "cmdsave", .caption = "End Edit/SAVE",
                      .width = kButtonWidth, .place = libs::Place::kBar});
  controls.push_back({.kind = libs::Ctl::kButton, .name = "cmdrevert",
                      .caption = "End Edit/REVERT", .width = kButtonWidth,
                      .place = libs::Place::kBar});
  return controls;
}

}  // namespace

raw_editor::raw_editor(libs::Program& program, std::string name, RawEditorOptions options)
    : rptform(program, std::move(name), libs::DataContext::kCaller),
      options_(std::move(options)),
      commit_ui_(program.runtime()) {
  set_modal(true);
  set_always_on_top(true);
  set_caption(options_.caption);
  set_rect({0, 0, 1140, 700});
  Label1->set_caption("Edit Inventory Master File");
  libs::place_controls(*this, editor_controls(options_), raw_item_layout());
  find_as<ui::CommandButton>("cmdsave")->on_click = [this] { save_click(); };
  find_as<ui::CommandButton>("cmdrevert")->on_click = [this] { revert_click(); };
  if (auto* item = find_as<ui::TextBox>("txttagnum")) {
    item->on_valid = [this, item] {
      std::string typed = item->value().kind() == core::ValueKind::kText ? item->value().as_text() : "";
      if (!core::trim(typed).empty() && this->program().data_marker("rightj")) {
        typed = core::pad_left(core::trim_right(typed), kItemWidth);
      }
      if (!unique_item(typed, text_field("loc"))) return false;
      if (typed != item->value().as_text()) {
        if (const core::Status st = item->set_value(core::Value::text(typed)); !st.ok()) {
          runtime().report_failure(this->name(), st);
          return false;
        }
        refresh();
      }
      return true;
    };
  }
  if (auto* loc = find_as<ui::TextBox>("txtloc")) {
    loc->on_valid = [this, loc] {
      const core::Value v = loc->value();
      return unique_item(text_field("tagnum"), v.kind() == core::ValueKind::kText ? v.as_text() : "");
    };
  }
  if (ui::Control* vendor = find("txtsupnum")) vendor->on_lost_focus = [this] { fill_vendor(); };
  if (ui::Control* maint = find("txtvcode")) popup_on_blank_entry(*maint, "temp/vcodepop");
}

bool raw_editor::load() {
  if (!rptform::load()) return false;
  // Closed otherwise than by its buttons, the editor hands back what the caller set.
  const core::Result<core::Value> kept = program().vars().get("keepedit");
  set_result(options_.commits || !kept.ok() ? logical(false) : *kept);
  return true;
}

void raw_editor::activate() {
  rptform::activate();
  if (!options_.commits) return;
  if (data::Cursor* c = edited()) {
    const core::Status st = c->set_buffering(data::Buffering::kOptimisticTable);
    if (!st.ok()) libs::stop_box(runtime(), st.message());
  }
}

std::string raw_editor::text_field(std::string_view name) const {
  const core::Result<core::Value> v = session().get(options_.alias + "." + std::string(name));
  return v.ok() && v->kind() == core::ValueKind::kText ? v->as_text() : std::string();
}

void raw_editor::keep(bool value) {
  (void)program().vars().set_or_create("keepedit", logical(value));
}

void raw_editor::save_click() {
  keep(true);
  bool result = true;
  if (options_.commits) {
    data::Cursor* c = edited();
    // Stored over other users' changes without a question; a failure is reported by
    // the commit and leaves nothing pending.
    result = c != nullptr && c->commit(commit_ui_, /*force=*/true);
  }
  decided_ = true;
  release(logical(result));
}

void raw_editor::discard() {
  data::Cursor* c = edited();
  if (c == nullptr) return;
  if (options_.commits) {
    c->revert();
  } else if (c->on_record()) {
    c->revert_record(c->recno());
  }
}

void raw_editor::revert_click() {
  keep(false);
  discard();
  decided_ = true;
  release(logical(false));
}

bool raw_editor::query_unload() {
  // Closed by its window, the editor reverts as its REVERT button does, so that no
  // change of the record is left pending for a later commit of the caller; keepedit
  // keeps the value the caller set.
  if (!decided_) discard();
  return rptform::query_unload();
}

void raw_editor::popup(int request) {
  if (request != 1) return;
  const ui::Control* focus = focused();
  if (focus != nullptr && focus->kind() == ui::ControlKind::kCommandButton) return;
  request_popup(options_.dispatcher);
}

bool raw_editor::unique_item(const std::string& item, const std::string& loc) {
  data::Cursor* c = edited();
  if (c == nullptr) return true;
  const core::Result<bool> held = session().exists_other(
      options_.alias, "rtag", core::Value::text(core::pad_right(item, kItemWidth) + loc), c->recno());
  if (!held.ok()) {
    runtime().host().report_error(name() + ": " + held.status().to_string());
    return true;
  }
  if (!*held) return true;
  libs::transient(runtime(), std::string(kItemExists));
  return false;
}

void raw_editor::fill_vendor() {
  for (const char* alias : {"name", "name2"}) {
    data::Cursor* vendors = session().find(alias);
    if (vendors == nullptr) continue;
    core::Result<bool> found = false;
    {
      libs::PrivateView keep_view(session(), vendors);
      core::Status st = vendors->set_order("supnum");
      found = st.ok() ? fill_vendor_from(session(), options_.alias, *vendors) : st;
    }
    if (!found.ok()) libs::stop_box(runtime(), found.status().message());
    if (found.ok() && *found) {
      refresh();
      return;
    }
  }
}

void edit_line_item(libs::qmform& form, std::string_view line_alias, bool item_only) {
  data::Session& session = form.session();
  const std::string line(line_alias);
  const auto line_text = [&](const char* f) {
    const core::Result<core::Value> v = session.get(line + "." + f);
    return v.ok() && v->kind() == core::ValueKind::kText ? v->as_text() : std::string();
  };
  form.edit_record("forms/rawa", "keepedit", [&] {
    const std::string item = line_text("tagnum");
    const std::string loc = item_only ? std::string() : line_text("loc");
    data::Cursor* raw = session.find("raw");
    bool accepted = false;
    if (raw != nullptr && session.select("raw").ok() && raw->set_order("rtag").ok()) {
      const std::string key = core::pad_right(item, kItemWidth) + std::string(core::trim_right(loc));
      const core::Result<bool> reached = raw->seek(core::Value::text(key), data::SeekKind::kNearest);
      if (reached.ok() && raw->on_record()) {
        const core::Value at_item = *raw->get("tagnum");
        const core::Value at_loc = *raw->get("loc");
        accepted = core::trim_right(at_item.as_text()) == core::trim_right(item) &&
                   (core::trim_right(loc).empty() ||
                    core::trim_right(at_loc.as_text()) == core::trim_right(loc));
        if (accepted && !item_only) {
          const core::Status st = session.replace(line + ".loc", at_loc);
          if (!st.ok()) libs::stop_box(form.runtime(), st.message());
        }
      }
    }
    if (!accepted) form.runtime().nowait_message(std::string(kNotInInventory));
    return accepted;
  });
}

namespace {

const libs::Declare kEditors([](libs::Program& program) {
  const std::vector<std::pair<std::string, RawEditorOptions>> editors = {
      {"forms/rawa", {"raw", "RAWA", "temp/hvljpop", 12, false}},
      {"forms/raw2", {"raw2", "RAW2", "temp/raw2pop", 18, true}},
      {"forms/raw3", {"rawpop", "RAW3", "temp/raw3pop", 18, true}},
  };
  for (const auto& [name, options] : editors) {
    program.runtime().register_form(name, [&program, name, options](ui::Runtime&) {
      return std::make_unique<raw_editor>(program, name, options);
    });
  }
});

}  // namespace

}  // namespace forms
