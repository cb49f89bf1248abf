/*
 * Builds a one-page item form from a list of control declarations and hangs a two-stage look-up on
 * one of them. Focus on the legend code links the legend table to the item cursor once; leaving
 * the code copies legend values into item fields that are still empty. The flag legend_followed_
 * joins the two stages and stays false while the legend table is not open. Activation filters the
 * item cursor and, outside editing, moves it when the current record is not of the filtered kind.
 */
#include "app/forms/rawroad.h"

#include <utility>
#include <vector>

#include "app/libs/declare.h"
#include "app/libs/layout.h"
#include "platform/core/value.h"
#include "platform/ui/keys.h"

namespace forms {

namespace {

using libs::ControlDecl;
using libs::Place;

const char* const kLegends = "sleg";

// An item field on the row begun before it, in layout column `column`.
ControlDecl on_row(int column, ControlDecl d) {
  d.column = column;
  d.place = Place::kSameRow;
  return d;
}

ControlDecl captioned(ControlDecl d, std::string caption) {
  d.caption = std::move(caption);
  return d;
}

ControlDecl sign_field(std::string field, std::string caption, int width) {
  return {.name = "txt" + field, .caption = std::move(caption), .binding = "raw." + field,
          .width = width};
}

// Order matters twice here: an on_row entry shares the row of the entry before it, and tab numbers
// are handed out in list order. Columns 1 to 3 draw on one sequence, so txtqtyord comes straight
// before txtorddate.
std::vector<ControlDecl> declaration() {
  const auto item = raw_item_control;
  ControlDecl legend = sign_field("legend", "MUTCD Code:", 110);
  legend.status = std::string(kLegendStatus);
  legend.gap = 8;
  std::vector<ControlDecl> c = {
      item("txttagnum"),   on_row(3, item("cboacode")),
      item("txtloc"),
      item("txtdesc"),
      item("txtcatagory"), on_row(1, captioned(item("txtacost"), "Cost:")),
      item("txttype"),     on_row(1, item("txtqtyhand")),
      item("txtinvsrce"),  on_row(1, item("txtqtyord")),  on_row(2, item("txtorddate")),
      item("txtunits"),    on_row(1, item("txtreoqty")),
      item("txtloc2"),     on_row(1, captioned(item("txtrqtyord"), "Max Qty To Order:")),
      item("txtsupnum"),   on_row(1, item("txtrcvqty")),  on_row(2, item("txtrcvdate")),
      item("txtsupname"),  on_row(1, item("txtsellqty")),
      item("txtphone"),    on_row(1, item("txtlastqty")), on_row(2, item("txtselldate")),
      legend,              on_row(1, item("txtpiqty")),   on_row(2, item("txtpidate")),
      sign_field("back_color", "Background Color:", 120),
      sign_field("leg_color", "Legend Color:", 120),
      sign_field("size", "Size:", 150),
      sign_field("mattype", "Blank Material Type:", 290),
      sign_field("manuf", "Sheeting:", 290),
      sign_field("signtype", "Type Sign:", 220),
  };
  // Tab order: down the left column, then down the right, as on the item page.
  int left = 100;
  // Both counters are incremented before use, so they start at 101 and 201; column 0 can hold 100
  // controls before the ranges meet.
  int right = 200;
  for (ControlDecl& d : c) d.tab = d.column == 0 ? ++left : ++right;
  return c;
}

// A value that is not text counts as blank, as does text made of blanks alone.
bool blank(const core::Value& v) {
  return v.kind() != core::ValueKind::kText || core::trim(v.as_text()).empty();
}

bool zero(const core::Value& v) {
  return v.kind() != core::ValueKind::kNumber || v.as_number().is_zero();
}

const libs::DeclareForm<rawroad> kDeclared("forms/rawroad");

}  // namespace

rawroad::rawroad(libs::Program& program, std::string name)
    : raw_master(program, std::move(name), single_page_options("forms/brsrawrd")) {
  set_caption("RAWROAD");
  Label1->set_caption("Inventory Master File-Road Inventory");
  set_rect({0, 0, 1064, 630});
  libs::place_controls(*this, declaration(), raw_item_layout());
  attach_item_rules();
  // The control exists only after place_controls, and the result is used without a null test, so
  // declaration() must keep a control named txtlegend.
  ui::Control* legend = find("txtlegend");
  legend->on_got_focus = [this] { follow_legend(); };
  legend->on_lost_focus = [this] { fill_from_legend(); };
}

core::Status rawroad::open_tables() {
  if (program().in_data_folder(std::string(kLegends) + ".dbf")) {
    data::UseOptions by_legend;
    by_legend.order = "slgnd";
    INV_RETURN_IF_ERROR(use_table(kLegends, by_legend).status());
  }
  return raw_master::open_tables();
}

void rawroad::activate() {
  raw_master::activate();
  data::Cursor* c = raw_view();
  if (c == nullptr) return;
  if (const core::Status st = c->set_filter(kRoadInventory); !st.ok()) {
    runtime().host().report_error(name() + ": " + st.to_string());
    return;
  }
  // Moving during an edit would take the user off the record being changed.
  if (EditMode || !c->on_record() || core::trim(field("anotheri").display()) == "Y") return;
  if (const core::Status st = c->top(); !st.ok()) {
    runtime().host().report_error(name() + ": " + st.to_string());
  }
  TopFile = true;
  // When no record passes the filter, both flags are true.
  EndFile = !c->on_record();
  NavRefresh();
}

void rawroad::new_record_defaults() {
  raw_master::new_record_defaults();
  put("raw.anotheri", core::Value::text("Y"));
}

void rawroad::follow_legend() {
  // A failed relation leaves the flag false, so the next focus tries again.
  if (legend_followed_ || session().find(kLegends) == nullptr) return;
  const core::Status st = raw_view()->set_relation(kLegends, "legend");
  if (!st.ok()) {
    runtime().host().report_error(name() + ": " + st.to_string());
    return;
  }
  legend_followed_ = true;
}

void rawroad::fill_from_legend() {
  if (!legend_followed_ || runtime().last_key() == ui::Key(ui::KeyCode::kEsc)) return;
  if (blank(field("legend"))) return;
  data::Cursor* legends = session().find(kLegends);
  // The flag tested above is set only after follow_legend found the table, which is why the
  // pointer is used without a null test.
  if (!raw_view()->first_related(kLegends).ok() || !legends->on_record()) return;
  const auto from = [legends](std::string_view f) {
    const core::Result<core::Value> v = legends->get(f);
    return v.ok() ? *v : core::Value();
  };
  // The cost stands outside the loop because its empty state is 0, not blank text.
  if (zero(field("acost"))) put("raw.acost", from("lprice"));
  struct Fill {
    const char* item;
    const char* legend;
  };
  for (const Fill& f : {Fill{"back_color", "back_color"}, Fill{"leg_color", "leg_color"},
                        Fill{"size", "size"}, Fill{"desc", "ldesc"},
                        Fill{"mattype", "mattype"}, Fill{"signtype", "type"}}) {
    if (blank(field(f.item))) put("raw." + std::string(f.item), from(f.legend));
  }
  refresh();
}

}  // namespace forms
