/*
 * Builds a three-page item form whose second page edits a grid of child rows. The constructor adds
 * the pages, places the controls on them and then wires the handlers, while open_tables relates
 * the child table to the item. Right clicks and the Down key lead into parts_menu, which runs one
 * row operation, commits, and gives the selection back to the item table. Entering the grid page
 * restores the saved column layout; leaving the page or closing the form on it saves the layout
 * again.
 */
#include "app/forms/raww.h"

#include <algorithm>
#include <utility>

#include "app/libs/declare.h"
#include "app/libs/grid_memory.h"
#include "app/libs/messages.h"
#include "app/libs/reports.h"
#include "app/libs/templates.h"
#include "platform/core/value.h"
#include "platform/data/cursor.h"
#include "platform/ui/control.h"
#include "platform/ui/keys.h"
#include "platform/ui/page_frame.h"

namespace forms {

namespace {

using libs::Ctl;
using libs::Place;

// Page numbers count from 1 and must match the order of the add_page calls in the constructor.
constexpr int kItemPage = 1;
constexpr int kPartsPage = 2;
constexpr int kNotesPage = 3;

const char* const kParts = "rawparts";

// Column 4 of the layout: the grid, across the page.
libs::LayoutSpec page_layout() {
  // The grid asks for column 4, counted from 0, so the pushed entry serves it only while
  // raw_item_layout() supplies four columns.
  libs::LayoutSpec spec = raw_item_layout();
  spec.columns.push_back({20, 0, 20});
  return spec;
}

std::vector<libs::ColumnDecl> part_columns() {
  // Widths are taken by position, so reordering the columns means reordering kPartsGridWidths too.
  // The right-click handler recognises the last column by its name "comments".
  const int* w = app::templates::kPartsGridWidths;
  return {
      {.name = "tagnum2", .field = "tagnum2", .header = "Manufacturer Part #", .width = w[0],
       .format = "!"},
      {.name = "supnum", .field = "supnum", .header = "Vendor #", .width = w[1]},
      {.name = "supname", .field = "supname", .header = "Vendor Name", .width = w[2]},
      {.name = "cost", .field = "cost", .header = "Cost", .width = w[3]},
      {.name = "rcvdate", .field = "rcvdate", .header = "Date", .width = w[4]},
      {.name = "comments", .field = "comments", .header = "Comments", .width = w[5]},
  };
}

// What pages 2 and 3 show of the item, never edited there.
std::vector<libs::ControlDecl> item_heading(int page, const std::string& prefix) {
  // The prefix keeps control names distinct across pages: "txtp" gives txtptagnum on the parts
  // page and "txtn" gives txtntagnum on the notes page, both bound to the same field.
  return {
      {.name = prefix + "tagnum", .caption = "Inventory Item:", .binding = "raw.tagnum",
       .width = 150, .read_only = true, .page = page, .tab_stop = false},
      {.name = prefix + "loc", .caption = "Location:", .binding = "raw.loc", .width = 96,
       .read_only = true, .page = page, .tab_stop = false},
      {.name = prefix + "desc", .caption = "Item Description:", .binding = "raw.desc",
       .width = 620, .read_only = true, .page = page, .tab_stop = false},
  };
}

std::vector<libs::ControlDecl> declaration() {
  std::vector<libs::ControlDecl> c = raw_item_controls(kItemPage);
  for (auto& d : item_heading(kPartsPage, "txtp")) c.push_back(std::move(d));
  c.push_back({.kind = Ctl::kGrid, .name = "grdparts", .binding = kParts, .width = 1024,
               .page = kPartsPage, .column = 4, .gap = 10, .rows = 14, .columns = part_columns()});
  for (auto& d : item_heading(kNotesPage, "txtn")) c.push_back(std::move(d));
  c.push_back({.kind = Ctl::kEdit, .name = "edtnotes", .caption = "Notes:", .binding = "raw.notes",
               .width = 880, .page = kNotesPage, .gap = 10, .rows = 7,
               .status = "Unlimited Notes"});
  c.push_back({.kind = Ctl::kEdit, .name = "edtcomments", .caption = "Comments:",
               .binding = "raw.comments", .width = 880, .page = kNotesPage, .gap = 8, .rows = 7});
  return c;
}

const libs::DeclareForm<raww> kDeclared("forms/raww");

}  // namespace

raww::raww(libs::Program& program, std::string name)
    : raw_master(program, std::move(name), RawMasterOptions{}) {
  set_caption("RAWW");
  set_rect({0, 0, 1064, 600});
  qmframe1->set_rect({8, 8, 1048, 540});
  ui::Page& item = qmframe1->add_page("page1", "System Part ");
  ui::Page& parts = qmframe1->add_page("page2", "Manufacturer Parts");
  qmframe1->add_page("page3", "Notes");
  // The pages must exist by now because the declarations refer to them by number, and grdparts can
  // be found only after this call.
  libs::place_controls(*this, declaration(), page_layout(), qmframe1);
  attach_item_rules();

  item.on_right_click = [this](const ui::MouseEvent& ev) { label_menu(ev.at); };
  parts.on_activate = [this] { enter_parts(); };
  parts.on_deactivate = [this] { save_parts_layout(); };

  // add_part appends without passing an item number, so new rows depend on this link between the
  // two tagnum fields.
  binding().link_rows(kParts, "tagnum", "raw", "tagnum");
  grid_ = find_as<ui::Grid>("grdparts");
  grid_->set_allow_delete(false);
  grid_->on_right_click = [this](const ui::MouseEvent& ev) {
    // A click outside the columns yields no column and still opens the menu.
    const ui::Column* column = ev.column > 0 ? grid_->column_at(ev.column) : nullptr;
    if (column != nullptr && column->name() == "comments") return;
    parts_menu(ev.at);
  };
  grid_->on_key_press = [this](ui::KeyEvent& ev) {
    // Row numbers count from 1, so on row 5 of 5 the key opens the menu. Marking the event handled
    // keeps the grid from acting on the same key.
    if (ev.key == ui::Key(ui::KeyCode::kDown) && grid_->active_row() == grid_->row_count()) {
      ev.handled = true;
      parts_menu();
    }
  };
}

core::Status raww::open_tables() {
  data::UseOptions by_item;
  by_item.order = "rawparts1";
  INV_RETURN_IF_ERROR(use_table(kParts, by_item).status());
  INV_RETURN_IF_ERROR(raw_master::open_tables());
  // Both tables have to be open before they can be related, so this comes last; an earlier failure
  // returns without it.
  return raw_view()->set_relation(kParts, "tagnum", data::RelationKind::kOneToMany);
}

void raww::show_item_page() {
  if (qmframe1->active_page() != kItemPage) qmframe1->activate_page(kItemPage);
}

void raww::unload() {
  // Closing the form on the parts page is covered here, and the layout is saved before the base
  // class unloads.
  if (qmframe1->active_page() == kPartsPage) save_parts_layout();
  raw_master::unload();
}

std::vector<std::string> raww::label_entries(std::string_view company) {
  // A name shorter than seven characters is taken whole, so a short or empty name gets both
  // entries. The comparison is exact: a third mix of capitals also gets both.
  const std::string_view first = company.substr(0, 7);
  if (first == "Dorvane" || first == "DORVANE") return {std::string(kShelfLabel)};
  return {std::string(kBarcodeLabel), std::string(kShelfLabel)};
}

void raww::label_menu(ui::Point at) {
  const std::optional<std::string> chosen =
      libs::shortcut(runtime(), label_entries(program().text_var("cfcompany")), at);
  if (!chosen) return;
  const std::string_view layout =
      *chosen == kBarcodeLabel ? libs::kBarcodeLabelLayout : libs::kLabel4x2Layout;
  const core::Result<core::Value> tag = session().get("raw.tagnum");
  // If the item number cannot be read, an empty text is passed and the print call still runs.
  const core::Status st = libs::print_barcode_label(
      program(), session(), "raw", tag.ok() ? tag->as_text() : std::string(), layout);
  if (!st.ok()) runtime().report_failure(layout, st);
}

std::string raww::parts_layout_file() const {
  return program().path(app::templates::kPartsGridFile);
}

void raww::enter_parts() {
  GridAlias = kParts;
  const core::Status st = libs::restore_grid(program().env(), parts_layout_file(),
                                             app::templates::kPartsGrid, *grid_);
  // A missing layout file is the normal state before the first save, so it is not reported.
  if (!st.ok() && !st.is(core::StatusCode::kNotFound)) {
    runtime().host().report_error(st.to_string());
  }
  refresh();
}

void raww::save_parts_layout() {
  const core::Status st =
      libs::save_grid(program().env(), parts_layout_file(), app::templates::kPartsGrid, *grid_);
  if (!st.ok()) runtime().host().report_error(st.to_string());
}

void raww::parts_menu(ui::Point at) {
  (void)session().select(kParts);
  const std::optional<std::string> chosen = libs::shortcut(
      runtime(), {std::string(kAddPart), std::string(kRemovePart), std::string(kDuplicatePart)},
      at);
  // The commit in UpdateRows follows even when the chosen operation did nothing or reported an
  // error. A dismissed menu skips it, but the refresh, focus and reselection below run either way.
  if (chosen) {
    if (*chosen == kAddPart) add_part();
    if (*chosen == kRemovePart) remove_part();
    if (*chosen == kDuplicatePart) duplicate_part();
    UpdateRows();
  }
  grid_->refresh();
  (void)grid_->move_to(grid_->active_row(), 1);
  set_focus(*grid_);
  select_raw();
}

void raww::add_part() {
  if (ui::RowSource* rows = grid_->rows()) {
    const core::Status st = rows->append();
    if (!st.ok()) runtime().host().report_error(st.to_string());
  }
}

void raww::remove_part() {
  data::Cursor* parts = session().find(kParts);
  ui::RowSource* rows = grid_->rows();
  // Row 0 means no current row; testing it first avoids asking the user to confirm a deletion that
  // cannot happen.
  if (parts == nullptr || rows == nullptr || rows->current_row() == 0) return;
  if (!libs::yes_no(runtime(), std::string(kRemovePartQuestion), "Delete Warning")) return;
  // Read before the deletion, since the row source may stand elsewhere afterwards.
  const int row = rows->current_row();
  const core::Status st = parts->delete_record();
  if (!st.ok()) {
    runtime().host().report_error(st.to_string());
    return;
  }
  // The row at its place is shown next; the commit that follows stores the deletion.
  const int left = rows->row_count();
  // With five rows, deleting row 2 leaves four and goes to row 2, now the next part; deleting row
  // 5 goes to min(5, 4) = 4. With none left there is nowhere to go.
  if (left > 0) (void)rows->go_to(std::min(row, left));
}

void raww::duplicate_part() {
  data::Cursor* parts = session().find(kParts);
  if (parts == nullptr || !parts->on_record()) return;
  // All values are collected before the append, while the cursor is still on the source row. A
  // field that cannot be read is left out of the new row, as is one absent from this list.
  std::vector<data::Assignment> copy;
  for (const char* f : {"tagnum", "tagnum2", "supnum", "supname", "cost", "rcvdate", "comments"}) {
    core::Result<core::Value> v = parts->get(f);
    if (v.ok()) copy.push_back({f, *v});
  }
  const core::Status st = parts->append(copy);
  if (!st.ok()) runtime().host().report_error(st.to_string());
}

}  // namespace forms
