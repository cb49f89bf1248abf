#include "app/libs/purchase_frame.h"

#include <utility>

#include "platform/core/value.h"
#include "platform/ui/control.h"

namespace libs {

purchase_frame::purchase_frame(Program& program, std::string name, const TransFrameDecl& decl,
                               std::string fill_in)
    : trans_frame(program, std::move(name), decl) {
  if (ui::Control* req = find("req1")) {
    req->on_lost_focus = [this, fill_in = std::move(fill_in)] {
      if (core::trim(line_text("req")).empty()) return;
      (void)runtime().run_routine(fill_in);  // the runtime reports a failure
      refresh();
    };
  }
}

void purchase_frame::positioncursor() {
  savetot();
  if (core::trim(line_text("tagnum")).empty()) {
    put_line("loc",
             core::Value::text(core::pad_right(program().text_var("cfinvloc"), kLocationWidth)));
    put_line("rcvdate", core::Value::date(origdate));
  }
  refresh();
  focus_item();
}

void purchase_frame::vendor_from_current() {
  data::Cursor* vendors = session().find("name");
  if (!core::trim(line_text("supname")).empty() || vendors == nullptr || !vendors->on_record()) {
    return;
  }
  const core::Result<core::Value> number = vendors->get("vendorno");
  if (!number.ok() || !number->is_numeric()) return;
  const core::Result<core::Decimal> vendor = number->to_decimal();
  if (!vendor.ok() || *vendor != line_number("supnum")) return;
  const auto from = [vendors](std::string_view f) {
    const core::Result<core::Value> v = vendors->get(f);
    return v.ok() ? *v : core::Value::text("");
  };
  put_line("supname", from("supnam"));
  put_line("phone", from("hphone"));
}

}  // namespace libs
