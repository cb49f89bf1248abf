/*
 * Declares the quote form and adds one rule to the purchase frame: after each look-up the vendor
 * is completed and the line stored. Unlike the order form, it overrides no posting or reversal.
 */
#include "app/forms/rquo.h"

#include <utility>
#include <vector>

#include "app/libs/declare.h"
#include "platform/core/value.h"

namespace forms {

namespace {

const libs::TransFrameDecl& rquo_decl() {
  static const libs::TransFrameDecl d = {
      .caption = "RQUO",
      .title = "Quote Transaction File",
      .line = "rquo",
      .tables = {{"rquo", ""}, {"raw", "rtag"}, {"name", "supnum"}},
      .relations = {},
      .controls = libs::purchase_controls("rquo", "Press F10 for Popup of Inventory Items"),
      .layout = libs::kPurchaseLayout,
      .browse_form = "forms/brsrquo",
      .fills = {{"cost", "acost"},
                {"desc", "desc"},
                {"type", "type"},
                {"units", "units"},
                {"supnum", "supnum"},
                {"stag", "stag"},
                {"supname", "supname"},
                {"phone", "phone"},
                {"code", "code"}},
      .vendor_phone = true,
      .commit_on_exit = false,
      .width = 960,
      .height = 480,
  };
  return d;
}

const libs::DeclareForm<rquo> kDeclared("forms/rquo");

}  // namespace

rquo::rquo(libs::Program& program, std::string name)
    : purchase_frame(program, std::move(name), rquo_decl(), "temp/getgreqq") {}

// The result is ignored on purpose: an unknown item takes the same path as a known one.
void rquo::after_lookup(bool matched) {
  (void)matched;
  // Must come before UpdateRows(), so that a vendor name and phone filled in here are part of what
  // is committed.
  vendor_from_current();
  UpdateRows();
}

}  // namespace forms
