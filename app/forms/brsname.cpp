/*
 * Describes the vendor browse screen as one block of data and binds it to a form class that adds
 * only window sizing. The class passes the declaration to browse_frame when it is constructed, so
 * bounds, sort tags, columns and layouts are changed in the data, not in the class. Variable names
 * and sort labels occur in more than one list of the declaration and must stay equal there.
 */
#include "app/forms/brsname.h"

#include <string>
#include <utility>

#include "app/libs/declare.h"
#include "platform/core/env.h"
#include "platform/core/path.h"
#include "platform/core/value.h"

namespace forms {

namespace {

constexpr const char* kVendorStatus = "Press F10 for Popup of Vendors";
// Serves both as the mask of the phone bounds and as the mask of the three phone columns, so a
// change here alters both.
constexpr const char* kPhone = "999-999-9999";

class brsname : public libs::browse_frame {
 public:
  brsname(libs::Program& program, std::string name)
      : browse_frame(program, std::move(name), brsname_decl()) {}

 protected:
  // The base class activates first, so the maximised state is set after its work and not before
  // it. The marker is looked up again at each activation.
  void activate() override {
    browse_frame::activate();
    const core::Result<std::string> marker = program().program_path("maxk");
    // The path is dereferenced only after its ok() test. A failed path or a file that is not found
    // both leave the window state as the base class left it; no error is reported.
    if (marker.ok() && core::find_file(program().env(), *marker).ok()) {
      set_window_state(ui::WindowState::kMaximized);
    }
  }
};

const libs::DeclareForm<brsname> kDeclared("forms/brsname");

}  // namespace

const libs::BrowseScreenDecl& brsname_decl() {
  using libs::BoundKind;
  // The phone defaults have the shape of the mask, 12 characters with dashes at positions 4 and 8.
  // In ASCII a space sorts below the digits and Z above them, so 555-123-4567 lies between the two
  // limits.
  static const libs::BrowseScreenDecl d = {
      .caption = "Vendor Master File Browse",
      .bounds = {{.label = "Vendor #", .from = "bsupnum", .to = "esupnum", .field = "vendorno",
                  .kind = BoundKind::kNumber, .mask = "9999999", .status = kVendorStatus},
                 {.label = "Vendor Name", .from = "bsupname", .to = "esupname", .field = "supnam",
                  .length = 40, .status = kVendorStatus},
                 {.label = "Selection Code", .from = "bmcode", .to = "emcode", .field = "mcode",
                  .length = 1},
                 {.label = "Phone", .from = "bphone", .to = "ephone", .field = "hphone",
                  .length = 12, .mask = kPhone,
                  .from_default = core::Value::text("   -   -    "),
                  .to_default = core::Value::text("ZZZ-ZZZ-ZZZZ")},
                 {.label = "Employee:", .from = "bemp", .to = "eemp", .field = "emp",
                  .kind = BoundKind::kNumber, .mask = "99999"}},
      .term_order = {"bsupnum", "esupnum", "bemp", "eemp", "bmcode", "emcode", "bsupname",
                     "esupname", "bphone", "ephone"},
      .base = "vendorno >= 0",
      .sort = {.variable = "rpt_srtv",
               .tags = {{"Vendor Name", "name8"},
                        {"Vendor Number", "nvend"},
                        {"Phone", "hphone"},
                        {"Zip", "izip"},
                        {"Employee Number", "nemp"},
                        {"Township", "munit"},
                        {"Contact", "clname"}},
               .initial = "Vendor Name",
               .other_tag = "name8"},
      .edit_variable = "brsed1a",
      .popup1 = "temp/namepop",
      .columns = {{"supnam", "Company Name"},
                  {"contact", "Contact"},
                  {"fname", "First Name"},
                  {"lname", "Last Name"},
                  {"unit", "TWP"},
                  {.field = "hphone", .header = "Phone 1", .mask = kPhone},
                  {.field = "wphone", .header = "Phone 2", .mask = kPhone},
                  {.field = "fax", .header = "Fax Number", .mask = kPhone},
                  {"ad1", "Address"},
                  {"ad2", "Address"},
                  {"city", "City"},
                  {"state", "State"},
                  {"zip", "Zip"},
                  {"vendorno", "Vendor #"},
                  {"fedid", "Fed ID"},
                  {"mcode", "Select Code"},
                  {"emp", "Employee #"},
                  {"email", "E-Mail"},
                  {"compdate", "Compliance Date"},
                  {"account"},
                  {"comments"}},
      .layout = "name",
      .layout_ro = "nameNE",
      .append_delete = true,
  };
  return d;
}

}  // namespace forms
