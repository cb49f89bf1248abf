#include "app/forms/rawparts.h"

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/libs/declare.h"
#include "app/libs/layout.h"
#include "app/libs/messages.h"
#include "platform/core/value.h"
#include "platform/data/cursor.h"
#include "platform/ui/binding.h"
#include "platform/ui/control.h"

namespace forms {

namespace {

constexpr int kItemWidth = 18;
constexpr int kVendorWidth = 7;
constexpr int kBarCodeWidth = 150;
constexpr int kDescWidth = 100;
const char* const kVendorStatus = "Press F10 for Popup of Vendors";

const libs::LayoutSpec kLayout = {.top = 44, .pitch = 30, .columns = {{16, 120, 140}}};

const std::vector<libs::ControlDecl>& declaration() {
  static const std::vector<libs::ControlDecl> c = {
      {.name = "txttagnum", .caption = "Inventory Item:", .binding = "rawparts.tagnum",
       .width = 160, .length = kItemWidth, .status = "Press F10 for Popup of Inventory Items"},
      {.name = "txtsupnum", .caption = "Vendor #:", .binding = "rawparts.supnum", .width = 74,
       .mask = "9999999", .status = kVendorStatus},
      {.name = "txtsupname", .caption = "Vendor Name:", .binding = "rawparts.supname",
       .width = 330, .status = kVendorStatus},
      {.name = "txtcost", .caption = "Cost:", .binding = "rawparts.cost", .width = 90,
       .mask = "999,999.99"},
      {.name = "txtrcvdate", .caption = "Date:", .binding = "rawparts.rcvdate", .width = 96},
      {.name = "txtdesc", .caption = "Description:", .width = 580, .read_only = true,
       .tab_stop = false},
      {.name = "txtcomments", .caption = "Comments:", .binding = "rawparts.comments",
       .width = 420},
      {.name = "txttagnum2", .caption = "Bar Code:", .binding = "rawparts.tagnum2", .width = 580,
       .format = "!"},
  };
  return c;
}

std::string text_of(const core::Value& v) {
  return v.kind() == core::ValueKind::kText ? v.as_text() : std::string();
}

bool is_zero(const core::Value& v) {
  return v.kind() != core::ValueKind::kNumber || v.as_number().is_zero();
}

// "_" and nine letters and digits: the milliseconds of the clock in base 36, then on
// by one while `held` says another record has it.
std::string generated_code(const std::function<bool(const std::string&)>& held) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  uint64_t n = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count());
  for (;; ++n) {
    std::string code(10, '0');
    code[0] = '_';
    uint64_t v = n;
    for (int i = 9; i >= 1; --i, v /= 36) code[static_cast<size_t>(i)] = kDigits[v % 36];
    if (!held(code)) return code;
  }
}

const libs::DeclareForm<rawparts> kDeclared("forms/rawparts");

}  // namespace

rawparts::rawparts(libs::Program& program, std::string name) : qmform(program, std::move(name)) {
  set_caption("RAWPARTS");
  Label1->set_caption("Manufacturer Parts");
  set_rect({0, 0, 760, 380});
  libs::place_controls(*this, declaration(), kLayout);
  find_as<ui::TextBox>("txtdesc")->set_field_info({core::ValueKind::kText, kDescWidth, 0});
  cmdbrowse->on_click = [this] { browse_screen("forms/brsrawp", false); };

  auto* item = find_as<ui::TextBox>("txttagnum");
  item->on_valid = [this, item] {
    const std::string typed = text_of(item->value());
    if (!core::trim(typed).empty() && this->program().data_marker("rightj")) {
      const std::string justified = core::pad_left(core::trim_right(typed), kItemWidth);
      if (justified != typed) {
        if (const core::Status st = item->set_value(core::Value::text(justified)); !st.ok()) {
          runtime().report_failure(this->name(), st);
          return false;
        }
      }
    }
    return true;
  };
  item->on_lost_focus = [this] { item_lookup(); };
  find("txtsupnum")->on_lost_focus = [this] { fill_vendor_name(); };
  auto* date = find_as<ui::TextBox>("txtrcvdate");
  date->on_lost_focus = [this, date] {
    const core::Value v = date->value();
    if (v.kind() == core::ValueKind::kDate) origdate_ = v.as_date();
  };
  find("txttagnum2")->on_valid = [this] { return unique_bar_code(); };
}

core::Status rawparts::open_tables() {
  const core::Result<core::Value> today = program().vars().get("cfsysdate");
  origdate_ = today.ok() && today->kind() == core::ValueKind::kDate ? today->as_date()
                                                                      : core::Date();
  data::UseOptions by_number;
  by_number.order = "supnum";
  INV_RETURN_IF_ERROR(use_table("name", by_number).status());
  data::UseOptions by_item;
  by_item.order = "rtag";
  INV_RETURN_IF_ERROR(use_table("raw", by_item).status());
  INV_RETURN_IF_ERROR(use_table("rawparts").status());
  return session().select("rawparts");
}

std::string rawparts::text_field(std::string_view field) const {
  const core::Result<core::Value> v = session().get("rawparts." + std::string(field));
  return v.ok() ? text_of(*v) : std::string();
}

void rawparts::put(std::string_view field, const core::Value& value) {
  const core::Status st = session().replace("rawparts." + std::string(field), value);
  if (!st.ok()) libs::stop_box(runtime(), st.message());
}

void rawparts::show_description(std::string text) {
  (void)find_as<ui::TextBox>("txtdesc")->set_value(core::Value::text(std::move(text)));
}

void rawparts::positioncursor() {
  if (core::trim(text_field("tagnum")).empty()) {
    put("rcvdate", core::Value::date(origdate_));
    show_description("");
    refresh();
  }
  if (ui::Control* item = find("txttagnum")) set_focus(*item);
}

void rawparts::popup(int request) {
  request_popup(request == 1 ? "temp/hvljpop" : "temp/hvljpop2");
}

void rawparts::NavRefresh() {
  qmform::NavRefresh();
  item_lookup();
}

void rawparts::fill_vendor_name() {
  const core::Result<core::Value> number = session().get("rawparts.supnum");
  data::Cursor* vendors = session().find("name");
  if (!number.ok() || is_zero(*number) || vendors == nullptr) return;
  const core::Result<std::string> key = number->as_number().format_field(kVendorWidth, 0);
  if (!key.ok()) return;
  const core::Result<bool> found = vendors->seek(core::Value::text(*key));
  if (!found.ok() || !*found) return;
  const core::Result<core::Value> name = vendors->get("supnam");
  if (name.ok()) put("supname", *name);
  refresh();
}

void rawparts::item_lookup() {
  const std::string item = text_field("tagnum");
  data::Cursor* parts = session().find("rawparts");
  if (parts == nullptr || !parts->on_record()) return;
  if (core::trim(item).empty()) {
    show_description("");
    return;
  }
  std::string description;
  if (data::Cursor* master = first_master(item)) {
    const auto from_master = [master](std::string_view f) {
      const core::Result<core::Value> v = master->get(f);
      return v.ok() ? *v : core::Value();
    };
    const auto zero = [this](const char* f) {
      const core::Result<core::Value> v = session().get("rawparts." + std::string(f));
      return !v.ok() || is_zero(*v);
    };
    if (zero("cost")) put("cost", from_master("acost"));
    if (zero("supnum")) put("supnum", from_master("supnum"));
    if (core::trim(text_field("supname")).empty()) put("supname", from_master("supname"));
    description = text_of(from_master("desc"));
  }
  show_description(description);
  if (core::trim(text_field("supname")).empty()) fill_vendor_name();
  UpdateRows();
  refresh();
}

bool rawparts::unique_bar_code() {
  data::Cursor* parts = session().find("rawparts");
  auto* box = find_as<ui::TextBox>("txttagnum2");
  if (parts == nullptr || box == nullptr) return true;
  const uint32_t own = parts->recno();
  const auto held = [this, own](const std::string& code) {
    const core::Result<bool> other = session().exists_other(
        "rawparts", "rawparts2", core::Value::text(core::upper(code)), own);
    if (!other.ok()) runtime().host().report_error(name() + ": " + other.status().to_string());
    return other.ok() && *other;
  };
  if (!held(text_of(box->value()))) return true;
  libs::transient(runtime(), std::string(kBarCodeExists));
  put("tagnum2", core::Value::text(generated_code(held)));
  return false;
}

void rawparts::right_click(const ui::MouseEvent& ev) { item_menu(ev.at); }

void rawparts::item_menu(ui::Point at) {
  const std::optional<std::string> chosen =
      libs::shortcut(runtime(), {std::string(kEditItem)}, at);
  if (!chosen) return;
  edit_record("forms/rawa", "keepedit", [this] {
    if (first_master(text_field("tagnum")) != nullptr && session().select("raw").ok()) return true;
    runtime().nowait_message(std::string(kItemNotInInventory));
    return false;
  });
}

data::Cursor* rawparts::first_master(const std::string& item) const {
  data::Cursor* master = session().find("raw");
  if (master == nullptr || core::trim(item).empty()) return nullptr;
  const core::Result<bool> sought = master->seek(
      core::Value::text(core::pad_right(item, kItemWidth)), data::SeekKind::kNearest);
  if (!sought.ok() || !master->on_record()) return nullptr;
  const core::Result<core::Value> held = master->get("tagnum");
  if (!held.ok() || core::trim_right(text_of(*held)) != core::trim_right(item)) return nullptr;
  return master;
}

}  // namespace forms
